// A lava drop: turns into a rock piece when water or rock touches it, once.
#pragma once
#include "platform/content/template.h"
#include "platform/scene/component.h"

namespace pinfall {

class Magma : public pf::Component {
 public:
  pf::Template _rock;
  bool convert = false;

  void OnCollisionEnter2D(const pf::Collision2D& collision) override;
};

}  // namespace pinfall
