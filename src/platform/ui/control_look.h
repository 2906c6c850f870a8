// A control shown as unavailable: dimmed, its labels faded, and without
// action until it is available again.
#pragma once
#include "platform/scene/game_object.h"

namespace pf {

void ShowAvailable(GameObject* control, bool available);

}  // namespace pf
