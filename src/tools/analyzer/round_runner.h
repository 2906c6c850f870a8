// One headless round of a level under an input script, reduced to what the
// analysis needs: won, lost (and how) or undecided, and when.
#pragma once
#include <string>
#include "tools/analyzer/level_source.h"

namespace pinfall::analyzer {

struct RoundResult {
  std::string outcome;  // "won", "lost", "undecided", or "error"
  std::string reason;   // how it was lost ("hero died: lava", "coin melted", ...), or the error
  double time = 0;      // when it was decided (or ended)
};

// Plays the round in this process (call it in a child: a round leaves state
// behind). `timeLimit` in game seconds.
RoundResult PlayRound(const LevelSource& source, uint64_t seed, const std::string& script, double timeLimit);

// A single line for the pipe, and back.
std::string EncodeRound(const RoundResult& r);
RoundResult DecodeRound(const std::string& text);

}  // namespace pinfall::analyzer
