/*
 * Keeps one table, shared by the whole process, that maps layer numbers to names. Registration
 * fills a slot once and both lookups read it. LayerMask::Of turns names into bits through the same
 * table, so names must be registered before masks are built from them.
 */
#include "platform/physics/layers.h"
#include <array>
#include "platform/core/check.h"

namespace pf {

static std::array<std::string, kLayerCount>& Names() {
  static std::array<std::string, kLayerCount> names = [] {
    std::array<std::string, kLayerCount> n{};
    n[0] = "Default";
    return n;
  }();
  return names;
}

void RegisterLayer(int layer, const std::string& name) {
  auto& n = Names();
  bool inRange = layer >= 1 && layer < kLayerCount;
  PF_CHECK(inRange, "RegisterLayer: layer " + std::to_string(layer) + " is not 1 to 31");
  PF_CHECK(!name.empty(), "RegisterLayer: layer " + std::to_string(layer) + " needs a name");
  if (!inRange || name.empty()) return;
  // Comes before the clash tests below, which would otherwise refuse a repeated registration.
  if (n[size_t(layer)] == name) return;
  int other = NameToLayer(name);
  PF_CHECK(other < 0, "RegisterLayer: \"" + name + "\" already names layer " + std::to_string(other));
  PF_CHECK(n[size_t(layer)].empty(),
           "RegisterLayer: layer " + std::to_string(layer) + " is already \"" + n[size_t(layer)] + "\"");
  if (other >= 0 || !n[size_t(layer)].empty()) return;
  n[size_t(layer)] = name;
}

int NameToLayer(const std::string& name) {
  // Unused slots hold empty names, so an empty name would match the first of them.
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
    // Layers 0 and 3 give 1 | 8 = 9.
    if (l >= 0) m.bits |= 1u << l;
  }
  return m;
}

}  // namespace pf
