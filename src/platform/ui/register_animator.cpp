// Registers the animation player's component types.
#include "platform/content/template.h"
#include "platform/ui/animator.h"

namespace pf {

void RegisterAnimatorTypes() {
  TypeRegistry::Get().Register<Animator>("Animator")
      .Field("clips", &Animator::clips)
      .ReadOnly("currentClip", [](const Animator& a) { return a.currentClip(); })
      .ReadOnly("playing", [](const Animator& a) { return a.playing(); });
}

}  // namespace pf
