// The one sound player of the game: an effects source, a music source and
// nine clip slots. Created once; survives every scene change.
#pragma once
#include <vector>
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace pinfall {

class SoundManager : public pf::Component {
 public:
  pf::Ref<pf::AudioSource> EffectsSource;
  pf::Ref<pf::AudioSource> MusicSource;
  float LowPitchRange = 0.95f;
  float HighPitchRange = 1.05f;
  static pf::Ref<SoundManager> Instance;
  pf::AudioClip _pin;
  pf::AudioClip _rock;
  pf::AudioClip _coinDrop1;
  pf::AudioClip _levelPass;
  pf::AudioClip _levelFail;
  pf::AudioClip _princessDie;
  pf::AudioClip _sword;
  pf::AudioClip _goblinAttack;
  pf::AudioClip _goblinDie;

  void Awake() override;
  void Play(const pf::AudioClip& clip);
  void PlayMusic(const pf::AudioClip& clip);
  void RandomSoundEffect(const std::vector<pf::AudioClip>& clips);
};

// Plays a slot when a sound manager exists (content without one stays silent).
inline void PlaySound(pf::AudioClip SoundManager::*slot) {
  if (auto* s = SoundManager::Instance.get()) s->Play(s->*slot);
}

}  // namespace pinfall
