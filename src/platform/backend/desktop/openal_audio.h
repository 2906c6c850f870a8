// Sound through OpenAL Soft: each AudioSource that plays gets a voice of
// its own (the game uses two: effects and music), with its clip, volume,
// pitch, loop and mute. Clips are names, made into samples by the sound bank
// (content/audio/sounds.json); a name the bank lacks is played as a short
// tone made from it. Without a sound device the game runs silently and says
// so once.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>
#include "platform/audio/audio_source.h"
#include "platform/audio/synth.h"
#include "platform/scene/handle.h"

namespace pf {

class OpenAlAudio : public AudioDevice {
 public:
  // `log` receives the one line about a missing device.
  explicit OpenAlAudio(std::function<void(const std::string&)> log = {});
  ~OpenAlAudio() override;
  OpenAlAudio(const OpenAlAudio&) = delete;
  OpenAlAudio& operator=(const OpenAlAudio&) = delete;

  bool available() const { return context_ != nullptr; }
  // Reads the sound bank of `contentDir`; problems go to the log once.
  void LoadSounds(const std::string& contentDir);
  void Play(const AudioSource& source) override;
  void Stop(const AudioSource& source) override;
  void SetMute(const AudioSource& source, bool mute) override;
  void SetSuspended(bool suspended) override;
  // Voices playing now (for tests and the log).
  int playingVoices() const;

  // A placeholder sound of the kind the bank picks for a clip it lacks
  // (its name seeds the tune and the pitch): 16-bit mono samples at kRate.
  static constexpr int kRate = 22050;
  static std::vector<int16_t> Synthesize(StandInSound kind, const std::string& clip, bool& loops);

 private:
  struct Voice {
    const AudioSource* source = nullptr;
    ObjRef owner;
    uint32_t al = 0;
  };
  Voice* VoiceFor(const AudioSource& s, bool create);
  uint32_t BufferFor(const std::string& clip);

  bool suspended_ = false;
  void* device_ = nullptr;
  void* context_ = nullptr;
  std::vector<Voice> voices_;
  std::unordered_map<std::string, uint32_t> buffers_;
  SoundBank bank_;
  std::function<void(const std::string&)> log_;
};

}  // namespace pf
