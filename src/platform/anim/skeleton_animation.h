// Skeletal animation on a scene object: a skeleton's named animations (each
// with a duration and a default loop flag) and named skins, played on
// numbered tracks. The pictures belong to the renderer; this runtime keeps
// time, loops or holds the last pose, and reports what plays.
//
// Content names a skeleton data file ("skeletons/Hero" is
// content/skeletons/Hero.json) and may add animations and skins inline.
#pragma once
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "platform/content/template.h"
#include "platform/scene/component.h"

namespace pf {

struct SkeletonAnimationDef {
  std::string name;
  float duration = 1;  // seconds
  bool loop = true;    // used when a caller does not say
};

struct SkeletonData {
  std::string path;  // resource path it was loaded from ("" when inline only)
  std::vector<SkeletonAnimationDef> animations;
  std::vector<std::string> skins;
};
using SkeletonDataRef = std::shared_ptr<const SkeletonData>;

// Reads content/<path>.json; null with a message naming the file on failure.
// Loaded files are kept for the rest of the run.
SkeletonDataRef LoadSkeletonData(const std::string& contentDir, const std::string& path,
                                 std::string* error);

template <> struct Codec<SkeletonAnimationDef> {
  static bool Read(const Json& j, SkeletonAnimationDef& v, FieldContext& c);
  static Json Write(const SkeletonAnimationDef& v);
};
// A skeleton data field is written as its resource path.
template <> struct Codec<SkeletonDataRef> {
  static bool Read(const Json& j, SkeletonDataRef& v, FieldContext& c);
  static Json Write(const SkeletonDataRef& v);
};

class SkeletonAnimation : public Component {
 public:
  // Editable fields.
  SkeletonDataRef skeletonData;
  std::vector<SkeletonAnimationDef> animations;  // added to the data file's
  std::vector<std::string> skins;                // added to the data file's
  std::string initialSkin = "default";  // set up without a trace; "" for none
  std::string startingAnimation;        // played on track 0 when created; "" for none
  bool flipX = false;                   // the skeleton's horizontal flip
  float timeScale = 1;

  void Awake() override;
  void Update() override;

  // Replaces what plays on `track`, from its start. An unknown name is
  // logged once and ignored (what played goes on); returns false then.
  bool SetAnimation(int track, const std::string& name, bool loop);
  bool SetAnimation(int track, const std::string& name);  // the animation's own loop flag
  void ClearTrack(int track);

  // What plays on a track ("" for nothing), its loop flag and its time.
  const std::string& currentAnimation(int track = 0) const;
  bool currentLoop(int track = 0) const;
  float trackTime(int track = 0) const;      // seconds since it started
  float animationTime(int track = 0) const;  // within the animation: wraps when looping, holds at the end
  // A non-looping animation that has reached its end (it holds its last pose).
  bool isComplete(int track = 0) const;

  // Unknown skins are logged once and ignored; returns false then.
  bool SetSkin(const std::string& name);
  const std::string& skin() const { return skin_; }

  const SkeletonAnimationDef* FindAnimation(const std::string& name) const;
  bool HasSkin(const std::string& name) const;

 private:
  struct Track {
    std::string animation;
    bool loop = false;
    float time = 0;
    float duration = 0;
  };
  const Track* GetTrack(int track) const;
  void LogOnce(const std::string& kind, const std::string& name);

  std::vector<Track> tracks_;
  std::string skin_;
  std::set<std::string> logged_;
};

void RegisterAnimationTypes();

}  // namespace pf
