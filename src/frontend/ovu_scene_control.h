// Opens the scene a control names; shows the second controller's
// interstitial when it is created.
#pragma once
#include <string>
#include "platform/scene/component.h"

namespace pinfall {

class ovuSceneControl : public pf::Component {
 public:
  void Awake() override;
  void SceneLoad(const std::string& sceneName);
};

}  // namespace pinfall
