// Named physics layers. The names and numbers are fixed for the whole game.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

namespace pf {

constexpr int kLayerCount = 32;

// -1 when the name is unknown.
int NameToLayer(const std::string& name);
const std::string& LayerToName(int layer);

struct LayerMask {
  uint32_t bits = 0;
  static LayerMask All() { return {0xFFFFFFFFu}; }
  static LayerMask Of(std::initializer_list<const char*> names);
  bool Has(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
};

}  // namespace pf
