// The shop's place on the more-coins panel. There is no shop: it does nothing.
#pragma once
#include "platform/scene/component.h"

namespace pinfall {

class Purchase : public pf::Component {};

}  // namespace pinfall
