/*
 * Creates a level in a real engine and walks its object tree to list what a player can swipe or
 * tap. FindControls does the loading and the walk, with PullWord working out the swipe of a pin.
 * EncodeControls and DecodeControls carry the list across a process boundary as text.
 */
#include "tools/analyzer/controls.h"
#include <cmath>
#include <functional>
#include <set>
#include <sstream>
#include "mechanisms/moveable_pad.h"
#include "mechanisms/pin_long.h"
#include "mechanisms/rope.h"
#include "platform/scene/engine.h"
#include "rounds/level_manager.h"

namespace pinfall::analyzer {

namespace {

// The swipe that pulls a pin: along the larger component of its pull
// direction, from "Path/From" to "Path/To".
std::string PullWord(pf::GameObject& pin) {
  pf::GameObject* from = pin.FindPath("Path/From");
  pf::GameObject* to = pin.FindPath("Path/To");
  if (!from || !to) return "";
  double dx = to->position().x - from->position().x;
  double dy = to->position().y - from->position().y;
  // A tie counts as horizontal. A pull of -0.5 across and 0.3 up gives left; y grows upwards.
  if (std::fabs(dx) >= std::fabs(dy)) return dx < 0 ? "left" : "right";
  return dy < 0 ? "down" : "up";
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

std::vector<Control> FindControls(const LevelSource& source, std::string* error) {
  pf::EngineConfig cfg;
  cfg.contentDir = source.contentDir;
  pf::Engine engine(cfg);
  std::vector<Control> out;
  if (!LoadLevelScene(engine, source, error)) return out;
  auto* lm = LevelManager::_instance.get();
  pf::GameObject* root = lm ? lm->currentLevelObj.get() : nullptr;
  if (!root) {
    if (error) *error = source.Label() + ": the game scene created no level";
    return out;
  }
  std::set<std::string> seen;
  std::function<void(pf::GameObject*)> walk = [&](pf::GameObject* o) {
    Control c;
    if (o->GetComponent<PinLong>()) {
      std::string word = PullWord(*o);
      // A pin without both path ends gets no word, keeps its empty name and is left out below.
      if (!word.empty()) c = {o->name(), "pin", "swipe " + Quoted(o->name()) + " " + word, 1};
    } else if (o->GetComponent<Rope>()) {
      c = {o->name(), "rope", "tap " + Quoted(o->name()), 1};
    } else if (o->GetComponent<MoveablePad>() && o->parent() && o->parent()->parent()) {
      // The pad reacts to its root's name; the tap aims at the box.
      const std::string& rootName = o->parent()->parent()->name();
      c = {rootName, "pad", "tap " + Quoted(rootName), 2};
    }
    // Gestures aim by name, so a second object of the same name, whatever its kind, could not be
    // told apart; the first one in the walk is kept.
    if (!c.name.empty() && seen.insert(c.name).second) out.push_back(c);
    for (auto* child : o->children()) walk(child);
  };
  walk(root);
  return out;
}

// Names must hold no tab or line break, since these separate the fields. The number of uses is not
// written.
std::string EncodeControls(const std::vector<Control>& controls) {
  std::string s;
  for (auto& c : controls) s += c.kind + "\t" + c.name + "\t" + c.gesture + "\n";
  return s;
}

std::vector<Control> DecodeControls(const std::string& text) {
  std::vector<Control> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // For a pin named Pin 1, a is 3 and b is 9, so the name is the 5 characters from 4 on. Lines
    // with fewer than two tabs are skipped.
    auto a = line.find('\t'), b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    Control c{line.substr(a + 1, b - a - 1), line.substr(0, a), line.substr(b + 1), 1};
    // Has to agree with the uses FindControls gives each kind.
    if (c.kind == "pad") c.uses = 2;
    out.push_back(c);
  }
  return out;
}

}  // namespace pinfall::analyzer
