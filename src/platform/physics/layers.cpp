#include "platform/physics/layers.h"
#include <array>
#include "platform/core/check.h"

namespace pf {

static const std::array<std::string, kLayerCount>& Names() {
  static const std::array<std::string, kLayerCount> names = [] {
    std::array<std::string, kLayerCount> n{};
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    n[8] = "Static";
    n[9] = "Drag";
    n[10] = "Rope";
    n[11] = "Hero";
    n[12] = "Goblin";
    n[13] = "Lava";
    n[14] = "Air";
    n[15] = "Props";
    n[16] = "Liquid";
    return n;
  }();
  return names;
}

int NameToLayer(const std::string& name) {
  if (name.empty()) return -1;
  const auto& n = Names();
  for (int i = 0; i < kLayerCount; ++i)
    if (n[i] == name) return i;
  return -1;
}

const std::string& LayerToName(int layer) {
  static const std::string none;
  if (layer < 0 || layer >= kLayerCount) return none;
  return Names()[layer];
}

LayerMask LayerMask::Of(std::initializer_list<const char*> names) {
  LayerMask m;
  for (auto* n : names) {
    int l = NameToLayer(n);
    PF_CHECK(l >= 0, std::string("LayerMask::Of: unknown layer \"") + n + "\"");
    if (l >= 0) m.bits |= 1u << l;
  }
  return m;
}

}  // namespace pf
