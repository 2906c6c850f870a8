#include "platform/anim/skeleton_animation.h"
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include "platform/scene/engine.h"

namespace pf {

namespace {

bool ReadAnimationDef(const Json& j, SkeletonAnimationDef& v, std::string& err) {
  if (!j.is_object()) { err = "expected {\"name\": ..., \"duration\": ..., \"loop\": ...}, got " + JsonKind(j); return false; }
  SkeletonAnimationDef d;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k.rfind("//", 0) == 0) continue;
    if (k == "name") {
      if (!it->is_string() || it->get<std::string>().empty()) { err = "\"name\" must be a non-empty string"; return false; }
      d.name = it->get<std::string>();
    } else if (k == "duration") {
      if (!it->is_number() || !(it->get<double>() > 0) || !std::isfinite(it->get<double>())) {
        err = "\"duration\" must be a number above 0, got " + JsonKind(*it);
        return false;
      }
      d.duration = it->get<float>();
    } else if (k == "loop") {
      if (!it->is_boolean()) { err = "\"loop\" must be true or false, got " + JsonKind(*it); return false; }
      d.loop = it->get<bool>();
    } else {
      err = "unknown key \"" + k + "\"";
      return false;
    }
  }
  if (d.name.empty()) { err = "an animation needs a \"name\""; return false; }
  v = d;
  return true;
}

bool ParseSkeletonData(const Json& j, SkeletonData& out, std::string& err) {
  if (!j.is_object()) { err = "expected {\"animations\": [...], \"skins\": [...]}"; return false; }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k.rfind("//", 0) == 0) continue;
    if (k == "animations") {
      if (!it->is_array()) { err = "\"animations\" must be a list"; return false; }
      for (size_t i = 0; i < it->size(); ++i) {
        SkeletonAnimationDef d;
        std::string e;
        if (!ReadAnimationDef((*it)[i], d, e)) { err = "animation " + std::to_string(i) + ": " + e; return false; }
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
    } else {
      err = "unknown key \"" + k + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace

SkeletonDataRef LoadSkeletonData(const std::string& contentDir, const std::string& path, std::string* error) {
  auto fail = [&](const std::string& m) -> SkeletonDataRef {
    if (error) *error = m;
    return nullptr;
  };
  if (!TemplateLibrary::SafeResourcePath(path))
    return fail("\"" + path + "\" is not a resource path inside the content folder");
  std::string file = contentDir + "/" + path + ".json";
  static std::map<std::string, SkeletonDataRef> cache;
  if (auto it = cache.find(file); it != cache.end()) return it->second;
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("no skeleton data \"" + path + "\" (" + file + " is missing)");
  std::ostringstream ss;
  ss << in.rdbuf();
  Json j = Json::parse(ss.str(), nullptr, false, true);
  if (j.is_discarded()) return fail(file + ": not valid JSON");
  auto data = std::make_shared<SkeletonData>();
  data->path = path;
  std::string err;
  if (!ParseSkeletonData(j, *data, err)) return fail(file + ": " + err);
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
  if (j.is_null()) { v = nullptr; return true; }
  if (!j.is_string()) return c.Fail("expected a skeleton data path like \"skeletons/Hero\", got " + JsonKind(j));
  if (!c.library) return c.Fail("no content folder to load \"" + j.get<std::string>() + "\" from");
  std::string err;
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
  if (!initialSkin.empty() && anySkins) {
    if (HasSkin(initialSkin)) skin_ = initialSkin;
    else LogOnce("skin", initialSkin);
  }
  if (!startingAnimation.empty()) SetAnimation(0, startingAnimation);
}

void SkeletonAnimation::Update() {
  float dt = engine().deltaTime() * timeScale;
  for (auto& t : tracks_)
    if (!t.animation.empty()) t.time += dt;
}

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

void SkeletonAnimation::LogOnce(const std::string& kind, const std::string& name) {
  if (!logged_.insert(kind + "\n" + name).second) return;
  std::string data = skeletonData ? " (skeleton \"" + skeletonData->path + "\")" : "";
  engine().log().Write("SkeletonAnimation on \"" + gameObject().PathName() + "\": no " + kind + " \"" + name +
                       "\"" + data + "; ignored");
}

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
  if (tracks_.size() <= size_t(track)) tracks_.resize(size_t(track) + 1);
  Track& t = tracks_[size_t(track)];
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

bool SkeletonAnimation::SetAnimation(int track, const std::string& name) {
  const SkeletonAnimationDef* def = FindAnimation(name);
  return SetAnimation(track, name, def ? def->loop : false);
}

void SkeletonAnimation::ClearTrack(int track) {
  if (track >= 0 && size_t(track) < tracks_.size()) tracks_[size_t(track)] = Track{};
}

const SkeletonAnimation::Track* SkeletonAnimation::GetTrack(int track) const {
  if (track < 0 || size_t(track) >= tracks_.size()) return nullptr;
  return &tracks_[size_t(track)];
}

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

float SkeletonAnimation::animationTime(int track) const {
  const Track* t = GetTrack(track);
  if (!t || t->animation.empty()) return 0;
  if (t->loop) return std::fmod(t->time, t->duration);
  return t->time < t->duration ? t->time : t->duration;
}

bool SkeletonAnimation::isComplete(int track) const {
  const Track* t = GetTrack(track);
  return t && !t->animation.empty() && !t->loop && t->time + 1e-6f >= t->duration;
}

bool SkeletonAnimation::SetSkin(const std::string& name) {
  if (!HasSkin(name)) {
    LogOnce("skin", name);
    return false;
  }
  skin_ = name;
  engine().Trace({{"ev", "skin"}, {"object", gameObject().name()}, {"name", name}, {"path", gameObject().PathName()}});
  return true;
}

}  // namespace pf
