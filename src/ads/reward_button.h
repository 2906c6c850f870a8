// The controls that pay through a rewarded ad (skip, double coins, a free
// life, free coins) show as unavailable, dimmed and without action, while no
// rewarded ad is ready.
#pragma once
#include "platform/scene/game_object.h"

namespace pinfall {

void ShowRewardButton(pf::GameObject* button, bool available);

}  // namespace pinfall
