// Sounds made from data: content/audio/sounds.json describes each clip name
// as layers of oscillators and noise with envelopes, pitch sweeps and note
// sequences (for the music loop). The bank turns a name into mono samples;
// it needs no sound device, so tests can listen to every clip.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pf {

struct SynthLayer {
  enum class Wave { Sine, Triangle, Square, Saw, Noise };
  Wave wave = Wave::Sine;
  float freqFrom = 440, freqTo = 440;  // Hz; a sweep when they differ
  bool expSweep = true;                // sweep in pitch (exponential) or in Hz
  float start = 0, length = 0.2f;      // seconds
  float attack = 0.005f, decay = 0.1f, sustain = 0.0f, release = 0.02f;  // envelope: seconds, level
  float gain = 0.5f;
  float vibratoRate = 0, vibratoDepth = 0;  // Hz, semitones
  float lowpass = 0;                        // Hz, 0 for none (softens noise)
  float duty = 0.5f;                        // square wave
  // A sequence: the layer is played once per note, at start + beat * 60 /
  // tempo, for `lengthBeats`, `semitones` above freqFrom (sweeps keep their
  // ratio).
  struct Note {
    float beat = 0, lengthBeats = 1, semitones = 0, gain = 1;
  };
  std::vector<Note> notes;
  float tempo = 120;
};

struct SynthSound {
  float length = 0.5f;  // seconds of output
  bool loop = false;    // a loop: what rings past the end wraps to the start
  float volume = 0.8f;  // peak level after normalising (balances the clips)
  std::vector<SynthLayer> layers;
};

// The placeholder a backend plays for a clip the bank has no sound for:
// which one the clip's name picks is the file's "standIns" (a word anywhere
// in the lower-case name); without a rule, a short beep.
enum class StandInSound { Beep, Tune, Fanfare, Fall, Chime, Whoosh, Thud, Click };

class SoundBank {
 public:
  static constexpr int kRate = 22050;

  // Reads content/audio/sounds.json; false with a message naming the file,
  // the sound and the key. A missing file is no error (an empty bank).
  bool Load(const std::string& contentDir, std::string* error);
  bool LoadText(const std::string& text, const std::string& file, std::string* error);

  bool Has(const std::string& clip) const;
  std::vector<std::string> names() const;
  // Samples in -1..1 at kRate; empty for an unknown name.
  std::vector<float> Render(const std::string& clip, bool* loops = nullptr) const;
  std::vector<int16_t> RenderPcm(const std::string& clip, bool* loops = nullptr) const;
  // The placeholder of a clip that Has() not.
  StandInSound StandInFor(const std::string& clip) const;

 private:
  const SynthSound* Find(const std::string& clip) const;
  std::map<std::string, SynthSound> sounds_;
  std::map<std::string, std::string> aliases_;
  std::vector<std::pair<std::vector<std::string>, StandInSound>> standIns_;
};

}  // namespace pf
