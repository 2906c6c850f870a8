// Headless sound: nothing is heard; what plays is already in the trace.
#pragma once
#include "platform/audio/audio_source.h"

namespace pf {
class NullAudioDevice : public AudioDevice {
 public:
  void Play(const AudioSource&) override {}
  void Stop(const AudioSource&) override {}
};
}  // namespace pf
