// The moves of a level: its pins, pads and ropes, found by name in the level
// as the game creates it, each with the gesture that plays it.
#pragma once
#include <string>
#include <vector>
#include "tools/analyzer/level_source.h"

namespace pinfall::analyzer {

struct Control {
  std::string name;     // the name the input aims at
  std::string kind;     // "pin", "pad" or "rope"
  std::string gesture;  // the script line after the time: swipe "Pin 1" up
  int uses = 1;         // a pad may be tapped twice (there and back)
};

// Loads the level in the game scene and lists its controls in the level's
// creation order. Call it in a child process: it creates a whole round.
std::vector<Control> FindControls(const LevelSource& source, std::string* error);

// One line per control, "kind<TAB>name<TAB>gesture", and back.
std::string EncodeControls(const std::vector<Control>& controls);
std::vector<Control> DecodeControls(const std::string& text);

}  // namespace pinfall::analyzer
