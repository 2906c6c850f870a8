// Registers this folder's component types.
#include "platform/content/template.h"
#include "platform/effects/particle_system.h"

namespace pf {

// Binds content field names to ParticleSystem members. "playing" is read-only and comes from
// isPlaying(), so only Play, Stop and Update change that state. RegisterEngineTypes calls this.
void RegisterEffectTypes() {
  TypeRegistry::Get()
      .Register<ParticleSystem>("ParticleSystem")
      .Field("look", &ParticleSystem::look)
      .Field("duration", &ParticleSystem::duration)
      .Field("loop", &ParticleSystem::loop)
      .Field("playOnAwake", &ParticleSystem::playOnAwake)
      .ReadOnly("playing", [](const ParticleSystem& p) { return p.isPlaying(); });
}

}  // namespace pf
