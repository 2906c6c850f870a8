// Registers this subsystem's behaviours with the content loader.
#include "platform/content/template.h"
#include "tools/screenshot.h"

namespace pinfall {

void RegisterToolTypes() {
  pf::TypeRegistry::Get().Register<screenshot>("screenshot").Field("TakeAShot", &screenshot::TakeAShot);
}

}  // namespace pinfall
