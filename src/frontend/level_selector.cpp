#include "frontend/level_selector.h"
#include <algorithm>
#include <functional>
#include "frontend/ads_requests.h"
#include "frontend/home_manager.h"
#include "platform/scene/engine.h"
#include "platform/ui/control_look.h"
#include "rounds/progress.h"

namespace pinfall {

// The selector opens on the page of the highest unlocked level, the one the
// player is on: "LockLevel" 20 opens page 1, where level 20 is, not page 2's
// twenty locked levels.
void LevelSelector::Awake() { currentPage = std::max(0, engine().prefs().GetInt("LockLevel") - 1) / kPageSize; }

void LevelSelector::Start() {
  pf::GameObject* holder = GetChildByName("Holder");
  std::string where = "LevelSelector on \"" + gameObject().PathName() + "\": ";
  if (!holder) {
    engine().log().Write(where + "no active \"Holder\" below it");
  } else {
    int n = holder->childCount();
    if (n != int(levelItemLst.size()))
      engine().log().Write(where + "\"Holder\" has " + std::to_string(n) + " buttons, needs " +
                           std::to_string(levelItemLst.size()));
    for (int k = 0; k < n && k < int(levelItemLst.size()); ++k) levelItemLst[size_t(k)] = holder->GetChild(k);
  }
  ShowLevelItemInfo();
}

pf::GameObject* LevelSelector::GetChildByName(const std::string& name) const {
  pf::GameObject* found = nullptr;
  std::function<void(pf::GameObject*)> visit = [&](pf::GameObject* o) {
    if (o->name() == name) found = o;
    for (auto* c : o->children())
      if (c->activeSelf() && !c->destroyed()) visit(c);
  };
  visit(&gameObject());
  return found;
}

void LevelSelector::ShowLevelItemInfo() {
  const int32_t n = int32_t(levelItemLst.size());
  const int32_t lock = engine().prefs().GetInt("LockLevel");
  if (auto* t = pageText.get()) t->text = "PAGE " + std::to_string(currentPage + 1);
  pf::ShowAvailable(prevBtn.get(), currentPage > 0);
  pf::ShowAvailable(nextBtn.get(), currentPage < totalPage - 1);
  for (int32_t k = 0; k < n; ++k) {
    pf::GameObject* item = levelItemLst[size_t(k)].get();
    if (!item) continue;  // reported when the list was filled
    int32_t level = currentPage * n + k + 1;
    // The last page is not full: buttons past the last level are not shown,
    // so "LockLevel" 76 (every level cleared) unlocks nothing that is not there.
    item->SetActive(level <= kLastLevel);
    pf::GameObject* label = item->FindChild("LevelText");
    pf::GameObject* panel = item->FindChild("Panel");
    if (auto* t = label ? label->GetComponent<pf::Text>() : nullptr) t->text = std::to_string(level);
    if (auto* img = panel ? panel->GetComponent<pf::Image>() : nullptr) img->sprite = level > lock ? lockLevel : unlockLevel;
  }
}

void LevelSelector::NextPage() {
  if (currentPage < totalPage - 1) {
    ++currentPage;
    ShowLevelItemInfo();
  }
}

void LevelSelector::PrePage() {
  if (currentPage > 0) {
    --currentPage;
    ShowLevelItemInfo();
  }
}

void LevelSelector::LoadLevel(int32_t _level) {
  int32_t level = _level + currentPage * int32_t(levelItemLst.size());
  // A locked level starts nothing and shows no ad.
  if (level > engine().prefs().GetInt("LockLevel") || level > kLastLevel) return;
  ShowOneInterstitial();
  if (auto* home = HomeManager::_instance.get()) home->LoadLevel(level);
}

}  // namespace pinfall
