/*
 * Plays many rounds of each level in child processes and condenses them into one report per level.
 * AnalyzeLevels uses the process pool twice: the first pass finds the controls of each level, then
 * the parent builds one flat job list for all levels, the second pass plays it, and the parent
 * sums up the results. Job holds what a child needs for its round; Plan keeps the indices that
 * lead from a report's sequences, seeds and gaps back to the results. Children answer only in
 * strings, so controls and rounds are encoded there and decoded in the parent.
 */
#include "tools/analyzer/analysis.h"
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include "platform/core/stop_signal.h"
#include "game/game.h"
#include "tools/analyzer/process_pool.h"

namespace fs = std::filesystem;

namespace pinfall::analyzer {

int SolutionCheck::seedsWon() const {
  int n = 0;
  for (auto& s : seeds) n += s.second.outcome == "won";
  return n;
}

int SolutionCheck::gapsWon() const {
  int n = 0;
  for (auto& g : gaps) n += g.second.outcome == "won";
  return n;
}

// Won and lost need not add up to the number of seeds: undecided and failed runs count in neither.
int SolutionCheck::seedsLost() const {
  int n = 0;
  for (auto& s : seeds) n += s.second.outcome == "lost";
  return n;
}

int SolutionCheck::gapsLost() const {
  int n = 0;
  for (auto& g : gaps) n += g.second.outcome == "lost";
  return n;
}

std::string Report::SequenceText(const Sequence& s) const {
  std::string out;
  for (int i : s) out += (out.empty() ? "" : ", ") + controls[size_t(i)].name;
  return out;
}

namespace {

std::string Trim(const std::string& s) {
  // The \r in the set makes files with CRLF line ends read the same. A blank string has no first
  // character to find and returns empty before b is used.
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::string Fixed(double v, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

// One round to play: which level, and with what.
struct Job {
  size_t report = 0;
  uint64_t seed = 1;
  std::string script;
  double limit = 20;
};

// Where each run's result goes once it is back.
struct Plan {
  // Means something only when sequences were played; 0 is also a valid job index, so check
  // sequencesPlayed first.
  size_t waitJob = 0;
  std::vector<std::vector<size_t>> sequenceJobs;  // [sequence][gap]
  std::vector<size_t> seedJobs, gapJobs;
};

// Takes the last entry, not the largest time, so it relies on the order ReadMoves leaves behind.
double LastTime(const std::vector<std::pair<double, std::string>>& moves) {
  return moves.empty() ? 0 : moves.back().first;
}

std::string DefaultSolution(const AnalyzeOptions& o) {
  const std::string ext = o.wrongMove ? ".wrong" : ".solution";
  if (o.source.levelFile.empty())
    return o.source.contentDir + "/levels/solutions/Level " + std::to_string(o.source.level) + ext;
  // A level file dir/A.json leads to dir/solutions/A.solution, or to A.wrong there for a wrong
  // move.
  fs::path f(o.source.levelFile);
  return (f.parent_path() / "solutions" / (f.stem().string() + ext)).string();
}

}  // namespace

bool ReadMoves(const std::string& path, std::vector<std::pair<double, std::string>>& moves, std::string* why) {
  std::ifstream in(path);
  if (!in) {
    if (why) *why = path + ": cannot be read";
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    std::string t = Trim(line.substr(0, line.find('#')));
    if (t.empty()) continue;
    std::istringstream ls(t);
    std::string at, time, verb;
    ls >> at >> time >> verb;
    // Tested before the time, so that other kinds of input are reported as impossible to re-time
    // and not as a bad time.
    if (verb != "swipe" && verb != "tap") {
      if (why) *why = path + ": \"" + t + "\" is not a swipe or a tap, so the moves cannot be re-timed";
      return false;
    }
    char* end = nullptr;
    const double at_time = std::strtod(time.c_str(), &end);
    // The whole word has to be a number: 3.5s leaves end on the s and is refused, and so are inf
    // and nan.
    if (at != "at" || time.empty() || *end != '\0' || !std::isfinite(at_time)) {
      if (why) *why = path + ": \"" + t + "\" does not start with \"at\" and a time";
      return false;
    }
    std::string rest;
    std::getline(ls, rest);
    moves.push_back({at_time, verb + " " + Trim(rest)});
  }
  // Stable, so moves written with the same time keep their order in the file.
  std::stable_sort(moves.begin(), moves.end(), [](auto& a, auto& b) { return a.first < b.first; });
  return true;
}

// Spaces the moves evenly and ignores any times they had: three gestures with first 3.5 and gap
// 1.2 start at 3.500, 4.700 and 5.900.
std::string ScriptAt(const std::vector<std::string>& gestures, double first, double gap) {
  std::string s;
  for (size_t i = 0; i < gestures.size(); ++i) s += "at " + Fixed(first + double(i) * gap, 3) + " " + gestures[i] + "\n";
  return s;
}

std::vector<Report> AnalyzeLevels(const std::vector<AnalyzeOptions>& levels, const RoundHost& host, int jobs,
                                  const Progress& progress) {
  // Done in the parent before the first fork, so that the children inherit whatever it sets up.
  RegisterAllTypes();
  std::vector<Report> reports(levels.size());
  PoolOptions pool;
  pool.jobs = jobs;

  // The controls of each level, each found in a child of its own.
  std::vector<std::string> found = RunInChildren(
      levels.size(),
      [&](size_t i) {
        std::string err;
        auto controls = FindControls(levels[i].source, &err);
        std::string out(err.empty() ? "C" : "E");
        out += err.empty() ? EncodeControls(controls) : err;
        return out;
      },
      pool);
  if (pf::StopSignal() != 0) return reports;

  std::vector<Job> work;
  std::vector<Plan> plans(levels.size());
  for (size_t r = 0; r < levels.size(); ++r) {
    const AnalyzeOptions& o = levels[r];
    Report& rep = reports[r];
    rep.label = o.source.Label();
    rep.level = o.source.level;
    rep.gaps = o.gaps;
    const std::string& f = found[r];
    // The first character tells the answers apart: C for controls, E for a load error, ! for a
    // failure in the pool. A level without controls still sends C, which differs from a child that
    // sent nothing.
    if (f.empty() || f[0] != 'C') {
      rep.error = f.empty() ? "no answer" : f.substr(1);
      continue;
    }
    rep.controls = DecodeControls(f.substr(1));
    std::vector<int> uses;
    for (auto& c : rep.controls) uses.push_back(c.uses);
    std::vector<double> counts = CountByLength(uses);
    // Entry 0 stands for length 0 and is left out, as playing no move is covered by the hands-off
    // run.
    rep.totalSequences = std::accumulate(counts.begin() + 1, counts.end(), 0.0);
    rep.sampled = int(rep.controls.size()) > o.exhaustiveControls || rep.totalSequences > o.maxExhaustive;
    rep.sequencesPlayed = o.sequences;
    std::vector<Sequence> seqs;
    if (o.sequences) seqs = rep.sampled ? SampleSequences(uses, o.sampleSize, o.sampleSeed) : AllSequences(uses);
    Plan& plan = plans[r];

    // Returns an index and not a reference, because work keeps growing and may move its elements.
    auto add = [&](uint64_t seed, std::string script, double limit) {
      work.push_back({r, seed, std::move(script), limit});
      return work.size() - 1;
    };
    if (o.sequences) plan.waitJob = add(o.seed, "", o.waitTime);
    for (auto& s : seqs) {
      std::vector<std::string> gestures;
      for (int i : s) gestures.push_back(rep.controls[size_t(i)].gesture);
      std::vector<size_t> byGap;
      for (size_t g = 0; g < o.gaps.size(); ++g) {
        // One move plays the same at every gap.
        if (s.size() == 1 && g > 0) {
          // The job index is repeated, so the run is played once while byGap still has one entry
          // per gap.
          byGap.push_back(byGap.front());
          continue;
        }
        double last = o.firstMove + double(s.size() - 1) * o.gaps[g];
        // The limit leaves settle seconds after the last move but never drops below waitTime. With
        // the defaults, 3 moves 3 s apart end at 9 s and need 19, so 20 holds; a fourth move ends
        // at 12 s and raises the limit to 22.
        byGap.push_back(add(o.seed, ScriptAt(gestures, o.firstMove, o.gaps[g]), std::max(o.waitTime, last + o.settle)));
      }
      rep.sequences.push_back({s, {}});
      plan.sequenceJobs.push_back(byGap);
    }

    if (!o.robustness) continue;
    std::string path = o.solutionPath.empty() ? DefaultSolution(o) : o.solutionPath;
    // Only a missing default script is passed over silently. A path the caller named goes on to
    // checkScript, so that its failure shows up in the report.
    if (o.solutionPath.empty() && !fs::is_regular_file(path)) continue;
    rep.hasSolution = true;
    rep.solution.path = path;
    rep.solution.wrongMove = o.wrongMove;
    std::string loadErr;
    if (!host.checkScript(path, &loadErr)) {
      rep.solution.problem = loadErr;
      continue;
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::pair<double, std::string>> moves;
    std::string why;
    const bool retimable = ReadMoves(path, moves, &why);
    rep.solution.moves = moves.size();
    std::vector<uint64_t> seeds = o.robustSeeds;
    if (seeds.empty())
      for (uint64_t s = 1; s <= 20; ++s) seeds.push_back(s);
    // Counting in whole tenths keeps rounding errors from adding up over the 19 steps and makes
    // sure 3.0 is included.
    std::vector<double> gaps = o.robustGaps;
    if (gaps.empty())
      for (int k = 12; k <= 30; ++k) gaps.push_back(k / 10.0);
    for (uint64_t s : seeds) {
      rep.solution.seeds.push_back({s, {}});
      plan.seedJobs.push_back(add(s, text.str(), std::max(o.waitTime, LastTime(moves) + o.settle)));
    }
    // The seed runs above use the script text as written, so they stay valid; only the evenly
    // paced runs need the parsed moves.
    if (!retimable) {
      rep.solution.problem = why;
      continue;
    }
    std::vector<std::string> gestures;
    for (auto& m : moves) gestures.push_back(m.second);
    const double first = moves.empty() ? o.firstMove : moves.front().first;
    for (double g : gaps) {
      rep.solution.gaps.push_back({g, {}});
      double last = first + double(moves.size() ? moves.size() - 1 : 0) * g;
      plan.gapJobs.push_back(add(o.seed, ScriptAt(gestures, first, g), std::max(o.waitTime, last + o.settle)));
    }
  }

  // Set only now, so progress counts rounds and not the search for controls.
  pool.progress = progress;
  std::vector<std::string> raw = RunInChildren(
      work.size(),
      [&](size_t i) {
        const Job& j = work[i];
        return EncodeRound(host.play(levels[j.report].source, j.seed, j.script, j.limit));
      },
      pool);
  std::vector<RoundResult> results;
  results.reserve(raw.size());
  for (auto& s : raw) results.push_back(DecodeRound(s));

  for (size_t r = 0; r < levels.size(); ++r) {
    Report& rep = reports[r];
    // Such a level queued no jobs, and the zero in its plan would point at another level's result.
    if (!rep.error.empty()) continue;
    const Plan& plan = plans[r];
    auto count = [&](const RoundResult& x) {
      // Counts once per sequence and gap, so a single move at four gaps adds 4 to runs though it
      // was played once. The hands-off and solution runs are not counted.
      ++rep.runs;
      if (x.outcome == "lost") ++rep.losses[x.reason];
      else if (x.outcome == "undecided") ++rep.undecided;
      else if (x.outcome == "error") {
        ++rep.errors;
        if (rep.firstError.empty()) rep.firstError = x.reason;
      }
    };
    if (rep.sequencesPlayed) rep.wait = results[plan.waitJob];
    if (rep.wait.outcome == "error") {
      rep.error = rep.wait.reason;
      continue;
    }
    for (size_t s = 0; s < rep.sequences.size(); ++s) {
      for (size_t g = 0; g < plan.sequenceJobs[s].size(); ++g) {
        const RoundResult& x = results[plan.sequenceJobs[s][g]];
        rep.sequences[s].byGap.push_back(x);
        count(x);
      }
    }
    // Share won at each gap, length by length weighted by how many
    // sequences of that length there are (exact when nothing was sampled).
    std::vector<int> uses;
    for (auto& c : rep.controls) uses.push_back(c.uses);
    const std::vector<double> counts = CountByLength(uses);
    rep.wonShare.assign(rep.gaps.size(), 0.0);
    for (size_t g = 0; g < rep.gaps.size(); ++g) {
      std::map<size_t, std::pair<int, int>> byLength;  // length -> won, played
      for (auto& s : rep.sequences) {
        auto& e = byLength[s.moves.size()];
        e.first += s.byGap[g].outcome == "won";
        e.second += 1;
      }
      double won = 0, weight = 0;
      for (auto& [len, e] : byLength) {
        // Scales the share won in the sample of one length up to all sequences of that length.
        // With 3 sequences of length 1, 1 of 3 won, and 6 of length 2, 1 of 2 played won, this
        // gives 1 + 3 = 4 out of 9, or 0.44. Multiplying by the double first avoids an integer
        // division.
        won += counts[len] * e.first / e.second;
        weight += counts[len];
      }
      rep.wonShare[g] = weight > 0 ? won / weight : 0;
    }
    rep.wonShareAll = rep.gaps.empty() ? 0 : std::accumulate(rep.wonShare.begin(), rep.wonShare.end(), 0.0) / double(rep.gaps.size());

    for (size_t s = 0; s < rep.sequences.size(); ++s) {
      const auto& seq = rep.sequences[s];
      bool wins = std::any_of(seq.byGap.begin(), seq.byGap.end(), [](auto& x) { return x.outcome == "won"; });
      if (!wins) continue;
      int len = int(seq.moves.size());
      // A shorter win discards the list gathered so far, so the result does not depend on the
      // order of the sequences. 0 means no win yet.
      if (rep.shortestWin == 0 || len < rep.shortestWin) {
        rep.shortestWin = len;
        rep.shortestWins.clear();
      }
      if (len == rep.shortestWin) rep.shortestWins.push_back(s);
      if (len == 1) rep.singleMoveWins.push_back(rep.controls[size_t(seq.moves[0])].name);
    }

    // Entry k of seedJobs was queued together with entry k of solution.seeds, and the gaps below
    // pair up in the same way.
    for (size_t k = 0; k < plan.seedJobs.size(); ++k) rep.solution.seeds[k].second = results[plan.seedJobs[k]];
    for (size_t k = 0; k < plan.gapJobs.size(); ++k) rep.solution.gaps[k].second = results[plan.gapJobs[k]];
  }
  return reports;
}

}  // namespace pinfall::analyzer
