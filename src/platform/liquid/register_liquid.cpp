// Registers the liquid package's component types.
#include "platform/content/template.h"
#include "platform/liquid/liquid_drop.h"

namespace pf {

// The count is written by hand beside the list, so a new kind has to change both names and count.
template <> struct EnumNames<LiquidKind> {
  static constexpr const char* const names[] = {"water", "lava"};
  static constexpr int count = 2;
};

// Each string pairs with a member of LiquidDrop, so renaming the C++ member leaves the registered
// name as it was.
void RegisterLiquidTypes() {
  TypeRegistry::Get()
      .Register<LiquidDrop>("LiquidDrop")
      .Field("kind", &LiquidDrop::kind)
      .Field("restSpeed", &LiquidDrop::restSpeed)
      .Field("radius", &LiquidDrop::radius)
      .Field("density", &LiquidDrop::density)
      .Field("viscosity", &LiquidDrop::viscosity)
      .Field("friction", &LiquidDrop::friction)
      .Field("drag", &LiquidDrop::drag)
      .Field("gravityScale", &LiquidDrop::gravityScale);
}

}  // namespace pf
