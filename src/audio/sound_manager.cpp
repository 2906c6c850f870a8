/*
 * Keeps one sound manager across scenes and plays clips through its two sources. The first to wake
 * takes the static Instance, and a later one destroys its own object. A missing source makes a
 * play call silent.
 */
#include "audio/sound_manager.h"
#include "platform/scene/engine.h"

namespace pinfall {

pf::Ref<SoundManager> SoundManager::Instance;

void SoundManager::Awake() {
  if (!Instance) {
    Instance = this;
  } else if (Instance.get() != this) {
    // The first manager carries on, with its mute state and pitch.
    engine().Destroy(&gameObject());
  }
  engine().DontDestroyOnLoad(&gameObject());
}

void SoundManager::Play(const pf::AudioClip& clip) {
  auto* src = EffectsSource.get();
  if (!src) return;
  src->clip = clip;
  src->Play();
}

void SoundManager::PlayMusic(const pf::AudioClip& clip) {
  auto* src = MusicSource.get();
  if (!src) return;
  src->clip = clip;
  src->Play();
}

void SoundManager::RandomSoundEffect(const std::vector<pf::AudioClip>& clips) {
  if (clips.empty()) return;  // nothing to choose from
  auto& rnd = engine().random();
  // Both draws come before the source is checked, so the random sequence advances equally with or
  // without one.
  int32_t index = rnd.Range(0, int32_t(clips.size()));
  float pitch = rnd.Range(LowPitchRange, HighPitchRange);
  auto* src = EffectsSource.get();
  if (!src) return;
  src->pitch = pitch;
  src->clip = clips[size_t(index)];
  src->Play();
}

}  // namespace pinfall
