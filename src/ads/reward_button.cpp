/*
 * Switches a button between usable and unavailable, changing its action flag, its picture's grey
 * level and the opacity of its direct text children together.
 */
#include "ads/reward_button.h"
#include "platform/ui/ui.h"

namespace pinfall {

void ShowRewardButton(pf::GameObject* button, bool available) {
  if (!button) return;
  auto* b = button->GetComponent<pf::Button>();
  // The look follows a change of the flag: a button already at `available` keeps its present
  // colours, which makes repeated calls cheap.
  if (!b || b->interactable == available) return;
  b->interactable = available;
  const float alpha = available ? 1.0f : 0.45f;
  if (auto* img = button->GetComponent<pf::Image>()) {
    float grey = available ? 1.0f : 0.6f;
    img->color = {grey, grey, grey, alpha};
  }
  for (auto* child : button->children())
    if (auto* t = child->GetComponent<pf::Text>()) t->color.a = alpha;
}

}  // namespace pinfall
