/*
 * Turns a JSON description of sounds into sample buffers. LoadText parses and checks the whole
 * text into local maps with Keys, Num and ReadLayer, and touches the bank when nothing failed.
 * Render then looks a name up, lets AddNote mix the layers, note by note, into one float buffer,
 * scales that to the sound's volume and fades the end of a one-shot; RenderPcm converts the result
 * to 16 bits. Rendering keeps no state between calls, so the same name and data give the same
 * samples.
 */
#include "platform/audio/synth.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>
#include "platform/core/text_hash.h"

namespace pf {

namespace {

using PlainJson = nlohmann::json;
// One full turn in radians, as phases are counted in cycles from 0 to 1.
constexpr float kTau = 6.28318530718f;

// An absent key succeeds and leaves `v` alone, so the defaults are the initialisers of the struct
// being filled. On failure `v` is untouched too, and `err` names the key but not the sound, which
// the caller puts in front.
bool Num(const PlainJson& j, const char* key, float& v, float lo, float hi, std::string& err) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  // The type test must come first: get<double>() throws on a string or an object.
  if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < lo || it->get<double>() > hi) {
    char range[64];
    std::snprintf(range, sizeof range, "%g to %g", double(lo), double(hi));
    err = "\"" + std::string(key) + "\" must be a number from " + range;
    return false;
  }
  v = it->get<float>();
  return true;
}

// Makes a misspelt key an error instead of a silently used default: "atack" in a layer fails the
// load. Keys that begin with "//" pass as remarks. `j` must be an object, since key() throws on an
// array's iterator; the callers check that beforehand.
bool Keys(const PlainJson& j, std::initializer_list<const char*> known, std::string& err) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key().rfind("//", 0) == 0) continue;
    bool ok = false;
    for (const char* k : known) ok = ok || it.key() == k;
    if (!ok) {
      err = "unknown key \"" + it.key() + "\"";
      return false;
    }
  }
  return true;
}

// Overwrites the defaults in `l` with the keys that are present. On false `l` may be half filled,
// so the caller must drop it, as LoadText does.
bool ReadLayer(const PlainJson& j, SynthLayer& l, std::string& err) {
  if (!j.is_object()) { err = "a layer must be an object"; return false; }
  if (!Keys(j, {"wave", "freq", "sweep", "start", "length", "attack", "decay", "sustain", "release", "gain",
                "vibrato", "lowpass", "duty", "notes", "tempo"}, err))
    return false;
  if (auto w = j.find("wave"); w != j.end()) {
    static const std::pair<const char*, SynthLayer::Wave> waves[] = {
        {"sine", SynthLayer::Wave::Sine}, {"triangle", SynthLayer::Wave::Triangle}, {"square", SynthLayer::Wave::Square},
        {"saw", SynthLayer::Wave::Saw},   {"noise", SynthLayer::Wave::Noise}};
    bool found = false;
    for (auto& [n, v] : waves)
      if (w->is_string() && *w == n) l.wave = v, found = true;
    if (!found) { err = "\"wave\" must be sine, triangle, square, saw or noise"; return false; }
  }
  if (auto f = j.find("freq"); f != j.end()) {
    // Zero has to stay out because AddNote divides by the starting frequency in an exponential
    // sweep.
    auto ok = [](const PlainJson& v) { return v.is_number() && v.get<double>() > 0 && v.get<double>() < 20000; };
    // A single number sets both ends, so the sweep ratio is 1 and the pitch stays put.
    if (ok(*f)) l.freqFrom = l.freqTo = f->get<float>();
    else if (f->is_array() && f->size() == 2 && ok((*f)[0]) && ok((*f)[1]))
      l.freqFrom = (*f)[0].get<float>(), l.freqTo = (*f)[1].get<float>();
    else { err = "\"freq\" must be Hz (above 0) or [from, to]"; return false; }
  }
  if (auto s = j.find("sweep"); s != j.end()) {
    if (!s->is_string() || (*s != "exp" && *s != "linear")) { err = "\"sweep\" must be \"exp\" or \"linear\""; return false; }
    l.expSweep = *s == "exp";
  }
  // The chain stops at the first bad key, so `err` describes that one and is not overwritten by a
  // later check.
  if (!Num(j, "start", l.start, 0, 60, err) || !Num(j, "length", l.length, 0.001f, 60, err) ||
      !Num(j, "attack", l.attack, 0, 10, err) || !Num(j, "decay", l.decay, 0, 10, err) ||
      !Num(j, "sustain", l.sustain, 0, 1, err) || !Num(j, "release", l.release, 0, 10, err) ||
      !Num(j, "gain", l.gain, 0, 4, err) || !Num(j, "lowpass", l.lowpass, 0, 20000, err) ||
      !Num(j, "duty", l.duty, 0.05f, 0.95f, err) || !Num(j, "tempo", l.tempo, 10, 2000, err))
    return false;
  if (auto v = j.find("vibrato"); v != j.end()) {
    if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number()) {
      err = "\"vibrato\" must be [rate Hz, depth semitones]";
      return false;
    }
    // Depth swings both ways: 12 semitones moves the pitch between half and double. Depth 0 skips
    // the vibrato in AddNote.
    l.vibratoRate = (*v)[0].get<float>(), l.vibratoDepth = (*v)[1].get<float>();
  }
  if (auto n = j.find("notes"); n != j.end()) {
    if (!n->is_array()) { err = "\"notes\" must be a list of [beat, beats, semitones(, gain)]"; return false; }
    for (size_t i = 0; i < n->size(); ++i) {
      const PlainJson& e = (*n)[i];
      bool ok = e.is_array() && (e.size() == 3 || e.size() == 4);
      // `ok` guards the indexing: an item that is no array, or has the wrong size, never enters
      // the loop, and e[1] below is read only when it is known to be a number.
      for (size_t k = 0; ok && k < e.size(); ++k) ok = e[k].is_number();
      if (!ok || e[1].get<double>() <= 0) {
        err = "\"notes\" item " + std::to_string(i) + ": expected [beat, beats above 0, semitones(, gain)]";
        return false;
      }
      SynthLayer::Note note{e[0].get<float>(), e[1].get<float>(), e[2].get<float>(), e.size() == 4 ? e[3].get<float>() : 1.0f};
      l.notes.push_back(note);
    }
  }
  return true;
}

// Envelope level at time t of a note held for `held` seconds.
float Envelope(const SynthLayer& l, float t, float held) {
  if (t < 0) return 0;
  // Rises from 0 to 1 over the attack, falls to the sustain level over the decay, then stays
  // there. With attack 0.1, decay 0.2 and sustain 0.5, u = 0.2 is halfway through the decay and
  // gives 0.75. A zero attack or decay is passed over without a division, as u is never below 0
  // here.
  auto level = [&](float u) {
    if (u < l.attack) return l.attack > 0 ? u / l.attack : 1.0f;
    u -= l.attack;
    if (u < l.decay) return 1.0f + (l.sustain - 1.0f) * (u / l.decay);
    return l.sustain;
  };
  if (t <= held) return level(t);
  float r = t - held;
  if (r >= l.release || l.release <= 0) return 0;
  // The release starts from the level the note had when it ended, which avoids a jump if the
  // attack was cut short. With attack 0.1 and held 0.05 that level is 0.5, and halfway through the
  // release it is 0.25.
  return level(held) * (1.0f - r / l.release);
}

// One note of a layer added into `out` from sample `at` (wrapping when the
// sound loops).
void AddNote(const SynthLayer& l, float startSec, float held, float semis, float gain, uint32_t seed,
             std::vector<float>& out, bool wrap) {
  const float rate = float(SoundBank::kRate);
  // Twelve semitones double the frequency. Both ends of the sweep get the same factor, which keeps
  // their ratio.
  const float k = std::pow(2.0f, semis / 12.0f);
  const float f0 = l.freqFrom * k, f1 = l.freqTo * k;
  const float total = held + l.release;
  // The release rings on after the held part, so a note fills more samples than `held` alone.
  const int n = int(total * rate);
  const int at = int(startSec * rate);
  const int size = int(out.size());
  // An empty buffer would make the modulo below divide by zero.
  if (size == 0) return;
  float phase = 0, lp = 0;
  // The noise generator needs a state other than zero, since shifting and xoring zero gives zero
  // for ever; setting the lowest bit ensures it.
  uint32_t x = seed | 1u;
  // The share of the distance to the new sample that the low-pass filter covers per step. 1000 Hz
  // gives about 0.25; no filter gives 1, which passes the sample through unchanged.
  float alpha = l.lowpass > 0 ? 1.0f - std::exp(-kTau * l.lowpass / rate) : 1.0f;
  for (int i = 0; i < n; ++i) {
    int idx = at + i;
    if (idx >= size) {
      // A one-shot is cut at the end of the buffer. In a loop the rest lands at the start: in a
      // buffer of 1000 samples, index 1003 becomes 3 and is added to what is there.
      if (!wrap) break;
      idx %= size;
    }
    float t = float(i) / rate;
    // The sweep spans the held part and then stays at its final pitch through the release. With
    // nothing held it is at the final pitch from the first sample.
    float u = held > 0 ? std::min(1.0f, t / held) : 1.0f;
    // Halfway from 220 to 880 Hz the exponential sweep is at 440, an equal step in pitch, while
    // the linear one is at 550.
    float f = l.expSweep ? f0 * std::pow(f1 / f0, u) : f0 + (f1 - f0) * u;
    if (l.vibratoDepth != 0) f *= std::pow(2.0f, l.vibratoDepth * std::sin(kTau * l.vibratoRate * t) / 12.0f);
    // Phase is summed sample by sample instead of computed from `t`, so the wave stays continuous
    // while the frequency changes. Keeping just the fraction of a cycle stops it from growing and
    // losing precision.
    phase += f / rate;
    phase -= std::floor(phase);
    float s = 0;
    switch (l.wave) {
      case SynthLayer::Wave::Sine: s = std::sin(kTau * phase); break;
      // Starts at 1, reaches -1 at half a cycle and climbs back.
      case SynthLayer::Wave::Triangle: s = 4.0f * std::fabs(phase - 0.5f) - 1.0f; break;
      case SynthLayer::Wave::Square: s = phase < l.duty ? 0.7f : -0.7f; break;
      case SynthLayer::Wave::Saw: s = (2.0f * phase - 1.0f) * 0.7f; break;
      case SynthLayer::Wave::Noise:
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        // Maps the low 16 bits of the state to -1 up to just under 1.
        s = float(x & 0xFFFF) / 32768.0f - 1.0f;
        break;
    }
    lp += alpha * (s - lp);
    // Adds to what earlier notes and layers left, so the sum may pass 1 here; Render scales it
    // afterwards.
    out[size_t(idx)] += lp * Envelope(l, t, held) * l.gain * gain;
  }
}

}  // namespace

bool SoundBank::Load(const std::string& contentDir, std::string* error) {
  namespace fs = std::filesystem;
  fs::path p = fs::path(contentDir) / "audio" / "sounds.json";
  std::error_code ec;
  // Anything but a regular file counts as absent, a directory included, and the bank stays as it
  // was. The error_code overload keeps a file system error from throwing.
  if (!fs::is_regular_file(p, ec)) return true;
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return LoadText(ss.str(), "audio/sounds.json", error);
}

// Parses into locals and commits at the end, so a text with an error leaves the bank as it was.
// Further calls add to the bank: a sound or alias of the same name is replaced, the others stay.
// `error` may be null.
bool SoundBank::LoadText(const std::string& text, const std::string& file, std::string* error) {
  auto fail = [&](const std::string& m) {
    if (error) *error = file + ": " + m;
    return false;
  };
  PlainJson j = PlainJson::parse(text, nullptr, false, true);
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  std::string err;
  if (!Keys(j, {"sounds", "aliases", "standIns"}, err)) return fail(err);
  std::map<std::string, SynthSound> sounds;
  if (auto s = j.find("sounds"); s != j.end()) {
    if (!s->is_object()) return fail("\"sounds\" must be {\"name\": {...}}");
    for (auto it = s->begin(); it != s->end(); ++it) {
      if (it.key().rfind("//", 0) == 0) continue;
      const PlainJson& d = *it;
      std::string where = "sound \"" + it.key() + "\": ";
      if (!d.is_object()) return fail(where + "expected {\"length\": ..., \"layers\": [...]}");
      if (!Keys(d, {"length", "loop", "volume", "layers"}, err)) return fail(where + err);
      SynthSound snd;
      if (!Num(d, "length", snd.length, 0.01f, 60, err) || !Num(d, "volume", snd.volume, 0, 1, err))
        return fail(where + err);
      if (auto l = d.find("loop"); l != d.end()) {
        if (!l->is_boolean()) return fail(where + "\"loop\" must be true or false");
        snd.loop = l->get<bool>();
      }
      auto layers = d.find("layers");
      if (layers == d.end() || !layers->is_array() || layers->empty())
        return fail(where + "\"layers\" must be a non-empty list");
      for (size_t i = 0; i < layers->size(); ++i) {
        SynthLayer layer;
        if (!ReadLayer((*layers)[i], layer, err)) return fail(where + "layer " + std::to_string(i) + ": " + err);
        snd.layers.push_back(std::move(layer));
      }
      sounds[it.key()] = std::move(snd);
    }
  }
  std::map<std::string, std::string> aliases;
  if (auto a = j.find("aliases"); a != j.end()) {
    if (!a->is_object()) return fail("\"aliases\" must be {\"name\": \"sound\"}");
    for (auto it = a->begin(); it != a->end(); ++it) {
      if (it.key().rfind("//", 0) == 0) continue;
      // The target must be a sound in this same text, not another alias or a sound loaded earlier.
      // That is why Find needs to follow just one step.
      if (!it->is_string() || !sounds.count(it->get<std::string>()))
        return fail("alias \"" + it.key() + "\": must name a sound of the file");
      aliases[it.key()] = it->get<std::string>();
    }
  }
  std::vector<std::pair<std::vector<std::string>, StandInSound>> standIns;
  if (auto r = j.find("standIns"); r != j.end()) {
    static const std::map<std::string, StandInSound> kinds = {
        {"beep", StandInSound::Beep},     {"tune", StandInSound::Tune},     {"fanfare", StandInSound::Fanfare},
        {"fall", StandInSound::Fall},     {"chime", StandInSound::Chime},   {"whoosh", StandInSound::Whoosh},
        {"thud", StandInSound::Thud},     {"click", StandInSound::Click}};
    if (!r->is_array()) return fail("\"standIns\" must be a list of {\"words\": [...], \"sound\": ...}");
    for (size_t i = 0; i < r->size(); ++i) {
      const PlainJson& d = (*r)[i];
      std::string where = "\"standIns\" rule " + std::to_string(i + 1) + ": ";
      if (!d.is_object()) return fail(where + "expected {\"words\": [...], \"sound\": ...}");
      if (!Keys(d, {"words", "sound"}, err)) return fail(where + err);
      auto w = d.find("words");
      std::vector<std::string> words;
      // Words that are not strings, or are empty, are left out here, and the size comparison below
      // then rejects the rule. An empty word must not get in: it would be found in every clip
      // name.
      if (w != d.end() && w->is_array())
        for (auto& x : *w)
          if (x.is_string() && !x.get<std::string>().empty()) words.push_back(Lower(x.get<std::string>()));
      if (w == d.end() || !w->is_array() || w->empty() || words.size() != w->size())
        return fail(where + "\"words\" must be a non-empty list of words");
      auto k = d.find("sound");
      auto kind = k != d.end() && k->is_string() ? kinds.find(k->get<std::string>()) : kinds.end();
      if (kind == kinds.end())
        return fail(where + "\"sound\" must be one of beep, tune, fanfare, fall, chime, whoosh, thud, click");
      standIns.push_back({std::move(words), kind->second});
    }
  }
  for (auto& [k, v] : sounds) sounds_[k] = std::move(v);
  for (auto& [k, v] : aliases) aliases_[k] = v;
  // The list is replaced as a whole, and only if the key is there: an empty list clears the
  // earlier rules, a text without the key keeps them.
  if (j.contains("standIns")) standIns_ = std::move(standIns);
  return true;
}

// Rules are tried in file order and the first with a matching word wins, so a specific word has to
// stand before a general one. The match is anywhere in the name: the word "click" takes
// "ButtonClick".
StandInSound SoundBank::StandInFor(const std::string& clip) const {
  std::string name = Lower(clip);
  for (auto& [words, kind] : standIns_)
    for (auto& w : words)
      if (name.find(w) != std::string::npos) return kind;
  return StandInSound::Beep;
}

// Aliases are looked up first, so an alias hides a sound of the same name. The pointer leads into
// the bank's own map and must not outlive it.
const SynthSound* SoundBank::Find(const std::string& clip) const {
  auto a = aliases_.find(clip);
  auto it = sounds_.find(a != aliases_.end() ? a->second : clip);
  return it != sounds_.end() ? &it->second : nullptr;
}

bool SoundBank::Has(const std::string& clip) const { return Find(clip) != nullptr; }

// Sounds come first, then aliases, each in key order; a name used for both is listed twice.
std::vector<std::string> SoundBank::names() const {
  std::vector<std::string> out;
  for (auto& [k, v] : sounds_) out.push_back(k);
  for (auto& [k, v] : aliases_) out.push_back(k);
  return out;
}

std::vector<float> SoundBank::Render(const std::string& clip, bool* loops) const {
  const SynthSound* s = Find(clip);
  // Set for an unknown name as well, to false, so the caller never reads a stale value.
  if (loops) *loops = s && s->loop;
  if (!s) return {};
  std::vector<float> out(size_t(s->length * float(kRate)), 0.0f);
  uint32_t seed = 2166136261u;
  // The noise seed is hashed from the name asked for, which makes it repeatable. An alias hashes
  // its own name, so its noise can differ from that of the sound it points to.
  for (unsigned char c : clip) seed = (seed ^ c) * 16777619u;
  for (size_t li = 0; li < s->layers.size(); ++li) {
    const SynthLayer& l = s->layers[li];
    uint32_t ls = seed + uint32_t(li) * 7919u;
    if (l.notes.empty()) {
      // Without notes, `length` includes the release: the defaults 0.2 and 0.02 hold for 0.18 s,
      // and AddNote adds the release again. A release longer than the layer leaves nothing held.
      AddNote(l, l.start, std::max(0.0f, l.length - l.release), 0, 1, ls, out, s->loop);
      continue;
    }
    // At tempo 120 a beat lasts 0.5 s, so a note at beat 3 begins 1.5 s after the layer's start.
    // The layer's `length` plays no part here; the release follows each note's own beats.
    float beat = 60.0f / l.tempo;
    for (size_t ni = 0; ni < l.notes.size(); ++ni) {
      const auto& n = l.notes[ni];
      AddNote(l, l.start + n.beat * beat, n.lengthBeats * beat, n.semitones, n.gain, ls + uint32_t(ni) * 31u, out,
              s->loop);
    }
  }
  // Every clip peaks at its own volume: balanced against the others, never clipped.
  float peak = 0;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  // A silent buffer has no peak to divide by and stays silent. Otherwise a peak of 2 with volume
  // 0.8 scales all samples by 0.4.
  if (peak > 0) {
    float k = s->volume / peak;
    for (float& v : out) v *= k;
  }
  // A click-free end for one-shots.
  if (!s->loop) {
    // 110 samples, about 5 ms, or the whole buffer if it is shorter. The last sample becomes
    // exactly 0. Loops are left out, as a fade would put a gap at the seam.
    size_t fade = std::min(out.size(), size_t(kRate / 200));
    for (size_t i = 0; i < fade; ++i) out[out.size() - 1 - i] *= float(i) / float(fade);
  }
  return out;
}

std::vector<int16_t> SoundBank::RenderPcm(const std::string& clip, bool* loops) const {
  std::vector<float> f = Render(clip, loops);
  std::vector<int16_t> pcm(f.size());
  // 1 becomes 32767 and -1 becomes -32767. The clamp catches a value that float rounding in the
  // scaling pushed just past 1, which could overflow the 16 bits.
  for (size_t i = 0; i < f.size(); ++i) pcm[i] = int16_t(std::lround(std::clamp(f[i], -1.0f, 1.0f) * 32767.0f));
  return pcm;
}

}  // namespace pf
