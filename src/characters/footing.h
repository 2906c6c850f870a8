// How a walking character meets the ground in front of him: he steps up
// small lips and walks over rock as over uneven ground, instead of being
// stopped by the lip or thrown upward by a push.
#pragma once
#include "platform/physics/physics.h"

namespace pinfall {

struct Footing {
  float halfHeight = 0.5f;   // from the body's centre to the soles
  float radius = 0.28f;      // half the body's width
  float maxStep = 0.25f;     // a quarter of his height, on any ground
  float maxRockStep = 0.8f;  // rock lets him climb; a wall of his height stops him
};

// One physics step of a character walking in `direction` (-1 or +1): finds
// the highest ground just ahead of his soles and, when it is a step he may
// take, lifts him a little towards it. Returns true while it lifts.
bool StepUp(pf::Rigidbody2D& body, float direction, const Footing& footing);

}  // namespace pinfall
