// Skeletal animation on a scene object: a skeleton's named animations (each
// with a duration and a default loop flag) and named skins, played on
// numbered tracks. This runtime keeps time, loops or holds the last pose,
// and reports what plays.
//
// A data file may also hold a rig: bones (a hierarchy with a rest pose),
// slots (what is drawn on which bone, back to front), attachments (flat
// shapes in a bone's space), what each skin puts in the slots, and per
// animation keyframes of rotation, translation and scale per bone.
// `PoseSkeleton` turns a time into bone transforms; the renderer draws the
// attachments with them.
//
// Content names a skeleton data file ("skeletons/Hero" is
// content/skeletons/Hero.json) and may add animations and skins inline.
#pragma once
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <map>
#include "platform/content/template.h"
#include "platform/render/shape_renderer.h"
#include "platform/scene/component.h"

namespace pf {

// One keyframe: time in seconds and up to two values (degrees; x, y; or
// scale x, y).
struct SkeletonKey {
  float time = 0;
  float a = 0, b = 0;
};

// Offsets from a bone's rest pose over an animation: rotation is added,
// translation added, scale multiplied.
struct SkeletonBoneTimeline {
  std::string bone;
  std::vector<SkeletonKey> rotate, translate, scale;
};

struct SkeletonAnimationDef {
  std::string name;
  float duration = 1;  // seconds
  bool loop = true;    // used when a caller does not say
  // Rig animation (optional).
  std::vector<SkeletonBoneTimeline> timelines;
  bool smooth = true;  // eased between keys; false: linear
  bool hold = false;   // keeps its last pose even while the track loops (a fall)
  std::map<std::string, std::string> attachments;  // slot -> attachment while it plays ("" hides)
  Color tint{1, 1, 1, 1};                          // multiplies the figure's colours
};

struct SkeletonBoneDef {
  std::string name;
  int parent = -1;  // index of an earlier bone
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // rest pose, in the parent's space
};

struct SkeletonSlotDef {
  std::string name;
  int bone = 0;
  std::string attachment;  // shown by default ("" for none)
};

struct SkeletonData {
  std::string path;  // resource path it was loaded from ("" when inline only)
  std::vector<SkeletonAnimationDef> animations;
  std::vector<std::string> skins;
  // The rig: empty when the file has no bones (the renderer then draws a
  // stand-in figure). Units: the character's height is 1, feet at the
  // origin, facing +x.
  std::vector<SkeletonBoneDef> bones;
  std::vector<SkeletonSlotDef> slots;
  std::map<std::string, std::vector<Shape>> attachments;
  std::map<std::string, std::map<std::string, std::string>> skinAttachments;  // skin -> slot -> attachment
  int FindBone(const std::string& name) const;
};

// World transform of a bone in the skeleton's space: x' = a*x + c*y + tx,
// y' = b*x + d*y + ty.
struct BoneTransform {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

// The rig posed by `anim` at `time` seconds into it (null: the rest pose).
// Looping animations blend their last key back into the first, so every loop
// is seamless.
void PoseSkeleton(const SkeletonData& data, const SkeletonAnimationDef* anim, float time, bool loop,
                  std::vector<BoneTransform>& out);
// What a slot shows for a skin while an animation plays.
const std::vector<Shape>* SlotAttachment(const SkeletonData& data, size_t slot, const std::string& skin,
                                         const SkeletonAnimationDef* anim);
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
