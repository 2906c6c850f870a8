// Opens the scene a control names; no ad.
#pragma once
#include <string>
#include "platform/scene/component.h"

namespace pinfall {

class ovuSceneControl1a : public pf::Component {
 public:
  void SceneLoad(const std::string& sceneName);
};

}  // namespace pinfall
