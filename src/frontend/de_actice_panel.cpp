/*
 * Switches off the very game object that carries this component.
 */
#include "frontend/de_actice_panel.h"
#include "platform/scene/game_object.h"

namespace pinfall {

void DeActicePanel::Hide() { gameObject().SetActive(false); }

}  // namespace pinfall
