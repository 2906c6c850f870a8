// Notices a round that has stopped going anywhere: undecided, and for
// `stillFor` seconds after the player's last move nothing has moved (every
// loose body and liquid drop at rest, the characters pacing within ground they have already
// covered). It then sets `GameManager.isStalled` and traces "stall", so the
// pause button can offer a restart; a new move clears it.
#pragma once
#include <map>
#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace pinfall {

class StallWatch : public pf::Component {
 public:
  // Editable fields.
  float stillFor = 8;       // seconds of stillness after the last move
  float checkEvery = 0.25f;  // seconds between looks
  float restSpeed = 0.15f;  // a loose body slower than this is at rest
  float newGround = 0.3f;   // a character this far outside the ground he covered is going somewhere

  void Update() override;

  // State, shown in snapshots.
  double lastMove = -1;     // game time of the player's last press; -1 before the first
  double stillSince = 0;    // game time since which nothing has moved
  double nextCheck = 0;

 private:
  bool SomethingMoved();
  struct Span { float x0, x1, y0, y1; };
  std::map<std::pair<uint32_t, uint32_t>, Span> covered_;  // per character (index, generation), since the stillness began
};

}  // namespace pinfall
