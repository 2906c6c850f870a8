// One round of a level under an input script, reduced to what the analysis
// needs: won, lost (and how) or undecided, and when. The analysis does not
// play rounds itself: the app hands it a RoundHost that does (the app is the
// one place that picks a backend).
#pragma once
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>
#include "tools/analyzer/level_source.h"

namespace pinfall::analyzer {

struct RoundResult {
  std::string outcome;  // "won", "lost", "undecided", or "error"
  std::string reason;   // how it was lost ("hero died: lava", "coin melted", ...), or the error
  double time = 0;      // when it was decided (or ended)
};

struct RoundHost {
  // Plays the round in this process (called in a child: a round leaves state
  // behind). `timeLimit` in game seconds.
  std::function<RoundResult(const LevelSource& source, uint64_t seed, const std::string& script, double timeLimit)> play;
  // Whether an input script file can be played at all; why not if it cannot.
  std::function<bool(const std::string& path, std::string* why)> checkScript;
};

// The tags whose objects the round's final snapshot must hold for
// ReadRound to tell a saw or a cloud death from another.
const std::vector<std::string>& RoundSnapshotTags();

// Reads the result from a round's trace (one JSON event a line) and what the
// run itself reported: its error, when it ended and its outcome.
RoundResult ReadRound(std::istream& trace, const std::string& error, double endTime, const std::string& outcome);

// A single line for the pipe, and back.
std::string EncodeRound(const RoundResult& r);
RoundResult DecodeRound(const std::string& text);

}  // namespace pinfall::analyzer
