// Deactivates its panel; the panel's closing animation calls Hide at its end.
#pragma once
#include "platform/scene/component.h"

namespace pinfall {

class DeActicePanel : public pf::Component {
 public:
  void Hide();
};

}  // namespace pinfall
