// A sound source: one clip at a time, with pitch and mute. What it sounds
// like is the audio device's business; headless runs record what plays.
#pragma once
#include <string>
#include "platform/scene/component.h"

namespace pf {

using AudioClip = std::string;  // clip name; empty means no clip

class AudioSource;

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual void Play(const AudioSource& source) = 0;
  virtual void Stop(const AudioSource& source) = 0;
  virtual void SetMute(const AudioSource&, bool) {}
  // Silences everything while the game is covered (a full-screen ad) and
  // resumes where each sound was; sounds started meanwhile wait too.
  virtual void SetSuspended(bool) {}
};

class AudioSource : public Component {
 public:
  AudioClip clip;
  float volume = 1;
  float pitch = 1;
  bool mute = false;
  bool loop = false;
  bool playOnAwake = false;

  void Awake() override;
  void OnDestroy() override;
  // Starts the current clip from its beginning, cutting off what played.
  void Play();
  void Stop();
  void SetMute(bool m);
  bool isPlaying() const { return playing_; }

 private:
  bool playing_ = false;
};

}  // namespace pf
