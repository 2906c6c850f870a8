// A rope: a chain of thin segments hung from the assembly's root, holding its
// load by a hinge. It sways when struck and comes to rest; a tap anywhere on
// its drawn length removes the whole assembly, and the load falls.
#pragma once
#include <vector>
#include "platform/content/template.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"

namespace pinfall {

class Rope : public pf::Component {
 public:
  pf::RaycastHit hit;
  // Editable fields.
  pf::ObjRef load;          // what the rope holds (a cradle, or a character); may be empty
  pf::Vec2 loadAnchor{};    // where it is tied, in the load's own space
  int32_t segments = 10;
  float length = 3;         // without a load: it hangs this far straight down
  pf::Template segment;     // one link of the chain; stretched to its share of the length
  float tapWidth = 0.9f;    // a fingertip across the drawn line (7 mm on a phone 9 units wide)
  float lineWidth = 0.09f;

  void Awake() override;
  void Update() override;
  // The drawn line, in world space, from the root to the load.
  std::vector<pf::Vec2> Points() const;
  const std::vector<pf::ObjRef>& links() const { return links_; }

 private:
  void Build();
  void Cut(pf::Vec2 where);
  void Draw();
  std::vector<pf::ObjRef> links_;
  float linkLength_ = 0;
};

}  // namespace pinfall
