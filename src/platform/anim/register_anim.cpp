// Registers this folder's component types.
#include "platform/anim/skeleton_animation.h"

namespace pf {

// The Field entries bind names to public members of SkeletonAnimation, while the ReadOnly entries
// call getters. The getters for animation, loop and complete are fixed to track 0, so what plays
// on tracks 1 to 15 does not show in them; the skin belongs to the whole component.
void RegisterAnimationTypes() {
  TypeRegistry::Get()
      .Register<SkeletonAnimation>("SkeletonAnimation")
      .Field("skeletonData", &SkeletonAnimation::skeletonData)
      .Field("animations", &SkeletonAnimation::animations)
      .Field("skins", &SkeletonAnimation::skins)
      .Field("initialSkin", &SkeletonAnimation::initialSkin)
      .Field("startingAnimation", &SkeletonAnimation::startingAnimation)
      .Field("flipX", &SkeletonAnimation::flipX)
      .Field("timeScale", &SkeletonAnimation::timeScale)
      .ReadOnly("animation", [](const SkeletonAnimation& s) { return s.currentAnimation(0); })
      .ReadOnly("loop", [](const SkeletonAnimation& s) { return s.currentLoop(0); })
      .ReadOnly("complete", [](const SkeletonAnimation& s) { return s.isComplete(0); })
      .ReadOnly("skin", [](const SkeletonAnimation& s) { return s.skin(); });
}

}  // namespace pf
