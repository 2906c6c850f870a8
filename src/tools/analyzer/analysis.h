// The level analyzer: plays a level headless under every order of its moves
// (or a seeded sample of them), at several gaps between moves, and reports
// what a designer needs to know: how much of it wins, how the rest is lost,
// the shortest wins, whether waiting or a single move wins, and how robust
// the level's recorded solution is over seeds and over the player's pace.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "tools/analyzer/controls.h"
#include "tools/analyzer/round_runner.h"
#include "tools/analyzer/sequences.h"

namespace pinfall::analyzer {

struct AnalyzeOptions {
  LevelSource source;
  uint64_t seed = 1;                          // the seed of every sequence run
  std::vector<double> gaps{1.0, 1.5, 2.0, 3.0};  // seconds between moves
  double firstMove = 3.0;   // the opening fade is over at 2.9 s
  double settle = 10;       // seconds a run goes on after its last move
  double waitTime = 20;     // how long the hands-off run lasts, and the least any run lasts
  int exhaustiveControls = 6;  // above this many controls, sample
  int maxExhaustive = 20000;   // ... and above this many sequences too
  int sampleSize = 1000;
  uint64_t sampleSeed = 1;
  // The recorded solution; empty: solutions/Level N.solution next to the
  // level (the shipped one for a level number), when it exists.
  std::string solutionPath;
  bool robustness = true;
  // false: play only the script's seeds and paces (no sequences, no
  // hands-off run), a cheap sweep of the robustness columns alone.
  bool sequences = true;
  // Check the level's wrong move (solutions/Level N.wrong by default)
  // instead of its solution: it should lose every run.
  bool wrongMove = false;
  std::vector<uint64_t> robustSeeds;  // default 1 to 20
  std::vector<double> robustGaps;     // default 1.2 to 3.0 s in steps of 0.1
};

struct SequenceOutcome {
  Sequence moves;
  std::vector<RoundResult> byGap;  // one per gap (a single move: the same run for every gap)
};

struct SolutionCheck {
  std::string path;
  bool wrongMove = false;                  // a wrong move, meant to lose
  std::string problem;                     // why it could not be checked
  size_t moves = 0;
  std::vector<std::pair<uint64_t, RoundResult>> seeds;  // the script as written
  std::vector<std::pair<double, RoundResult>> gaps;     // its moves at an even pace, seed 1
  int seedsWon() const;
  int gapsWon() const;
  int seedsLost() const;
  int gapsLost() const;
};

struct Report {
  std::string label;
  int level = 0;
  std::string error;  // set when the level could not be analysed
  std::vector<Control> controls;
  std::vector<double> gaps;
  bool sampled = false;
  double totalSequences = 0;   // how many sequences there are
  std::vector<SequenceOutcome> sequences;  // the ones played, shortest first
  bool sequencesPlayed = true;  // false: only the script was checked
  RoundResult wait;            // hands off
  std::vector<double> wonShare;  // per gap, over all sequences (estimated when sampled)
  double wonShareAll = 0;        // over every gap
  std::map<std::string, int> losses;  // runs lost, by reason
  int undecided = 0, runs = 0, errors = 0;
  std::string firstError;
  int shortestWin = 0;           // moves in the shortest win; 0: nothing wins
  std::vector<size_t> shortestWins;  // indices into sequences
  std::vector<std::string> singleMoveWins;  // controls that win alone
  bool hasSolution = false;
  SolutionCheck solution;

  std::string SequenceText(const Sequence& s) const;
};

using Progress = std::function<void(size_t done, size_t total)>;

// Analyses several levels at once, spreading every run of all of them over
// `jobs` child processes, each playing its rounds through `host`. The reports come in the order of `levels` and do
// not depend on `jobs` or on which run finishes first.
std::vector<Report> AnalyzeLevels(const std::vector<AnalyzeOptions>& levels, const RoundHost& host, int jobs,
                                  const Progress& progress);

// The move lines of a solution script ("swipe ..."/"tap ..."), with their
// times; false with a reason when it holds other input (raw pointer
// events, keys) that cannot be played at another pace.
bool ReadMoves(const std::string& path, std::vector<std::pair<double, std::string>>& moves, std::string* why);

// A script that plays `gestures` starting at `first`, `gap` seconds apart.
std::string ScriptAt(const std::vector<std::string>& gestures, double first, double gap);

}  // namespace pinfall::analyzer
