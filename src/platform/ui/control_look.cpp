#include "platform/ui/control_look.h"
#include "platform/ui/ui.h"

namespace pf {

void ShowAvailable(GameObject* control, bool available, bool pressable) {
  if (!control) return;
  auto* b = control->GetComponent<Button>();
  if (!b) return;
  const float alpha = available ? 1.0f : 0.45f;
  auto* img = control->GetComponent<Image>();
  const bool press = available || pressable;
  // Set only on a change: an animation may be fading the labels.
  if (b->interactable == press && (!img || img->color.a == alpha)) return;
  b->interactable = press;
  if (img) {
    float grey = available ? 1.0f : 0.6f;
    img->color = {grey, grey, grey, alpha};
  }
  for (auto* child : control->children())
    if (auto* t = child->GetComponent<Text>()) t->color.a = alpha;
}

}  // namespace pf
