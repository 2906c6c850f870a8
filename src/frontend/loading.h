// Opens the home screen 2 seconds after its scene starts.
#pragma once
#include "platform/core/routine.h"
#include "platform/scene/component.h"

namespace pinfall {

class Loading : public pf::Component {
 public:
  void Awake() override;
  void Start() override;
  pf::Routine LoadHomeIE();
};

}  // namespace pinfall
