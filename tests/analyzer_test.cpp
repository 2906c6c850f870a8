// The level analyzer on small fixture levels whose answers are known, its
// sequence counting and sampling, its pool of child processes, and the loss
// reasons it reads from real levels' wrong moves.
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>
#include "app/headless_rounds.h"
#include "tools/analyzer/analysis.h"
#include "tools/analyzer/process_pool.h"
#include "tools/analyzer/report.h"

namespace pa = pinfall::analyzer;

namespace {

std::string Fixture(const std::string& name) { return std::string(PINFALL_FIXTURE_DIR) + "/analyzer/" + name; }

// Base options for a fixture level. Each list holds two values, and the tests below count on that:
// the solution is expected to win 2 seeds and 2 gaps. Change a list and those counts change with
// it.
pa::AnalyzeOptions FixtureOptions(const std::string& file) {
  pa::AnalyzeOptions o;
  o.source.contentDir = PINFALL_CONTENT_DIR;
  o.source.level = 1;
  o.source.levelFile = Fixture(file);
  o.gaps = {1.5, 3.0};
  o.robustSeeds = {1, 7};
  o.robustGaps = {1.2, 3.0};
  return o;
}

// Three pins used at most once each give 3 + 3*2 + 3*2*1 = 15 sequences, and a single one of them
// wins, which fixes the shares, the shortest win and the printed reports below.
TEST(Analyzer, ThreeBlockingPinsHaveOneWinningOrderOfFifteen) {
  auto reports = pa::AnalyzeLevels({FixtureOptions("three_pins.json")}, pinfall::HeadlessRounds(), 4, nullptr);
  ASSERT_EQ(reports.size(), 1u);
  const pa::Report& r = reports[0];
  ASSERT_TRUE(r.error.empty()) << r.error;
  ASSERT_EQ(r.controls.size(), 3u);
  // Controls are not in name order: Pin C has index 0 and Pin B index 1. The winning order is
  // therefore read through SequenceText further down, not guessed from indexes.
  EXPECT_EQ(r.controls[0].gesture, "swipe \"Pin C\" up");
  EXPECT_EQ(r.controls[1].gesture, "swipe \"Pin B\" right");
  EXPECT_FALSE(r.sampled);
  EXPECT_EQ(r.totalSequences, 15);
  EXPECT_EQ(r.sequences.size(), 15u);
  for (double share : r.wonShare) EXPECT_NEAR(share, 1.0 / 15, 1e-9);
  EXPECT_EQ(r.wait.outcome, "undecided");
  EXPECT_TRUE(r.singleMoveWins.empty());
  // Asserted, because the line after next indexes shortestWins[0].
  ASSERT_EQ(r.shortestWin, 3);
  ASSERT_EQ(r.shortestWins.size(), 1u);
  EXPECT_EQ(r.SequenceText(r.sequences[r.shortestWins[0]].moves), "Pin A, Pin B, Pin C");
  // Together with the 1/15 share this says that the other fourteen orders do not lose either; they
  // leave the round open, just as waiting does.
  EXPECT_TRUE(r.losses.empty());
  EXPECT_EQ(r.errors, 0) << r.firstError;
  // The solution next to the fixture, over two seeds and two paces.
  ASSERT_TRUE(r.hasSolution);
  EXPECT_EQ(r.solution.moves, 3u);
  EXPECT_EQ(r.solution.seedsWon(), 2);
  EXPECT_EQ(r.solution.gapsWon(), 2);

  // Every way of printing it says the same.
  std::string text = pa::ReportText(r, true);
  EXPECT_NE(text.find("shortest wins (3 moves): Pin A, Pin B, Pin C"), std::string::npos) << text;
  // The first shortest win, its third move.
  EXPECT_EQ(pa::ReportJson(r)["shortestWins"][0][2], "Pin C");
  // 1/15 is 6.67 %, which the table rounds to 7%.
  EXPECT_NE(pa::ReportTable(reports).find("| 7% | 7% | 7% |"), std::string::npos) << pa::ReportTable(reports);
}

TEST(Analyzer, ALevelThatWaitingWins) {
  pa::AnalyzeOptions o = FixtureOptions("wait_wins.json");
  // Without the robustness runs no solution is looked at, which is what the hasSolution check at
  // the end relies on.
  o.robustness = false;
  auto reports = pa::AnalyzeLevels({o}, pinfall::HeadlessRounds(), 2, nullptr);
  const pa::Report& r = reports[0];
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.wait.outcome, "won");
  EXPECT_LT(r.wait.time, 10);
  EXPECT_EQ(r.singleMoveWins, std::vector<std::string>{"Pin 1"});
  // Waiting already wins here and pulling the pin does not spoil it, so the winning share is
  // exactly 1.
  EXPECT_DOUBLE_EQ(r.wonShareAll, 1.0);
  EXPECT_FALSE(r.hasSolution);
}

// The cheap sweep: only the recorded script's seeds and paces, for the
// solution or for the wrong move, which counts by its losses.
TEST(Analyzer, ScriptOnlyRunsCheckTheSolutionOrTheWrongMove) {
  pa::AnalyzeOptions sol = FixtureOptions("three_pins.json");
  sol.sequences = false;
  // Built by hand instead of from FixtureOptions, because that would set a levelFile. The wrong
  // move belongs to the real level 1, as the check on "Level 1.wrong" below shows.
  pa::AnalyzeOptions wrong;
  wrong.source.contentDir = PINFALL_CONTENT_DIR;
  wrong.source.level = 1;
  wrong.sequences = false;
  wrong.wrongMove = true;
  wrong.robustSeeds = {1, 7};
  wrong.robustGaps = {1.2, 3.0};
  auto reports = pa::AnalyzeLevels({sol, wrong}, pinfall::HeadlessRounds(), 4, nullptr);
  ASSERT_EQ(reports.size(), 2u);
  for (auto& r : reports) {
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.sequences.empty());
    // The runs counter covers the sequence sweep, so it stays 0 although the recorded script was
    // played over two seeds and two gaps.
    EXPECT_EQ(r.runs, 0);
    EXPECT_TRUE(r.wait.outcome.empty());
    ASSERT_TRUE(r.hasSolution);
    EXPECT_EQ(r.solution.seeds.size(), 2u);
    EXPECT_EQ(r.solution.gaps.size(), 2u);
  }
  EXPECT_EQ(reports[0].solution.seedsWon(), 2);
  EXPECT_EQ(reports[0].solution.gapsWon(), 2);
  EXPECT_EQ(pa::ReportText(reports[0], false).find("sequences:"), std::string::npos);

  // Reports come back in the order of the options passed in: the solution first, the wrong move
  // second.
  const pa::Report& w = reports[1];
  EXPECT_FALSE(w.solution.path.empty());
  EXPECT_NE(w.solution.path.find("Level 1.wrong"), std::string::npos) << w.solution.path;
  // For a wrong move the good result is a loss, so the test counts seedsLost and gapsLost where
  // the solution above counts wins.
  EXPECT_EQ(w.solution.seedsLost(), 2);
  EXPECT_EQ(w.solution.gapsLost(), 2);
  const std::string text = pa::ReportText(w, false);
  EXPECT_NE(text.find("wrong move"), std::string::npos) << text;
  EXPECT_NE(text.find("seeds 1-7 lost 2/2"), std::string::npos) << text;
  EXPECT_EQ(text.find("not lost"), std::string::npos) << text;
}

// The same analysis with one job and with six has to give the same JSON text, so the order in
// which children finish must not leak into the report.
TEST(Analyzer, ReportsDoNotDependOnTheNumberOfJobs) {
  pa::AnalyzeOptions o = FixtureOptions("three_pins.json");
  o.robustness = false;
  o.gaps = {1.0};
  auto one = pa::AnalyzeLevels({o}, pinfall::HeadlessRounds(), 1, nullptr);
  auto many = pa::AnalyzeLevels({o}, pinfall::HeadlessRounds(), 6, nullptr);
  EXPECT_EQ(pa::ReportJson(one[0]).dump(), pa::ReportJson(many[0]).dump());
}

TEST(Analyzer, ABrokenLevelIsReportedNotPlayed) {
  pa::AnalyzeOptions o = FixtureOptions("three_pins.json");
  // An existing file with the wrong contents, so the failure comes from reading it as a level and
  // not from a missing path.
  o.source.levelFile = std::string(PINFALL_FIXTURE_DIR) + "/analyzer/solutions/three_pins.solution";  // not JSON
  auto reports = pa::AnalyzeLevels({o}, pinfall::HeadlessRounds(), 1, nullptr);
  EXPECT_FALSE(reports[0].error.empty());
  EXPECT_NE(reports[0].error.find("three_pins.solution"), std::string::npos) << reports[0].error;
}

TEST(AnalyzerSequences, CountsAndEnumeration) {
  // Three pins: 3 + 6 + 6; a pad (tapped up to twice) and a pin: 2 + 3 + 3.
  EXPECT_EQ(pa::CountByLength({1, 1, 1}), (std::vector<double>{1, 3, 6, 6}));
  // CountByLength starts with the empty sequence (the leading 1), while AllSequences leaves it
  // out: 3 + 6 + 6 = 15, not 16.
  EXPECT_EQ(pa::AllSequences({1, 1, 1}).size(), 15u);
  // With the pad as P and the pin as Q, length two allows PP, PQ and QP but not QQ, and length
  // three allows PPQ, PQP and QPP.
  EXPECT_EQ(pa::CountByLength({2, 1}), (std::vector<double>{1, 2, 3, 3}));
  auto padPin = pa::AllSequences({2, 1});
  EXPECT_EQ(padPin.size(), 8u);
  // Going through a set shows that no sequence is listed twice.
  EXPECT_EQ(std::set<pa::Sequence>(padPin.begin(), padPin.end()).size(), 8u);
  // Orders that use all six pins: 6! = 720.
  EXPECT_EQ(pa::CountByLength({1, 1, 1, 1, 1, 1}).back(), 720);
}

TEST(AnalyzerSequences, SampleIsSeededDistinctAndKeepsShortOnesWhole) {
  const std::vector<int> uses{1, 1, 1, 1, 1, 1, 1, 2};  // seven pins and a pad
  auto a = pa::SampleSequences(uses, 300, 5);
  auto b = pa::SampleSequences(uses, 300, 5);
  auto c = pa::SampleSequences(uses, 300, 6);
  // Vectors are compared element by element, so the same seed must give the same sequences in the
  // same order.
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  std::set<pa::Sequence> distinct(a.begin(), a.end());
  EXPECT_EQ(distinct.size(), a.size());
  // The requested size is a target, and the sample may miss it by up to 10.
  EXPECT_NEAR(double(a.size()), 300, 10);
  int singles = 0;
  for (auto& s : a) {
    singles += s.size() == 1;
    std::vector<int> used(uses.size(), 0);
    // No control may appear more often than its limit in uses: once for a pin, twice for the pad.
    for (int i : s) EXPECT_LE(++used[size_t(i)], uses[size_t(i)]);
  }
  // One single-move sequence for each of the eight controls, so none of the shortest ones was
  // dropped by sampling.
  EXPECT_EQ(singles, 8);
}

TEST(AnalyzerPool, ResultsComeBackByIndexAndCrashesAreNamed) {
  pa::PoolOptions o;
  o.jobs = 3;
  size_t reported = 0;
  o.progress = [&](size_t done, size_t total) { reported = done; EXPECT_EQ(total, 6u); };
  auto out = pa::RunInChildren(6, [](size_t i) {
    // Kills the child that runs task 4. The parent must survive it and still deliver the other
    // five results.
    if (i == 4) std::abort();
    return std::string(i, 'x');
  }, o);
  ASSERT_EQ(out.size(), 6u);
  // The crashed task counts as done too, or progress would stop at 5.
  EXPECT_EQ(reported, 6u);
  // Each task returns a string as long as its index, so a result stored in the wrong place shows
  // up as a wrong length.
  for (size_t i = 0; i < 6; ++i) {
    if (i == 4) EXPECT_EQ(out[i].rfind("!crashed", 0), 0u) << out[i];
    else EXPECT_EQ(out[i], std::string(i, 'x'));
  }
}

// The reasons a round is lost, read from the wrong moves of real levels.
TEST(AnalyzerReasons, WrongMovesOfShippedLevels) {
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "coin melted"}, {3, "hero died: lava"}, {4, "hero died: goblin"},
      {5, "princess died"}, {8, "goblin reached the princess"}};
  // Each level is played in its own child process. Only a string comes back, hence EncodeRound in
  // the child and DecodeRound in the parent.
  auto out = pa::RunInChildren(cases.size(), [&](size_t i) {
    pa::LevelSource src;
    src.contentDir = PINFALL_CONTENT_DIR;
    src.level = cases[i].first;
    std::string script = std::string(PINFALL_CONTENT_DIR) + "/levels/solutions/Level " + std::to_string(src.level) + ".wrong";
    std::vector<std::pair<double, std::string>> moves;
    std::string why;
    // A leading "!" marks a failure, as in the pool's own "!crashed", so an unreadable script does
    // not pass for a played round.
    if (!pa::ReadMoves(script, moves, &why)) return "!" + why;
    std::string text;
    // Puts the parsed moves back into script form, one "at <time> <gesture>" line for each move.
    for (auto& m : moves) text += "at " + std::to_string(m.first) + " " + m.second + "\n";
    return pa::EncodeRound(pinfall::HeadlessRounds().play(src, 1, text, 20));
  }, {});
  for (size_t i = 0; i < cases.size(); ++i) {
    pa::RoundResult r = pa::DecodeRound(out[i]);
    EXPECT_EQ(r.outcome, "lost") << "level " << cases[i].first << ": " << r.reason;
    EXPECT_EQ(r.reason, cases[i].second) << "level " << cases[i].first;
  }
}

}  // namespace
