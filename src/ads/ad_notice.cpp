#include "ads/ad_notice.h"
#include "platform/scene/engine.h"
#include "platform/ui/animator.h"

namespace pinfall {

void AdNotice::Show() {
  pf::GameObject& o = gameObject();
  // A second press while it is up or fading out: shown afresh, not stacked.
  if (o.activeSelf()) o.SetActive(false);
  o.SetActive(true);
  left_ = showFor;
}

void AdNotice::ShowOn(const pf::ObjRef& notice) {
  pf::GameObject* o = notice.get();
  if (auto* n = o ? o->GetComponent<AdNotice>() : nullptr) n->Show();
}

void AdNotice::Update() {
  if (left_ <= 0) return;
  left_ -= engine().unscaledDeltaTime();
  if (left_ > 0) return;
  if (auto* a = gameObject().GetComponent<pf::Animator>()) a->SetTrigger("Close");
  else gameObject().SetActive(false);
}

}  // namespace pinfall
