/*
 * Passes a component's play, stop and mute requests to the audio device, keeping its own state up
 * to date when the engine has no device.
 */
#include "platform/audio/audio_source.h"
#include "platform/scene/engine.h"

namespace pf {

void AudioSource::Awake() {
  if (playOnAwake && !clip.empty()) Play();
}

void AudioSource::OnDestroy() {
  if (playing_ && engine().audioDevice()) engine().audioDevice()->Stop(*this);
}

void AudioSource::Play() {
  if (clip.empty()) return;  // a slot without a clip plays nothing
  playing_ = true;
  // Traced before the device check, so runs without a device record it too. A pitch of 1.23456 is
  // traced as 1.2346.
  engine().Trace({{"ev", "sound"}, {"source", gameObject().name()}, {"clip", clip},
                  {"pitch", std::round(pitch * 10000.0f) / 10000.0f}, {"muted", mute}});
  if (engine().audioDevice()) engine().audioDevice()->Play(*this);
}

void AudioSource::Stop() {
  playing_ = false;
  if (engine().audioDevice()) engine().audioDevice()->Stop(*this);
}

void AudioSource::SetMute(bool m) {
  mute = m;
  if (engine().audioDevice()) engine().audioDevice()->SetMute(*this, m);
}

}  // namespace pf
