#include "characters/round_links.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"

namespace pinfall {

void SwitchOffLayers(pf::GameObject& self, const char* a, const char* b) {
  self.engine().physics().IgnoreLayerCollision(a, b, true);
}

void ReportContentProblem(pf::GameObject& self, const std::string& what) {
  const pf::TemplateNode* src = self.sourceNode().get();
  std::string file = src && !src->file.empty() ? src->file + ": " : "";
  self.engine().log().Write(file + "object \"" + self.PathName() + "\": " + what);
}

}  // namespace pinfall
