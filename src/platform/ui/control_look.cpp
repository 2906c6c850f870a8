#include "platform/ui/control_look.h"
#include "platform/ui/ui.h"

namespace pf {

void ShowAvailable(GameObject* control, bool available) {
  if (!control) return;
  auto* b = control->GetComponent<Button>();
  if (!b || b->interactable == available) return;
  b->interactable = available;
  const float alpha = available ? 1.0f : 0.45f;
  if (auto* img = control->GetComponent<Image>()) {
    float grey = available ? 1.0f : 0.6f;
    img->color = {grey, grey, grey, alpha};
  }
  for (auto* child : control->children())
    if (auto* t = child->GetComponent<Text>()) t->color.a = alpha;
}

}  // namespace pf
