// Developer tool: the space key saves a picture of the screen at twice its
// size, named by the time since the game started ("shot_12.5.png").
#pragma once
#include <string>
#include "platform/scene/component.h"

namespace pinfall {

class screenshot : public pf::Component {
 public:
  bool TakeAShot = false;  // a shot request for editing tools; the game always runs in play mode

  void Update() override;

  // "shot_" + seconds in their shortest form + ".png".
  static std::string FileName(float seconds);
};

}  // namespace pinfall
