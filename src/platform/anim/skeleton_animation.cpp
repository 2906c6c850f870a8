/*
 * Loads skeleton data from JSON, keeps time for a component's animation tracks, and turns a clip
 * and a time into bone transforms. LoadSkeletonData checks the path, parses and cross-checks the
 * file, and caches the result as shared read-only data, which the component searches after its own
 * inline lists. Awake picks the first skin and animation, Update advances the track clocks, and
 * getters such as animationTime work out wrapping or the held end from the raw clock. PoseSkeleton
 * and SlotAttachment keep no state between calls, and posing relies on the parent-first bone order
 * that parsing enforces.
 */
#include "platform/anim/skeleton_animation.h"
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include "platform/scene/engine.h"
#include "platform/core/portable_math.h"

namespace pf {

namespace {

// Writes v only on success, so a field keeps its default when the value is refused. Non-finite
// numbers are refused because they would spread through interpolation into the bone transforms.
bool ReadNumber(const Json& j, float& v) {
  if (!j.is_number() || !std::isfinite(j.get<double>())) return false;
  v = j.get<float>();
  return true;
}

// [[time, value(, value)], ...] in time order.
bool ReadKeys(const Json& j, int values, std::vector<SkeletonKey>& out, std::string& err) {
  if (!j.is_array()) { err = "expected a list of keys"; return false; }
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& k = j[i];
    SkeletonKey key;
    // The size test must come first, since k[1] and k[2] are read after it. A rotate key has two
    // numbers, as in [0.5, 90], and leaves b at 0; translate and scale keys have three.
    bool ok = k.is_array() && int(k.size()) == values + 1 && ReadNumber(k[0], key.time) && key.time >= 0 &&
              ReadNumber(k[1], key.a) && (values < 2 || ReadNumber(k[2], key.b));
    if (!ok) {
      err = "key " + std::to_string(i) + ": expected [time" + std::string(values == 1 ? ", degrees]" : ", x, y]");
      return false;
    }
    // Sample scans forward and needs ascending times. Equal times are allowed and make a jump:
    // with keys at 0, 0.5, 0.5 and 1, a sample at exactly 0.5 starts from the second of the pair.
    if (!out.empty() && key.time < out.back().time) { err = "key " + std::to_string(i) + ": keys must be in time order"; return false; }
    out.push_back(key);
  }
  return true;
}

bool ReadTimelines(const Json& j, std::vector<SkeletonBoneTimeline>& out, std::string& err) {
  if (!j.is_object()) { err = "\"bones\" must be {\"bone\": {\"rotate\": [...], ...}}"; return false; }
  for (auto it = j.begin(); it != j.end(); ++it) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Keys such as "//note" serve as comments in the data.
    if (it.key().rfind("//", 0) == 0) continue;
    SkeletonBoneTimeline t;
    t.bone = it.key();
    if (!it->is_object()) { err = "bone \"" + t.bone + "\": expected {\"rotate\": [...]}"; return false; }
    for (auto k = it->begin(); k != it->end(); ++k) {
      std::string e;
      bool ok = true;
      if (k.key().rfind("//", 0) == 0) continue;
      if (k.key() == "rotate") ok = ReadKeys(*k, 1, t.rotate, e);
      else if (k.key() == "translate") ok = ReadKeys(*k, 2, t.translate, e);
      else if (k.key() == "scale") ok = ReadKeys(*k, 2, t.scale, e);
      else { err = "bone \"" + t.bone + "\": unknown key \"" + k.key() + "\""; return false; }
      // Each level puts its own place in front of the message, so the final error leads from the
      // file down to the bone, the channel and the key index.
      if (!ok) { err = "bone \"" + t.bone + "\", \"" + k.key() + "\": " + e; return false; }
    }
    out.push_back(std::move(t));
  }
  return true;
}

bool ReadAnimationDef(const Json& j, SkeletonAnimationDef& v, std::string& err) {
  if (!j.is_object()) { err = "expected {\"name\": ..., \"duration\": ..., \"loop\": ...}, got " + JsonKind(j); return false; }
  // Everything is read into a local definition and copied to v at the end, so an error halfway
  // leaves the caller's value untouched.
  SkeletonAnimationDef d;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k.rfind("//", 0) == 0) continue;
    if (k == "name") {
      if (!it->is_string() || it->get<std::string>().empty()) { err = "\"name\" must be a non-empty string"; return false; }
      d.name = it->get<std::string>();
    } else if (k == "duration") {
      // Zero must be refused here because animationTime divides by the duration through fmod for
      // looping tracks. Writing the test as !(x > 0) also catches NaN, which fails every
      // comparison.
      if (!it->is_number() || !(it->get<double>() > 0) || !std::isfinite(it->get<double>())) {
        err = "\"duration\" must be a number above 0, got " + JsonKind(*it);
        return false;
      }
      d.duration = it->get<float>();
    } else if (k == "loop") {
      if (!it->is_boolean()) { err = "\"loop\" must be true or false, got " + JsonKind(*it); return false; }
      d.loop = it->get<bool>();
    } else if (k == "hold") {
      if (!it->is_boolean()) { err = "\"hold\" must be true or false, got " + JsonKind(*it); return false; }
      d.hold = it->get<bool>();
    } else if (k == "curve") {
      if (!it->is_string() || (*it != "smooth" && *it != "linear")) { err = "\"curve\" must be \"smooth\" or \"linear\""; return false; }
      d.smooth = *it == "smooth";
    } else if (k == "bones") {
      if (!ReadTimelines(*it, d.timelines, err)) return false;
    } else if (k == "attachments") {
      if (!it->is_object()) { err = "\"attachments\" must be {\"slot\": \"attachment\"}"; return false; }
      for (auto a = it->begin(); a != it->end(); ++a) {
        if (!a->is_string()) { err = "\"attachments\", \"" + a.key() + "\": expected an attachment name or \"\""; return false; }
        d.attachments[a.key()] = a->get<std::string>();
      }
    } else if (k == "tint") {
      // The colour codec reports errors through a FieldContext, so a temporary one carries its
      // message over to err.
      FieldContext c;
      if (!Codec<Color>::Read(*it, d.tint, c)) { err = "\"tint\": " + c.error; return false; }
    } else {
      err = "unknown key \"" + k + "\"";
      return false;
    }
  }
  if (d.name.empty()) { err = "an animation needs a \"name\""; return false; }
  v = d;
  return true;
}

// Fills out as it reads, then checks the names that refer to other sections once the whole object
// has been seen. It expects an empty out, because duplicate checks and slot indices count from its
// start. On failure out is left partly filled and the caller must drop it.
bool ParseSkeletonData(const Json& j, SkeletonData& out, std::string& err) {
  if (!j.is_object()) { err = "expected {\"animations\": [...], \"skins\": [...]}"; return false; }
  // Runs parallel to out.slots: entry i is the bone name given by slot i, kept until all bones are
  // known.
  std::vector<std::string> slotBones;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k.rfind("//", 0) == 0) continue;
    if (k == "animations") {
      if (!it->is_array()) { err = "\"animations\" must be a list"; return false; }
      for (size_t i = 0; i < it->size(); ++i) {
        SkeletonAnimationDef d;
        std::string e;
        if (!ReadAnimationDef((*it)[i], d, e)) { err = "animation " + std::to_string(i) + ": " + e; return false; }
        // Compares only with animations from this file. An inline animation on a component may
        // reuse a name, and FindAnimation then prefers the inline one.
        for (auto& a : out.animations)
          if (a.name == d.name) { err = "animation \"" + d.name + "\" is defined twice"; return false; }
        out.animations.push_back(d);
      }
    } else if (k == "skins") {
      if (!it->is_array()) { err = "\"skins\" must be a list of names"; return false; }
      for (size_t i = 0; i < it->size(); ++i) {
        const Json& s = (*it)[i];
        if (!s.is_string() || s.get<std::string>().empty()) {
          err = "skin " + std::to_string(i) + ": expected a name, got " + JsonKind(s);
          return false;
        }
        out.skins.push_back(s.get<std::string>());
      }
    } else if (k == "bones") {
      if (!it->is_array()) { err = "\"bones\" must be a list"; return false; }
      for (size_t i = 0; i < it->size(); ++i) {
        const Json& b = (*it)[i];
        std::string where = "bone " + std::to_string(i) + ": ";
        if (!b.is_object() || !b.contains("name") || !b["name"].is_string()) { err = where + "expected {\"name\": ..., \"parent\": ...}"; return false; }
        SkeletonBoneDef def;
        def.name = b["name"].get<std::string>();
        where = "bone \"" + def.name + "\": ";
        if (out.FindBone(def.name) >= 0) { err = where + "defined twice"; return false; }
        for (auto f = b.begin(); f != b.end(); ++f) {
          const std::string& fk = f.key();
          if (fk == "name" || fk.rfind("//", 0) == 0) continue;
          if (fk == "parent") {
            // FindBone sees only bones already added, and this one is added after its keys are
            // read. A parent therefore has a smaller index than its child, which rules out cycles
            // and self-parenting and lets PoseSkeleton work in one pass.
            def.parent = f->is_string() ? out.FindBone(f->get<std::string>()) : -1;
            if (def.parent < 0) { err = where + "\"parent\" must name a bone listed before it"; return false; }
            continue;
          }
          // Picks the member that the key sets; null marks a key that is none of the five rest
          // pose numbers.
          float* dst = fk == "x" ? &def.x : fk == "y" ? &def.y : fk == "rotation" ? &def.rotation
                     : fk == "scaleX" ? &def.scaleX : fk == "scaleY" ? &def.scaleY : nullptr;
          if (!dst) { err = where + "unknown key \"" + fk + "\""; return false; }
          if (!ReadNumber(*f, *dst)) { err = where + "\"" + fk + "\" must be a number"; return false; }
        }
        out.bones.push_back(def);
      }
    } else if (k == "slots") {
      if (!it->is_array()) { err = "\"slots\" must be a list"; return false; }
      for (size_t i = 0; i < it->size(); ++i) {
        const Json& s = (*it)[i];
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("bone") || !s["bone"].is_string()) {
          err = "slot " + std::to_string(i) + ": expected {\"name\": ..., \"bone\": ..., \"attachment\": ...}";
          return false;
        }
        SkeletonSlotDef def;
        def.name = s["name"].get<std::string>();
        def.bone = -1;
        // Bones may come later in the file: resolved below.
        out.slots.push_back(def);
        // Pushed together with the slot so that both lists keep the same indices.
        slotBones.push_back(s["bone"].get<std::string>());
        for (auto f = s.begin(); f != s.end(); ++f) {
          if (f.key() == "name" || f.key() == "bone" || f.key().rfind("//", 0) == 0) continue;
          if (f.key() != "attachment" || !f->is_string()) {
            err = "slot \"" + def.name + "\": " + (f.key() == "attachment" ? "\"attachment\" must be a name" : "unknown key \"" + f.key() + "\"");
            return false;
          }
          out.slots.back().attachment = f->get<std::string>();
        }
      }
    } else if (k == "attachments") {
      if (!it->is_object()) { err = "\"attachments\" must be {\"name\": [shapes]}"; return false; }
      for (auto a = it->begin(); a != it->end(); ++a) {
        if (a.key().rfind("//", 0) == 0) continue;
        if (!a->is_array()) { err = "attachment \"" + a.key() + "\": expected a list of shapes"; return false; }
        std::vector<Shape> shapes;
        for (size_t i = 0; i < a->size(); ++i) {
          Shape sh;
          std::string e;
          if (!ReadShape((*a)[i], sh, &e)) { err = "attachment \"" + a.key() + "\", shape " + std::to_string(i) + ": " + e; return false; }
          shapes.push_back(std::move(sh));
        }
        out.attachments[a.key()] = std::move(shapes);
      }
    } else if (k == "skinAttachments") {
      if (!it->is_object()) { err = "\"skinAttachments\" must be {\"skin\": {\"slot\": \"attachment\"}}"; return false; }
      for (auto s = it->begin(); s != it->end(); ++s) {
        if (s.key().rfind("//", 0) == 0) continue;
        if (!s->is_object()) { err = "skin \"" + s.key() + "\": expected {\"slot\": \"attachment\"}"; return false; }
        // Creates the entry even when the skin lists no slots, so that its name is still checked
        // against "skins" below.
        out.skinAttachments[s.key()];
        for (auto a = s->begin(); a != s->end(); ++a) {
          if (!a->is_string()) { err = "skin \"" + s.key() + "\", slot \"" + a.key() + "\": expected an attachment name"; return false; }
          out.skinAttachments[s.key()][a.key()] = a->get<std::string>();
        }
      }
    } else {
      err = "unknown key \"" + k + "\"";
      return false;
    }
  }
  // Names that point elsewhere in the file.
  for (size_t i = 0; i < out.slots.size(); ++i) {
    auto& s = out.slots[i];
    // Slots can name bones from any position in the file, so the lookup waits until here. A slot
    // that passes has a valid index into out.bones.
    s.bone = out.FindBone(slotBones[i]);
    if (s.bone < 0) { err = "slot \"" + s.name + "\": no bone \"" + slotBones[i] + "\""; return false; }
    if (!s.attachment.empty() && !out.attachments.count(s.attachment)) {
      err = "slot \"" + s.name + "\": no attachment \"" + s.attachment + "\"";
      return false;
    }
  }
  auto slotKnown = [&](const std::string& n) {
    for (auto& s : out.slots)
      if (s.name == n) return true;
    return false;
  };
  // Shared by skins and animations. An empty attachment name passes because it hides the slot, but
  // the slot itself must exist.
  auto checkMap = [&](const std::map<std::string, std::string>& m, const std::string& where) {
    for (auto& [slot, att] : m) {
      if (!slotKnown(slot)) { err = where + ": no slot \"" + slot + "\""; return false; }
      if (!att.empty() && !out.attachments.count(att)) { err = where + ", slot \"" + slot + "\": no attachment \"" + att + "\""; return false; }
    }
    return true;
  };
  for (auto& [skin, m] : out.skinAttachments) {
    if (std::find(out.skins.begin(), out.skins.end(), skin) == out.skins.end()) {
      err = "skinAttachments: no skin \"" + skin + "\" in \"skins\"";
      return false;
    }
    if (!checkMap(m, "skin \"" + skin + "\"")) return false;
  }
  // Deferred to the end because "animations" may be read before the slots, attachments and bones
  // it refers to. Animations given inline on a component do not pass through this check.
  for (auto& a : out.animations) {
    if (!checkMap(a.attachments, "animation \"" + a.name + "\"")) return false;
    for (auto& t : a.timelines)
      if (out.FindBone(t.bone) < 0) { err = "animation \"" + a.name + "\": no bone \"" + t.bone + "\""; return false; }
  }
  return true;
}

}  // namespace

// Callers that name the same file get the same shared object. The error pointer may be null, in
// which case the reason for a failure is dropped.
SkeletonDataRef LoadSkeletonData(const std::string& contentDir, const std::string& path, std::string* error) {
  auto fail = [&](const std::string& m) -> SkeletonDataRef {
    if (error) *error = m;
    return nullptr;
  };
  // Checked before the path is joined to the content folder, so a refused path reaches neither the
  // cache nor the disk.
  if (!TemplateLibrary::SafeResourcePath(path))
    return fail("\"" + path + "\" is not a resource path inside the content folder");
  std::string file = contentDir + "/" + path + ".json";
  static std::map<std::string, SkeletonDataRef> cache;
  if (auto it = cache.find(file); it != cache.end()) return it->second;
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("no skeleton data \"" + path + "\" (" + file + " is missing)");
  std::ostringstream ss;
  ss << in.rdbuf();
  // The last two arguments turn exceptions off and let the parser skip comments. Bad input then
  // comes back as a discarded value, which the next line tests.
  Json j = Json::parse(ss.str(), nullptr, false, true);
  if (j.is_discarded()) return fail(file + ": not valid JSON");
  auto data = std::make_shared<SkeletonData>();
  data->path = path;
  std::string err;
  if (!ParseSkeletonData(j, *data, err)) return fail(file + ": " + err);
  // Stored only after a full parse, so a failed file is read again at the next request, while a
  // good one keeps its first contents even if the file changes on disk.
  cache[file] = data;
  return data;
}

bool Codec<SkeletonAnimationDef>::Read(const Json& j, SkeletonAnimationDef& v, FieldContext& c) {
  std::string err;
  if (!ReadAnimationDef(j, v, err)) return c.Fail(err);
  return true;
}

Json Codec<SkeletonAnimationDef>::Write(const SkeletonAnimationDef& v) {
  return Json{{"name", v.name}, {"duration", ShortFloat(v.duration)}, {"loop", v.loop}};
}

bool Codec<SkeletonDataRef>::Read(const Json& j, SkeletonDataRef& v, FieldContext& c) {
  // A JSON null clears the reference and counts as success, matching what Write gives for an empty
  // one.
  if (j.is_null()) { v = nullptr; return true; }
  if (!j.is_string()) return c.Fail("expected a skeleton data path like \"skeletons/Hero\", got " + JsonKind(j));
  if (!c.library) return c.Fail("no content folder to load \"" + j.get<std::string>() + "\" from");
  std::string err;
  // Loaded into a separate reference so that v keeps its old data when loading fails.
  SkeletonDataRef d = LoadSkeletonData(c.library->contentDir(), j.get<std::string>(), &err);
  if (!d) return c.Fail(err);
  v = d;
  return true;
}

Json Codec<SkeletonDataRef>::Write(const SkeletonDataRef& v) {
  if (!v) return nullptr;
  return v->path;
}

// ---------------------------------------------------------------------------

void SkeletonAnimation::Awake() {
  // A skeleton without skins has nothing to set up.
  bool anySkins = !skins.empty() || (skeletonData && !skeletonData->skins.empty());
  // initialSkin is "default" unless set, so without this test each skeleton that has no skins
  // would log a missing skin.
  if (!initialSkin.empty() && anySkins) {
    // Assigned directly, not through SetSkin, which would emit a trace event. An unknown name
    // leaves skin_ empty.
    if (HasSkin(initialSkin)) skin_ = initialSkin;
    else LogOnce("skin", initialSkin);
  }
  // Unlike the skin, the starting animation goes through SetAnimation and so does emit a trace
  // event.
  if (!startingAnimation.empty()) SetAnimation(0, startingAnimation);
}

// Clocks are never wrapped or stopped at the end here; animationTime and isComplete interpret
// them. A timeScale of 0 freezes every track, and tracks with no animation stay at their current
// time.
void SkeletonAnimation::Update() {
  float dt = engine().deltaTime() * timeScale;
  for (auto& t : tracks_)
    if (!t.animation.empty()) t.time += dt;
}

// Inline animations come first, so one with the same name hides the file's. The pointer leads into
// the component's list or the shared data, so it must not be kept across changes to either.
const SkeletonAnimationDef* SkeletonAnimation::FindAnimation(const std::string& name) const {
  for (auto& a : animations)
    if (a.name == name) return &a;
  if (skeletonData)
    for (auto& a : skeletonData->animations)
      if (a.name == name) return &a;
  return nullptr;
}

bool SkeletonAnimation::HasSkin(const std::string& name) const {
  for (auto& s : skins)
    if (s == name) return true;
  if (skeletonData)
    for (auto& s : skeletonData->skins)
      if (s == name) return true;
  return false;
}

// The set belongs to the component, so each component reports a given kind and name once. The
// newline keeps the two parts of the key apart.
void SkeletonAnimation::LogOnce(const std::string& kind, const std::string& name) {
  if (!logged_.insert(kind + "\n" + name).second) return;
  std::string data = skeletonData ? " (skeleton \"" + skeletonData->path + "\")" : "";
  engine().log().Write("SkeletonAnimation on \"" + gameObject().PathName() + "\": no " + kind + " \"" + name +
                       "\"" + data + "; ignored");
}

// Both checks come before any change, so a refused call leaves the tracks as they were. A valid
// call restarts the clock at 0 even if the same animation is already playing.
bool SkeletonAnimation::SetAnimation(int track, const std::string& name, bool loop) {
  if (track < 0 || track > 15) {
    LogOnce("track", std::to_string(track));
    return false;
  }
  const SkeletonAnimationDef* def = FindAnimation(name);
  if (!def) {
    LogOnce("animation", name);
    return false;
  }
  // Tracks are created on demand. Setting track 3 on a new component makes four entries, with 0 to
  // 2 blank.
  if (tracks_.size() <= size_t(track)) tracks_.resize(size_t(track) + 1);
  Track& t = tracks_[size_t(track)];
  // Name and duration are copied, so the track does not depend on the definition staying at the
  // same address.
  t.animation = def->name;
  t.loop = loop;
  t.time = 0;
  t.duration = def->duration;
  Json ev{{"ev", "anim"}, {"object", gameObject().name()}, {"name", name}, {"loop", loop},
          {"path", gameObject().PathName()}};
  if (track != 0) ev["track"] = track;
  engine().Trace(std::move(ev));
  return true;
}

// For an unknown name the false is only a filler: the other overload looks the name up again, logs
// it and returns false.
bool SkeletonAnimation::SetAnimation(int track, const std::string& name) {
  const SkeletonAnimationDef* def = FindAnimation(name);
  return SetAnimation(track, name, def ? def->loop : false);
}

// Blanks the entry in place instead of erasing it, because erasing would renumber the tracks above
// it.
void SkeletonAnimation::ClearTrack(int track) {
  if (track >= 0 && size_t(track) < tracks_.size()) tracks_[size_t(track)] = Track{};
}

// Null means the number was never reached. A cleared or skipped track still gives a pointer, with
// an empty animation name, so callers that need something playing must test both.
const SkeletonAnimation::Track* SkeletonAnimation::GetTrack(int track) const {
  if (track < 0 || size_t(track) >= tracks_.size()) return nullptr;
  return &tracks_[size_t(track)];
}

// The static empty string gives the reference something lasting to point at when there is no
// track. Otherwise it refers to the track's own string, which a later SetAnimation can change or
// move.
const std::string& SkeletonAnimation::currentAnimation(int track) const {
  static const std::string none;
  const Track* t = GetTrack(track);
  return t ? t->animation : none;
}

bool SkeletonAnimation::currentLoop(int track) const {
  const Track* t = GetTrack(track);
  return t && t->loop;
}

float SkeletonAnimation::trackTime(int track) const {
  const Track* t = GetTrack(track);
  return t ? t->time : 0;
}

// With a duration of 1 and a clock at 2.5, a looping track gives 0.5 and a non-looping one stays
// at 1.
float SkeletonAnimation::animationTime(int track) const {
  const Track* t = GetTrack(track);
  if (!t || t->animation.empty()) return 0;
  if (t->loop) return std::fmod(t->time, t->duration);
  return t->time < t->duration ? t->time : t->duration;
}

// The small tolerance absorbs rounding from adding up many frame times, so a clock just short of
// the duration counts as finished. Looping tracks never complete.
bool SkeletonAnimation::isComplete(int track) const {
  const Track* t = GetTrack(track);
  return t && !t->animation.empty() && !t->loop && t->time + 1e-6f >= t->duration;
}

// Emits a trace event on every accepted call, even when the skin is already the current one.
bool SkeletonAnimation::SetSkin(const std::string& name) {
  if (!HasSkin(name)) {
    LogOnce("skin", name);
    return false;
  }
  skin_ = name;
  engine().Trace({{"ev", "skin"}, {"object", gameObject().name()}, {"name", name}, {"path", gameObject().PathName()}});
  return true;
}

// ---------------------------------------------------------------------------
// Posing the rig

int SkeletonData::FindBone(const std::string& name) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return int(i);
  return -1;
}

namespace {

// Value of a timeline at time t. A looping animation eases from its last key
// back to its first across the end of the clip.
void Sample(const std::vector<SkeletonKey>& keys, float t, float duration, bool loop, bool smooth, float& a, float& b) {
  // Leaves a and b alone, so the caller's neutral defaults stand for a channel without keys.
  if (keys.empty()) return;
  if (keys.size() == 1 || t <= keys.front().time) {
    if (loop && keys.size() > 1 && t < keys.front().time) {
      const SkeletonKey& l = keys.back();
      const SkeletonKey& f = keys.front();
      // Wraps from the last key to the first. With a duration of 1 and keys of 10 at 0.25 and 30
      // at 0.75, the span is 0.5; at t = 0, u is 0.5 and the result is 20. The tail branch below
      // reaches the same 20 as t nears 1, so the loop has no jump.
      float span = f.time + duration - l.time;
      // Key times are not limited to the duration, so a last key past the end can make the span
      // zero or negative. The first key's value is used then, which avoids the division.
      float u = span > 0 ? (t + duration - l.time) / span : 1;
      // Eases in and out with zero slope at both keys: u = 0.25 becomes 0.15625, while 0, 0.5 and
      // 1 stay as they are.
      if (smooth) u = u * u * (3 - 2 * u);
      a = l.a + (f.a - l.a) * u, b = l.b + (f.b - l.b) * u;
      return;
    }
    a = keys.front().a, b = keys.front().b;
    return;
  }
  for (size_t i = 1; i < keys.size(); ++i)
    if (t < keys[i].time) {
      const SkeletonKey& p = keys[i - 1];
      const SkeletonKey& n = keys[i];
      float span = n.time - p.time;
      float u = span > 0 ? (t - p.time) / span : 1;
      if (smooth) u = u * u * (3 - 2 * u);
      a = p.a + (n.a - p.a) * u, b = p.b + (n.b - p.b) * u;
      return;
    }
  const SkeletonKey& l = keys.back();
  // Only a loop whose last key lies before the end has a stretch left to blend over. In other
  // cases the last key's value is held.
  if (loop && keys.size() > 1 && l.time < duration) {
    const SkeletonKey& f = keys.front();
    float span = f.time + duration - l.time;
    float u = span > 0 ? (t - l.time) / span : 1;
    if (smooth) u = u * u * (3 - 2 * u);
    a = l.a + (f.a - l.a) * u, b = l.b + (f.b - l.b) * u;
    return;
  }
  a = l.a, b = l.b;
}

}  // namespace

// Walks the bones in index order, adds the animation's offsets to the rest pose and joins each
// result to its parent's finished transform. Timelines that name no bone in the data have no
// effect.
void PoseSkeleton(const SkeletonData& data, const SkeletonAnimationDef* anim, float time, bool loop,
                  std::vector<BoneTransform>& out) {
  out.assign(data.bones.size(), BoneTransform{});
  for (size_t i = 0; i < data.bones.size(); ++i) {
    const SkeletonBoneDef& bone = data.bones[i];
    float x = bone.x, y = bone.y, rot = bone.rotation, sx = bone.scaleX, sy = bone.scaleY;
    if (anim) {
      for (auto& tl : anim->timelines) {
        if (tl.bone != bone.name) continue;
        // Neutral values for channels without keys: 0 for what is added, 1 for the scale factors
        // that are multiplied.
        float r = 0, unused = 0, dx = 0, dy = 0, kx = 1, ky = 1;
        Sample(tl.rotate, time, anim->duration, loop, anim->smooth, r, unused);
        Sample(tl.translate, time, anim->duration, loop, anim->smooth, dx, dy);
        Sample(tl.scale, time, anim->duration, loop, anim->smooth, kx, ky);
        rot += r, x += dx, y += dy, sx *= kx, sy *= ky;
      }
    }
    float rad = rot * 3.14159265358979f / 180.0f;
    float cs = pf::Cos(rad), sn = pf::Sin(rad);
    // Scales first, then rotates, then moves. With a rotation of 90 and scales 2 and 1, the point
    // (1, 0) lands at about (0, 2) before the translation.
    BoneTransform local{cs * sx, sn * sx, -sn * sy, cs * sy, x, y};
    // out[parent] is already final because parents have smaller indices. A bone without such a
    // parent is treated as a root.
    if (bone.parent >= 0 && size_t(bone.parent) < i) {
      const BoneTransform& p = out[size_t(bone.parent)];
      // Applies the local transform first and the parent's second. A child at x = 2 under a parent
      // at (1, 0) turned by 90 degrees ends up at about (1, 2).
      out[i] = {p.a * local.a + p.c * local.b, p.b * local.a + p.d * local.b,
                p.a * local.c + p.c * local.d, p.b * local.c + p.d * local.d,
                p.a * local.tx + p.c * local.ty + p.tx, p.b * local.tx + p.d * local.ty + p.ty};
    } else {
      out[i] = local;
    }
  }
}

// Later sources win: the slot's default, then the skin's entry, then the animation's. The result
// points into data, so it is valid only while data lives; null means there is nothing to draw.
const std::vector<Shape>* SlotAttachment(const SkeletonData& data, size_t slot, const std::string& skin,
                                         const SkeletonAnimationDef* anim) {
  if (slot >= data.slots.size()) return nullptr;
  const SkeletonSlotDef& s = data.slots[slot];
  const std::string* name = &s.attachment;
  if (auto sk = data.skinAttachments.find(skin); sk != data.skinAttachments.end())
    if (auto it = sk->second.find(s.name); it != sk->second.end()) name = &it->second;
  if (anim)
    if (auto it = anim->attachments.find(s.name); it != anim->attachments.end()) name = &it->second;
  // An empty name is a deliberate choice to hide the slot, so an animation can blank something the
  // skin would show.
  if (name->empty()) return nullptr;
  auto it = data.attachments.find(*name);
  // Inline animations can name an attachment the file does not have, and the slot then shows
  // nothing.
  return it != data.attachments.end() ? &it->second : nullptr;
}

}  // namespace pf
