// The home screen's look; all of its work is done by HomeManager.
#pragma once
#include "platform/scene/component.h"

namespace pinfall {

class HomeUIManager : public pf::Component {};

}  // namespace pinfall
