// The start scene's controller: counts app starts, fills the progress bar and
// moves on to "ovu 2", asking both ad controllers for an interstitial.
#pragma once
#include <string>
#include "platform/core/routine.h"
#include "platform/core/trace.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/ui.h"

namespace pinfall {

class ovuSplashScene : public pf::Component {
 public:
  int32_t appStartedNumber = 0;
  pf::Json progress;  // an asynchronous scene load; the start scene never uses one
  pf::Ref<pf::Image> progressBar;
  float myProgress = 0;
  std::string sceneToLoad;

  void Start() override;
  pf::Routine LoadSceneIE();
};

}  // namespace pinfall
