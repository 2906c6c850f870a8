// The paged grid of level buttons on the home screen: 20 levels a page, a
// locked or unlocked look, and a tap that starts an unlocked level.
#pragma once
#include <string>
#include <vector>
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/ui.h"

namespace pinfall {

class LevelSelector : public pf::Component {
 public:
  static constexpr int kPageSize = 20;

  std::vector<pf::ObjRef> levelItemLst = std::vector<pf::ObjRef>(kPageSize);
  int32_t currentPage = 0;
  int32_t totalPage = 0;
  pf::Ref<pf::Text> pageText;
  pf::Sprite unlockLevel;
  pf::Sprite lockLevel;
  // The paging arrows: dimmed and inert where there is no page to go to.
  pf::ObjRef prevBtn;
  pf::ObjRef nextBtn;

  void Awake() override;
  void Start() override;

  // The last of this object and its active descendants (depth first) named `name`.
  pf::GameObject* GetChildByName(const std::string& name) const;
  void ShowLevelItemInfo();
  void NextPage();
  void PrePage();
  // `_level` is the button's place on the page, 1 to 20.
  void LoadLevel(int32_t _level);
};

}  // namespace pinfall
