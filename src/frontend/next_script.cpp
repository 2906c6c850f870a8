#include "frontend/next_script.h"
#include "platform/scene/engine.h"

namespace pinfall {

pf::Ref<NextScript> NextScript::instance;

void NextScript::nextscene() {
  // Its own counter, not the stored one: a new object starts again from 0.
  appStartedNumber += 1;
  engine().prefs().SetInt("appStartedNumber", appStartedNumber);
  sceneToLoad = "Splash";
}

}  // namespace pinfall
