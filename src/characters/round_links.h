// Small helpers the characters share: the effects on their child objects
// and the collision switches. (The round-over test is GameManager::RoundOver,
// the content report pf::ReportContent.)
#pragma once
#include <string>
#include "platform/content/content_report.h"
#include "platform/effects/particle_system.h"
#include "platform/scene/game_object.h"
#include "rounds/game_manager.h"

namespace pinfall {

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

}  // namespace pinfall
