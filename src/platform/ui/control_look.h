// A control shown as unavailable: dimmed, its labels faded, and without
// action until it is available again, unless it stays `pressable` (a press
// that only explains why nothing happens).
#pragma once
#include "platform/scene/game_object.h"

namespace pf {

void ShowAvailable(GameObject* control, bool available, bool pressable = false);

}  // namespace pf
