/*
 * Turns the `analyze` options into one set of analyzer options per level, has them all simulated
 * in parallel and prints the reports as JSON, a table or text. AddAnalyzeCommand binds the options
 * to a shared state object, the CLI parser fills it, and RunAnalyzeCommand reads it afterwards, so
 * the three have to happen in that order. The exit code is 0 when every report came back without
 * an error, 3 for bad usage or a failed level, and 128 plus the signal number when stopped.
 */
#include "app/analyze_command.h"
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <regex>
#include "app/headless_rounds.h"
#include "platform/core/stop_signal.h"
#include "tools/analyzer/analysis.h"
#include "tools/analyzer/process_pool.h"
#include "tools/analyzer/report.h"

namespace fs = std::filesystem;

namespace pinfall {

// The parser writes into these fields through references taken in AddAnalyzeCommand, so the object
// has to stay alive at one address until parsing is done; hence the shared pointer.
struct AnalyzeCommand {
  CLI::App* cmd = nullptr;
  std::string contentDir;
  int level = 0;
  std::string levelFile;
  bool all = false;
  bool json = false;
  bool every = false;
  bool table = false;
  bool quiet = false;
  bool noSolution = false;
  bool solutionOnly = false;
  bool wrong = false;
  std::string solution;
  std::vector<double> gaps;
  // 0 means not given. The option's own range starts at 0.1, so a user cannot enter it.
  double gap = 0;
  // 0 stands for every core; the option itself accepts 1 and up.
  int jobs = 0;
  analyzer::AnalyzeOptions options;
};

std::shared_ptr<AnalyzeCommand> AddAnalyzeCommand(CLI::App& app, const std::string& contentDir) {
  auto c = std::make_shared<AnalyzeCommand>();
  c->contentDir = contentDir;
  auto& o = c->options;
  c->cmd = app.add_subcommand("analyze", "play a level under every order of its moves and report what wins and loses");
  auto* cmd = c->cmd;
  cmd->add_option("--content", c->contentDir, "content folder")->check(CLI::ExistingDirectory);
  auto* lvl = cmd->add_option("--level", c->level, "analyse level N (with --level-file: play the file as level N)")->check(CLI::Range(1, 999));
  auto* file = cmd->add_option("--level-file", c->levelFile, "analyse a level file from any path")->check(CLI::ExistingFile);
  auto* all = cmd->add_flag("--all", c->all, "analyse every level of the content folder and print the table");
  // A run over the whole folder takes its levels from the file names, so a single level or file
  // beside it would contradict it.
  all->excludes(lvl)->excludes(file);
  cmd->add_flag("--json", c->json, "print JSON instead of text");
  cmd->add_flag("--table", c->table, "print the level's row of the analysis table (as --all does) instead of the report");
  cmd->add_flag("--every", c->every, "also list every sequence played and its outcome at each gap");
  cmd->add_option("--gap", c->gap, "one gap between moves, in seconds, instead of the sweep")->check(CLI::Range(0.1, 30.0));
  cmd->add_option("--gaps", c->gaps, "the gaps of the sweep, in seconds (default 1.0,1.5,2.0,3.0)")->delimiter(',')->check(CLI::Range(0.1, 30.0));
  cmd->add_option("--seed", o.seed, "random seed of every run")->capture_default_str();
  cmd->add_option("--first-move", o.firstMove, "when the first move is played, in seconds")->check(CLI::Range(0.0, 60.0))->capture_default_str();
  cmd->add_option("--settle", o.settle, "seconds each run goes on after its last move")->check(CLI::Range(1.0, 120.0))->capture_default_str();
  cmd->add_option("--sample", o.sampleSize, "sequences sampled when a level has more than 6 controls")->check(CLI::Range(1, 1000000))->capture_default_str();
  cmd->add_option("--sample-seed", o.sampleSeed, "seed of that sample")->capture_default_str();
  cmd->add_option("--solution", c->solution, "the solution script to check (default: solutions/Level N.solution)")->check(CLI::ExistingFile);
  auto* noSol = cmd->add_flag("--no-solution", c->noSolution, "skip the robustness of the recorded solution");
  auto* solOnly = cmd->add_flag("--solution-only", c->solutionOnly,
                                "only replay the solution over seeds 1-20 and paces 1.2-3.0 s (no sequences, no waiting run)");
  auto* wrong = cmd->add_flag("--wrong", c->wrong,
                              "like --solution-only, with the wrong move (solutions/Level N.wrong), which should lose every run");
  // Without the solution there would be nothing left to replay, and the table is built around the
  // sequences that this mode skips.
  solOnly->excludes(noSol)->excludes(c->cmd->get_option("--table"));
  wrong->excludes(noSol)->excludes(c->cmd->get_option("--table"));
  cmd->add_option("-j,--jobs", c->jobs, "simulations at once (default: every core)")->check(CLI::Range(1, 1024));
  cmd->add_flag("-q,--quiet", c->quiet, "no progress line on the terminal");
  return c;
}

namespace {

// The shipped levels: "Level N.json" in the content's levels folder, by number.
std::vector<int> ShippedLevels(const std::string& contentDir) {
  std::vector<int> out;
  // Matches numbers 1 to 999 without leading zeros: "Level 7.json" counts, "Level 07.json" and
  // "Level 7 copy.json" do not.
  static const std::regex name(R"(Level ([1-9][0-9]{0,2})\.json)");
  std::error_code ec;
  // With the error code given, a missing folder yields an empty loop instead of an exception, and
  // the caller reports that there are no levels.
  for (auto& e : fs::directory_iterator(fs::path(contentDir) / "levels", ec)) {
    std::smatch m;
    std::string f = e.path().filename().string();
    if (e.is_regular_file() && std::regex_match(f, m, name)) out.push_back(std::stoi(m[1]));
  }
  // Directory order is unspecified; sorting by number puts level 10 after level 9, which sorting
  // the names would not.
  std::sort(out.begin(), out.end());
  return out;
}

// Takes the level number from a file name: "my/Level 12.json" gives 12, and a name of another form
// gives 1.
int LevelOfFile(const std::string& file) {
  static const std::regex name(R"(Level ([1-9][0-9]{0,2}))");
  std::smatch m;
  std::string stem = fs::path(file).stem().string();
  return std::regex_match(stem, m, name) ? std::stoi(m[1]) : 1;
}

}  // namespace

bool RunAnalyzeCommand(const AnalyzeCommand& c, int& exitCode) {
  if (!c.cmd || !*c.cmd) return false;
  // Failure is assumed from here on, so the early returns below need not set a code; success
  // overwrites it at the end.
  exitCode = 3;
  if (!c.all && c.level == 0 && c.levelFile.empty()) {
    std::cerr << "pinfall analyze: give --level N, --level-file FILE or --all\n";
    return true;
  }
  analyzer::AnalyzeOptions base = c.options;
  base.source.contentDir = c.contentDir;
  // A single --gap wins over --gaps; with neither, the analyzer's default sweep stays in place.
  if (c.gap > 0) base.gaps = {c.gap};
  else if (!c.gaps.empty()) base.gaps = c.gaps;
  base.robustness = !c.noSolution;
  base.solutionPath = c.solution;
  base.sequences = !c.solutionOnly && !c.wrong;
  base.wrongMove = c.wrong;

  std::vector<analyzer::AnalyzeOptions> levels;
  if (c.all) {
    for (int n : ShippedLevels(c.contentDir)) {
      analyzer::AnalyzeOptions o = base;
      o.source.level = n;
      // One script cannot fit every level, so a --solution path is dropped here and each level
      // goes back to its default script.
      o.solutionPath.clear();
      levels.push_back(o);
    }
    if (levels.empty()) {
      std::cerr << "pinfall analyze: no levels in " << c.contentDir << "/levels\n";
      return true;
    }
  } else {
    analyzer::AnalyzeOptions o = base;
    o.source.levelFile = c.levelFile;
    // An explicit --level beats the number in the file name. When it is 0, the check at the top
    // has made sure that a file was given.
    o.source.level = c.level > 0 ? c.level : LevelOfFile(c.levelFile);
    levels.push_back(o);
  }

  // A Ctrl-C ends the children at once and prints no half report.
  pf::InstallStopSignals();
  const int jobs = c.jobs > 0 ? c.jobs : analyzer::CoreCount();
  const bool tty = !c.quiet && isatty(STDERR_FILENO);
  analyzer::Progress progress;
  // Without a terminal, or with --quiet, `progress` stays an empty function, so no carriage
  // returns end up in a redirected log.
  if (tty)
    progress = [](size_t done, size_t total) {
      // Prints every eighth run and the last one: of 20 runs, the line changes at 8, 16 and 20.
      if (done % 8 != 0 && done != total) return;
      std::cerr << "\ranalyze: " << done << "/" << total << " runs" << std::flush;
      if (done == total) std::cerr << "\n";
    };
  std::vector<analyzer::Report> reports = analyzer::AnalyzeLevels(levels, HeadlessRounds(), jobs, progress);
  // Tested before anything goes to standard output. Ctrl-C is signal 2 and so exits with 130, as
  // shells report it.
  if (int sig = pf::StopSignal()) {
    std::cerr << (tty ? "\n" : "") << "pinfall analyze: stopped by " << strsignal(sig) << "\n";
    exitCode = 128 + sig;
    return true;
  }

  bool failed = false;
  // One failed level makes the exit code 3, but the reports of all levels are still printed.
  for (auto& r : reports) failed |= !r.error.empty();
  if (c.json) {
    pf::Json out = pf::Json::array();
    for (auto& r : reports) out.push_back(analyzer::ReportJson(r));
    // With --all the output is an array, even for one level; otherwise it is the bare object of
    // the single report.
    std::cout << (c.all ? out : out.front()).dump(2) << "\n";
  } else if (c.all && base.sequences) {
    std::cout << "# Level analysis\n\n"
              << "Every level played headless under every order of its moves (a sample above 6 controls), "
                 "first move at "
              << base.firstMove << " s, then the gaps below between moves, seed " << base.seed
              << "; each run lasts until decided, or " << base.settle << " s after its last move (at least "
              << base.waitTime
              << " s). \"Waiting\" is the round left alone for 20 s. The solution columns replay the level's "
                 "solution script with seeds 1 to 20, and its moves at an even pace of 1.2 to 3.0 s.\n\n"
              << "Regenerate with `build/pinfall analyze --all > docs/levels/analysis.md` "
                 "(see \"The level analyzer\" in docs/level-design.md).\n\n"
              << analyzer::ReportTable(reports);
  } else if (c.table) {
    std::cout << analyzer::ReportTable(reports);
  } else {
    // Also reached by --all together with --solution-only or --wrong, since those play no
    // sequences for the table above.
    for (auto& r : reports) std::cout << analyzer::ReportText(r, c.every);
  }
  exitCode = failed ? 3 : 0;
  return true;
}

}  // namespace pinfall
