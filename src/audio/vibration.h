// The "Vir" setting's effect: a short buzz when a pin is pulled and a longer
// one when the hero dies, only while the setting is on.
#pragma once
#include "platform/scene/engine.h"

namespace pinfall {

constexpr int kPinPulledBuzzMs = 25;
constexpr int kHeroDiedBuzzMs = 180;

inline void VibrateIfOn(int milliseconds) {
  pf::Engine* e = pf::Engine::current();
  if (e && e->prefs().GetInt("Vir") == 1) e->Vibrate(milliseconds);
}

}  // namespace pinfall
