/*
 * Turns finished reports into three forms: indented text for one level, JSON for one level, and a
 * Markdown table with a row per level. The small helpers at the top format shares, outcomes,
 * losses and shortest wins, and the text and the table share them so that both word a result
 * alike. Nothing is played or changed here; each form checks the error of a report first, because
 * a report with an error may have its result fields only partly filled.
 */
#include "tools/analyzer/report.h"
#include <algorithm>
#include <cstdio>
#include <sstream>

namespace pinfall::analyzer {

namespace {

// Rounds to whole percent, so 0.996 reads as 100% and 0.004 as 0%; neither figure proves that all
// or none won.
std::string Pct(double share) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.0f%%", share * 100);
  return buf;
}

std::string Num(double v, int digits = 1) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

std::string Outcome(const RoundResult& x) {
  if (x.outcome == "lost" || x.outcome == "error") return x.outcome + " (" + x.reason + ")";
  return x.outcome;
}

// One character per run, so the letters of a sequence line up under the gaps. Whatever is not won,
// lost or undecided counts as an error.
std::string Short(const RoundResult& x) {
  if (x.outcome == "won") return "W";
  if (x.outcome == "lost") return "L";
  if (x.outcome == "undecided") return "-";
  return "E";
}

std::string Losses(const Report& r, size_t top) {
  std::vector<std::pair<int, std::string>> v;
  int total = 0;
  for (auto& [reason, n] : r.losses) {
    // The negated count makes a plain ascending sort put the most frequent reason first, with ties
    // in alphabetical order. Losses of 1 for A and 3 for B read B 75%, A 25%.
    v.push_back({-n, reason});
    total += n;
  }
  // The shares are taken of all losses, not just of the reasons listed, so a list cut off at top
  // can add up to less than 100%.
  std::sort(v.begin(), v.end());
  std::string out;
  for (size_t i = 0; i < v.size() && i < top; ++i)
    out += (out.empty() ? "" : ", ") + v[i].second + " " + Pct(double(-v[i].first) / total);
  return out.empty() ? "none" : out;
}

std::string SequencesCount(const Report& r) {
  std::string n = Num(r.totalSequences, 0);
  if (r.sampled) return std::to_string(r.sequences.size()) + " of " + n;
  return n;
}

// Lists at most the given number of wins and sums up the rest as a count. Relies on byGap having
// one entry per gap of the report, in the same order.
std::string ShortestList(const Report& r, size_t most) {
  if (r.shortestWin == 0) return "none";
  std::string out;
  for (size_t k = 0; k < r.shortestWins.size() && k < most; ++k) {
    const auto& s = r.sequences[r.shortestWins[k]];
    std::string gaps;
    bool all = true;
    for (size_t g = 0; g < r.gaps.size(); ++g) {
      if (s.byGap[g].outcome != "won") {
        all = false;
        continue;
      }
      if (!gaps.empty()) gaps += "/";
      gaps += Num(r.gaps[g]);
    }
    if (!out.empty()) out += "; ";
    out += r.SequenceText(s.moves);
    // The gaps are named only when some of them did not win: a win at 1.0 and 2.0 but not at 1.5
    // or 3.0 gets (at 1.0/2.0 s).
    if (!all) out += " (at " + gaps + " s)";
  }
  if (r.shortestWins.size() > most) out += "; +" + std::to_string(r.shortestWins.size() - most) + " more";
  return out;
}

// The runs that missed: not won for a solution, not lost for a wrong move.
std::string Failures(const std::vector<std::pair<double, RoundResult>>& v, bool seeds, bool wrong) {
  std::string out;
  for (auto& [key, x] : v) {
    // Undecided and failed runs are listed in both cases, since they neither won nor lost.
    if (x.outcome == (wrong ? "lost" : "won")) continue;
    out += (out.empty() ? "" : ", ") + (seeds ? "seed " + Num(key, 0) : Num(key) + " s") + " " + Outcome(x);
  }
  return out;
}

// Lets Failures serve seeds and gaps alike. A double holds whole numbers exactly up to 2^53, and
// larger seeds may print rounded.
std::vector<std::pair<double, RoundResult>> AsDoubles(const std::vector<std::pair<uint64_t, RoundResult>>& v) {
  std::vector<std::pair<double, RoundResult>> out;
  for (auto& [k, x] : v) out.push_back({double(k), x});
  return out;
}

// Separates a level with no script from one whose script gave no runs of this kind. A script that
// cannot be re-timed has a seed count but n/a for the gaps.
std::string SolutionCell(const Report& r, bool seeds) {
  if (!r.hasSolution) return "no script";
  const bool wrong = r.solution.wrongMove;
  if (seeds) {
    if (r.solution.seeds.empty()) return "n/a";
    return std::to_string(wrong ? r.solution.seedsLost() : r.solution.seedsWon()) + "/" +
           std::to_string(r.solution.seeds.size());
  }
  if (r.solution.gaps.empty()) return "n/a";
  return std::to_string(wrong ? r.solution.gapsLost() : r.solution.gapsWon()) + "/" +
         std::to_string(r.solution.gaps.size());
}

}  // namespace

std::string ReportText(const Report& r, bool everySequence) {
  std::ostringstream o;
  // Has to come first: when the hands-off run fails, wonShare is still empty, and the loop over
  // the gaps below would read past its end.
  if (!r.error.empty()) {
    o << r.label << ": cannot analyse: " << r.error << "\n";
    return o.str();
  }
  o << r.label << ": " << r.controls.size() << " controls";
  std::string names;
  for (auto& c : r.controls) names += (names.empty() ? "" : ", ") + c.name + " (" + c.kind + ")";
  o << (names.empty() ? "" : ": " + names) << "\n";
  if (r.sequencesPlayed) {
    // The runs are counted per sequence and gap, so 10 sequences at 4 gaps show as 40 runs.
    o << "  sequences: " << (r.sampled ? std::to_string(r.sequences.size()) + " sampled of " + Num(r.totalSequences, 0)
                                       : Num(r.totalSequences, 0) + ", every one")
      << ", " << r.runs << " runs\n";
    o << "  won:";
    for (size_t g = 0; g < r.gaps.size(); ++g) o << "  " << Num(r.gaps[g]) << " s apart " << Pct(r.wonShare[g]) << ";";
    o << "  all gaps " << Pct(r.wonShareAll) << "\n";
    o << "  lost: " << Losses(r, 8) << "; undecided runs " << r.undecided;
    if (r.errors) o << "; runs that failed " << r.errors << " (" << r.firstError << ")";
    o << "\n";
    o << "  doing nothing for " << Num(r.wait.time) << " s: " << Outcome(r.wait) << "\n";
    o << "  a single move wins: ";
    if (r.singleMoveWins.empty()) o << "none";
    for (size_t i = 0; i < r.singleMoveWins.size(); ++i) o << (i ? ", " : "") << r.singleMoveWins[i];
    o << "\n";
    o << "  shortest wins";
    if (r.shortestWin) o << " (" << r.shortestWin << " moves)";
    o << ": " << ShortestList(r, 8) << "\n";
  }
  if (r.hasSolution) {
    // A wrong move is counted by its losses, and what did not lose is listed.
    const bool wrong = r.solution.wrongMove;
    const char* verb = wrong ? " lost " : " won ";
    o << (wrong ? "  wrong move " : "  solution ") << r.solution.path << " (" << r.solution.moves << " moves):";
    // Shows the first and last entry in list order, which reads as a range for ascending lists
    // such as the default one.
    if (!r.solution.seeds.empty())
      o << " seeds " << r.solution.seeds.front().first << "-" << r.solution.seeds.back().first << verb
        << SolutionCell(r, true);
    // Opens with a semicolon because it continues the seeds; AnalyzeLevels queues the seeds before
    // the gaps, so there are no gaps without seeds.
    if (!r.solution.gaps.empty())
      o << "; moves " << Num(r.solution.gaps.front().first) << "-" << Num(r.solution.gaps.back().first)
        << " s apart" << verb << SolutionCell(r, false);
    o << "\n";
    // Can stand next to a seed count, when the script runs but cannot be re-timed, or alone, when
    // the script was refused.
    if (!r.solution.problem.empty()) o << "    " << r.solution.problem << "\n";
    const char* label = wrong ? "    not lost: " : "    failed: ";
    std::string f = Failures(AsDoubles(r.solution.seeds), true, wrong);
    if (!f.empty()) o << label << f << "\n";
    f = Failures(r.solution.gaps, false, wrong);
    if (!f.empty()) o << label << f << "\n";
  }
  if (everySequence) {
    o << "  every sequence (W won, L lost, - undecided, E error) at";
    for (double g : r.gaps) o << " " << Num(g);
    o << " s:\n";
    for (auto& s : r.sequences) {
      o << "    ";
      for (auto& x : s.byGap) o << Short(x);
      o << "  " << r.SequenceText(s.moves);
      // Names the reason of the first lost run only; later gaps may have been lost for other
      // reasons.
      for (auto& x : s.byGap)
        if (x.outcome == "lost") { o << "  [" << x.reason << "]"; break; }
      o << "\n";
    }
  }
  return o.str();
}

// A failed level yields an object with just level and error, so readers have to test for error
// before other keys. A check of the script alone is not marked as such: it shows played as 0 and
// an empty list of sequences.
pf::Json ReportJson(const Report& r) {
  pf::Json j;
  j["level"] = r.label;
  if (!r.error.empty()) {
    j["error"] = r.error;
    return j;
  }
  pf::Json controls = pf::Json::array();
  for (auto& c : r.controls) controls.push_back({{"name", c.name}, {"kind", c.kind}, {"gesture", c.gesture}});
  j["controls"] = controls;
  j["gaps"] = r.gaps;
  j["sampled"] = r.sampled;
  j["totalSequences"] = r.totalSequences;
  j["played"] = r.sequences.size();
  j["runs"] = r.runs;
  j["wonShare"] = r.wonShare;
  j["wonShareAll"] = r.wonShareAll;
  j["losses"] = r.losses;
  j["undecided"] = r.undecided;
  j["errors"] = r.errors;
  j["waiting"] = {{"outcome", r.wait.outcome}, {"reason", r.wait.reason}, {"time", r.wait.time}};
  j["singleMoveWins"] = r.singleMoveWins;
  j["shortestWin"] = r.shortestWin;
  pf::Json shortest = pf::Json::array();
  for (size_t k : r.shortestWins) {
    pf::Json names = pf::Json::array();
    // Writes names in place of indices, so the output can be read without looking up the order of
    // the controls.
    for (int i : r.sequences[k].moves) names.push_back(r.controls[size_t(i)].name);
    shortest.push_back(names);
  }
  j["shortestWins"] = shortest;
  pf::Json seqs = pf::Json::array();
  for (auto& s : r.sequences) {
    pf::Json names = pf::Json::array();
    for (int i : s.moves) names.push_back(r.controls[size_t(i)].name);
    pf::Json outs = pf::Json::array();
    for (auto& x : s.byGap) outs.push_back({{"outcome", x.outcome}, {"reason", x.reason}, {"time", x.time}});
    seqs.push_back({{"moves", names}, {"byGap", outs}});
  }
  j["sequences"] = seqs;
  // The solution key is missing when there was no script, and problem is present only when there
  // is one to tell.
  if (r.hasSolution) {
    pf::Json sol;
    sol["path"] = r.solution.path;
    sol["wrongMove"] = r.solution.wrongMove;
    sol["moves"] = r.solution.moves;
    if (!r.solution.problem.empty()) sol["problem"] = r.solution.problem;
    pf::Json seeds = pf::Json::array(), gaps = pf::Json::array();
    for (auto& [k, x] : r.solution.seeds) seeds.push_back({{"seed", k}, {"outcome", x.outcome}, {"reason", x.reason}, {"time", x.time}});
    for (auto& [k, x] : r.solution.gaps) gaps.push_back({{"gap", k}, {"outcome", x.outcome}, {"reason", x.reason}, {"time", x.time}});
    sol["seeds"] = seeds;
    sol["gaps"] = gaps;
    j["solution"] = sol;
  }
  return j;
}

std::string ReportTable(const std::vector<Report>& reports) {
  std::ostringstream o;
  // The won columns come from the first report, while each row prints as many shares as it has
  // itself. The reports must therefore share one list of gaps for the cells to fall under their
  // headings.
  std::vector<double> gaps = reports.empty() ? std::vector<double>{} : reports.front().gaps;
  o << "| Level | Controls | Sequences |";
  for (double g : gaps) o << " Won " << Num(g) << " s |";
  // The seed and pace ranges in the headings are fixed text that matches the default lists.
  o << " Won, all gaps | Shortest win | Waiting | One move wins | Solution, seeds 1-20 | Solution, 1.2-3.0 s | Lost by |\n";
  o << "|---|---|---|";
  for (size_t g = 0; g < gaps.size(); ++g) o << "---|";
  // Seven cells for the columns after the gaps; adding a column means changing the heading, this
  // line and the row together.
  o << "---|---|---|---|---|---|---|\n";
  for (auto& r : reports) {
    if (!r.error.empty()) {
      o << "| " << r.label << " | cannot analyse: " << r.error << " |\n";
      continue;
    }
    // Shortens Level 12 to 12 in the first column. Labels that do not start with Level, such as
    // most paths, stay whole.
    std::string name = r.level > 0 && r.label.rfind("Level ", 0) == 0 ? std::to_string(r.level) : r.label;
    o << "| " << name << " | " << r.controls.size() << " | " << SequencesCount(r) << " |";
    for (size_t g = 0; g < r.wonShare.size(); ++g) o << " " << Pct(r.wonShare[g]) << " |";
    o << " " << Pct(r.wonShareAll) << " | ";
    // The number of moves comes first, then at most two wins: five winning single moves read like
    // 1: Pin 1; Pin 2; +3 more.
    o << (r.shortestWin ? std::to_string(r.shortestWin) + ": " + ShortestList(r, 2) : "none") << " | ";
    o << r.wait.outcome << " | ";
    std::string singles;
    for (auto& s : r.singleMoveWins) singles += (singles.empty() ? "" : ", ") + s;
    o << (singles.empty() ? "no" : singles) << " | " << SolutionCell(r, true) << " | " << SolutionCell(r, false) << " | "
      << Losses(r, 3) << " |\n";
  }
  return o.str();
}

}  // namespace pinfall::analyzer
