// A short message over the screen when a rewarded control is pressed and no
// ad can be shown ("NO VIDEO RIGHT NOW"): the press is answered, nothing is
// given. It shows for `showFor` seconds of real time (a paused round too),
// then its "Close" clip fades it out and hides it.
#pragma once
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pinfall {

class AdNotice : public pf::Component {
 public:
  float showFor = 1.6f;

  void Update() override;
  // Shows the notice (again from the start when it is up already).
  void Show();
  // Shows the notice on `notice`'s object, if there is one.
  static void ShowOn(const pf::ObjRef& notice);

 private:
  float left_ = 0;
};

}  // namespace pinfall
