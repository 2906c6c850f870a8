// Small helpers the characters share for reaching the round state and the
// effects on their child objects. Every singleton may be missing (a level
// run alone has no round state), so each access is guarded.
#pragma once
#include <string>
#include "platform/effects/particle_system.h"
#include "platform/scene/game_object.h"
#include "rounds/game_manager.h"

namespace pinfall {

// The round has been won or lost. Without a round state it never ends.
inline bool RoundOver() {
  auto* gm = GameManager::instance.get();
  return gm && (gm->isGameOver || gm->isGameWin);
}

// Plays the particle effect on `o` (or below it); false when there is none.
inline bool PlayEffectOn(pf::GameObject* o) {
  if (!o) return false;
  auto* ps = o->GetComponentInChildren<pf::ParticleSystem>();
  if (!ps) return false;
  ps->Play();
  return true;
}

// The layers named in the collision switches are fixed; switching one off
// lasts for the rest of the run.
void SwitchOffLayers(pf::GameObject& self, const char* a, const char* b);

// One line to the debug log about content the character cannot use.
void ReportContentProblem(pf::GameObject& self, const std::string& what);

}  // namespace pinfall
