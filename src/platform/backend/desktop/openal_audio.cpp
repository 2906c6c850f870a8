#include "platform/backend/desktop/openal_audio.h"
#include <AL/al.h>
#include <AL/alc.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif
#include "platform/core/text_hash.h"
#include "platform/scene/game_object.h"

namespace pf {

namespace {

constexpr int kMaxVoices = 16;
constexpr float kTau = 6.28318530718f;

uint32_t NameHash(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

float NoteHz(int semitonesFromA4) { return 440.0f * std::pow(2.0f, float(semitonesFromA4) / 12.0f); }

// Adds one note: a sine with a touch of its octave, a quick attack and an
// exponential fall.
void Note(std::vector<float>& out, float start, float length, float hz, float gain, float decay = 6.0f) {
  int a = int(start * OpenAlAudio::kRate), n = int(length * OpenAlAudio::kRate);
  if (out.size() < size_t(a + n)) out.resize(size_t(a + n), 0.0f);
  for (int i = 0; i < n; ++i) {
    float t = float(i) / OpenAlAudio::kRate;
    float env = std::min(1.0f, t * 200.0f) * std::exp(-decay * t) * std::min(1.0f, float(n - i) / 200.0f);
    out[size_t(a + i)] += gain * env * (std::sin(kTau * hz * t) + 0.25f * std::sin(kTau * 2 * hz * t));
  }
}

// ALSA's library reports each step of a failed open on stderr through a
// handler of its own; OpenAL Soft loads it at run time, so it is reached the
// same way (no build dependency, and nothing to quieten where it is absent).
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SetAlsaErrorHandler([[maybe_unused]] AlsaErrorHandler handler) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)  // the browser's OpenAL has no ALSA (nor dlopen)
  static void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);  // kept: the handler lives in it
  if (!lib) return;
  using Set = int (*)(AlsaErrorHandler);
  if (auto set = reinterpret_cast<Set>(dlsym(lib, "snd_lib_error_set_handler"))) set(handler);
#endif
}

}  // namespace

std::vector<int16_t> OpenAlAudio::Synthesize(StandInSound kind, const std::string& clip, bool& loops) {
  uint32_t h = NameHash(Lower(clip));
  std::vector<float> s;
  loops = false;
  if (kind == StandInSound::Tune) {
    // Four seconds of a quiet pentatonic tune over a bass; it loops cleanly
    // because every note has faded by the end.
    loops = true;
    const int scale[5] = {0, 2, 4, 7, 9};
    s.assign(size_t(4 * kRate), 0.0f);
    for (int i = 0; i < 16; ++i) {
      int deg = int((h >> (i % 28)) + uint32_t(i * 7)) % 5;
      int oct = ((h >> (i % 13)) & 1) ? 12 : 0;
      Note(s, float(i) * 0.25f, 0.24f, NoteHz(-9 + scale[deg] + oct), 0.18f, 9.0f);
    }
    for (int b = 0; b < 4; ++b) Note(s, float(b), 0.95f, NoteHz(-33 + (b % 2 ? 5 : 0)), 0.22f, 2.5f);
    s.resize(size_t(4 * kRate));
  } else if (kind == StandInSound::Fanfare) {
    int notes[4] = {3, 7, 10, 15};
    for (int i = 0; i < 4; ++i) Note(s, float(i) * 0.11f, 0.35f, NoteHz(notes[i]), 0.35f);
  } else if (kind == StandInSound::Fall) {
    int notes[3] = {-2, -5, -9};
    for (int i = 0; i < 3; ++i) Note(s, float(i) * 0.18f, 0.3f, NoteHz(notes[i] - 12), 0.4f, 4.0f);
  } else if (kind == StandInSound::Chime) {
    Note(s, 0.0f, 0.08f, NoteHz(14), 0.3f, 10.0f);
    Note(s, 0.07f, 0.25f, NoteHz(19), 0.3f, 8.0f);
  } else if (kind == StandInSound::Whoosh) {
    int len = int(0.16f * kRate);
    s.resize(size_t(len));
    float phase = 0;
    for (int i = 0; i < len; ++i) {
      float t = float(i) / kRate;
      phase += kTau * (900.0f - 3000.0f * t) / kRate;
      s[size_t(i)] = 0.35f * std::sin(phase) * std::exp(-14.0f * t);
    }
  } else if (kind == StandInSound::Thud) {
    int len = int(0.22f * kRate);
    s.resize(size_t(len));
    uint32_t x = h | 1;
    float lp = 0;
    for (int i = 0; i < len; ++i) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      float noise = float(x & 0xFFFF) / 32768.0f - 1.0f;
      lp += 0.18f * (noise - lp);
      float t = float(i) / kRate;
      s[size_t(i)] = 0.8f * lp * std::exp(-16.0f * t);
    }
  } else if (kind == StandInSound::Click) {
    Note(s, 0.0f, 0.05f, 1500.0f, 0.25f, 60.0f);
  } else {
    Note(s, 0.0f, 0.2f, 330.0f + float(h % 500u), 0.3f, 12.0f);
  }
  std::vector<int16_t> pcm(s.size());
  for (size_t i = 0; i < s.size(); ++i) pcm[i] = int16_t(std::clamp(s[i], -1.0f, 1.0f) * 30000.0f);
  return pcm;
}

void OpenAlAudio::LoadSounds(const std::string& contentDir) {
  std::string err;
  if (!bank_.Load(contentDir, &err) && log_) log_("sound: " + err);
}

OpenAlAudio::OpenAlAudio(std::function<void(const std::string&)> log) : log_(log) {
  // On a machine without sound, OpenAL Soft's probe of its backends prints a
  // screenful of ALSA and OpenAL errors; the one line below says all a player
  // needs. OpenAL reads its log level once, so its errors stay off after the
  // probe unless ALSOFT_LOGLEVEL asks for them; ALSA's come back once a
  // device is open.
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  SetAlsaErrorHandler(IgnoreAlsaError);
  ALCdevice* dev = alcOpenDevice(nullptr);
  ALCcontext* ctx = dev ? alcCreateContext(dev, nullptr) : nullptr;
  bool current = ctx && alcMakeContextCurrent(ctx);
  SetAlsaErrorHandler(nullptr);
  if (!current) {
    if (ctx) alcDestroyContext(ctx);
    if (dev) alcCloseDevice(dev);
    if (log) log("sound: no audio device, the game runs silently");
    return;
  }
  device_ = dev;
  context_ = ctx;
}

OpenAlAudio::~OpenAlAudio() {
  if (!context_) return;
  for (auto& v : voices_) {
    alSourceStop(v.al);
    alDeleteSources(1, &v.al);
  }
  for (auto& [name, b] : buffers_) alDeleteBuffers(1, &b);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(static_cast<ALCcontext*>(context_));
  alcCloseDevice(static_cast<ALCdevice*>(device_));
}

uint32_t OpenAlAudio::BufferFor(const std::string& clip) {
  auto it = buffers_.find(clip);
  if (it != buffers_.end()) return it->second;
  bool loops = false;
  bool banked = bank_.Has(clip);
  std::vector<int16_t> pcm =
      banked ? bank_.RenderPcm(clip, &loops) : Synthesize(bank_.StandInFor(clip), clip, loops);
  ALuint b = 0;
  alGenBuffers(1, &b);
  alBufferData(b, AL_FORMAT_MONO16, pcm.data(), ALsizei(pcm.size() * sizeof(int16_t)),
               banked ? SoundBank::kRate : kRate);
  buffers_[clip] = b;
  return b;
}

OpenAlAudio::Voice* OpenAlAudio::VoiceFor(const AudioSource& s, bool create) {
  for (auto& v : voices_)
    if (v.source == &s && v.owner.get() == &s.gameObject()) return &v;
  if (!create) return nullptr;
  // A voice whose source is gone, or a new one while there is room.
  for (auto& v : voices_)
    if (!v.owner.get()) {
      alSourceStop(v.al);
      v.source = &s;
      v.owner = ObjRef(&s.gameObject());
      return &v;
    }
  if (int(voices_.size()) >= kMaxVoices) return nullptr;
  Voice v;
  v.source = &s;
  v.owner = ObjRef(&s.gameObject());
  alGenSources(1, &v.al);
  voices_.push_back(v);
  return &voices_.back();
}

void OpenAlAudio::Play(const AudioSource& s) {
  if (!context_ || s.clip.empty()) return;
  Voice* v = VoiceFor(s, true);
  if (!v) return;
  alSourceStop(v->al);
  alSourcei(v->al, AL_BUFFER, ALint(BufferFor(s.clip)));
  alSourcef(v->al, AL_PITCH, std::clamp(s.pitch, 0.05f, 8.0f));
  alSourcef(v->al, AL_GAIN, s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f));
  alSourcei(v->al, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
  alSourcePlay(v->al);
  if (suspended_) alSourcePause(v->al);  // heard once the cover goes
}

void OpenAlAudio::SetSuspended(bool suspended) {
  if (suspended == suspended_) return;
  suspended_ = suspended;
  if (!context_) return;
  // Nothing else pauses a voice, so every paused one was paused here.
  for (auto& v : voices_) {
    ALint state = 0;
    alGetSourcei(v.al, AL_SOURCE_STATE, &state);
    if (suspended && state == AL_PLAYING) alSourcePause(v.al);
    if (!suspended && state == AL_PAUSED) alSourcePlay(v.al);
  }
}

void OpenAlAudio::Stop(const AudioSource& s) {
  if (!context_) return;
  if (Voice* v = VoiceFor(s, false)) alSourceStop(v->al);
}

void OpenAlAudio::SetMute(const AudioSource& s, bool mute) {
  if (!context_) return;
  // A muted source goes on playing, unheard, as the game expects.
  if (Voice* v = VoiceFor(s, false)) alSourcef(v->al, AL_GAIN, mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f));
}

int OpenAlAudio::playingVoices() const {
  int n = 0;
  for (auto& v : voices_) {
    ALint state = 0;
    alGetSourcei(v.al, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) ++n;
  }
  return n;
}

}  // namespace pf
