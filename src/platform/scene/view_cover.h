// Keeps a backdrop behind the whole view of the main camera. The object is
// scaled evenly, never below the scale it was made with, so that `extent`
// (the backdrop's size in world units at that scale, centred on the object)
// covers what the camera sees on this screen: a wide screen crops the
// backdrop's top and bottom instead of showing bare bands beside it, and a
// screen turned or resized is followed at once.
#pragma once
#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace pf {

class ViewCover : public Component {
 public:
  Vec2 extent{0, 0};

  void Awake() override;
  void Start() override { Fit(); }
  void Update() override { Fit(); }
  // The scale now needed over the one it was made with (1 or more).
  float CoverScale() const;

 private:
  void Fit();
  Vec3 restScale_{1, 1, 1};
};

}  // namespace pf
