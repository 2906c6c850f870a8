// A water drop: leaves smoke and vanishes on lava, vanishes on rock.
#pragma once
#include "platform/content/template.h"
#include "platform/scene/component.h"

namespace pinfall {

class Water : public pf::Component {
 public:
  pf::Template _smoke;

  void OnCollisionEnter2D(const pf::Collision2D& collision) override;
};

}  // namespace pinfall
