/*
 * Keeps an effect's play clock: Play restarts it, Update advances it while playing, and Stop
 * freezes it.
 */
#include "platform/effects/particle_system.h"
#include "platform/scene/engine.h"

namespace pf {

void ParticleSystem::Awake() {
  if (playOnAwake) Play();
}

void ParticleSystem::Update() {
  if (!playing_) return;
  time_ += engine().deltaTime();
  // The small slack absorbs rounding in the summed frame times.
  if (!loop && time_ + 1e-6f >= duration) playing_ = false;
}

void ParticleSystem::Play() {
  playing_ = true;
  time_ = 0;
  engine().Trace({{"ev", "effect"}, {"object", gameObject().name()}, {"name", look}});
}

void ParticleSystem::Stop() { playing_ = false; }

}  // namespace pf
