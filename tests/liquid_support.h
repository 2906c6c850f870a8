// Readings of a fixture's liquid shared by the liquid tests.
#pragma once
#include <algorithm>
#include <string>
#include <vector>
#include "mechanisms_support.h"
#include "platform/liquid/liquid_drop.h"

namespace mechtest {

// Where the water's top drops lie.
inline float Surface(World& w) {
  std::vector<float> ys;
  for (pf::LiquidDrop* d : pf::LiquidDrops(w.engine())) ys.push_back(d->position().y);
  std::sort(ys.begin(), ys.end());
  return ys.empty() ? -1e9f : ys[ys.size() * 95 / 100];
}

// The fastest drop's speed.
inline float Fastest(World& w) {
  float v = 0;
  for (pf::LiquidDrop* d : pf::LiquidDrops(w.engine())) v = std::max(v, d->velocity().Length());
  return v;
}

// Every object's place and turn, to compare two runs bit for bit.
inline std::vector<float> Poses(World& w) {
  std::vector<float> state;
  w.engine().ForEachObject([&](pf::GameObject& o) {
    pf::Vec3 p = o.position();
    state.insert(state.end(), {p.x, p.y, o.rotation()});
  });
  return state;
}

inline pf::Rigidbody2D* BodyOf(World& w, const std::string& name) { return w.Get<pf::Rigidbody2D>(name); }

}  // namespace mechtest
