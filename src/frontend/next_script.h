// A leftover scene-chain step: counts on its own and names "Splash", which no
// scene opens. No scene binds it.
#pragma once
#include <string>
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pinfall {

class NextScript : public pf::Component {
 public:
  static pf::Ref<NextScript> instance;  // never set
  int32_t appStartedNumber = 0;
  std::string sceneToLoad;

  void nextscene();
};

}  // namespace pinfall
