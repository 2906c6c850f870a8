/*
 * Declares the options of the `sim` subcommand and, once the command line is parsed, turns them
 * into one simulator run. Parsing writes straight into a shared SimCommand, which therefore has to
 * live at least until then. RunSimCommand works on a copy of its options, adds the preferences
 * given with --set and leaves output and error reporting to Run. Bad settings, a trace that cannot
 * be written and a simulator error all end in exit code 3; otherwise the simulator's own code is
 * passed on.
 */
#include "app/sim_command.h"
#include <cstdint>
#include <fstream>
#include <iostream>
#include "app/cli_checks.h"
#include "app/game_entry.h"
#include "platform/backend/headless/simulator.h"
#include "platform/core/stop_signal.h"

namespace pinfall {

struct SimCommand {
  CLI::App* cmd = nullptr;
  pf::SimOptions options;
  std::vector<std::string> sets;
  std::string traceFile;
};

namespace {

// CLI11 keeps references to these variables and fills them during the parse, so they must not move
// or die before it. What they hold at this point serves as the default.
void AddSimOptions(CLI::App* cmd, pf::SimOptions& o, std::vector<std::string>& sets, std::string& traceFile) {
  cmd->add_option("--content", o.contentDir, "content folder")->check(CLI::ExistingDirectory);
  auto* scene = cmd->add_option("--scene", o.scene, "run a scene by name");
  cmd->add_option("--level", o.level, "play level N in the game scene")->check(CLI::Range(1, 999))->excludes(scene);
  // --scene rules out both level options, while --level and --level-file do not exclude each
  // other.
  cmd->add_option("--level-file", o.levelFile, "play a level file from any path")->check(CLI::ExistingFile)->excludes(scene);
  cmd->add_flag("--bare", o.bare, "the level alone, without the game scene");
  cmd->add_option("--seed", o.seed, "random seed");
  cmd->add_option("--prefs", o.prefsPath, "preference file (default: in memory)");
  cmd->add_option("--set", sets, "KEY=VALUE written to the preferences before the run (over a started game's values)");
  cmd->add_option("--script", o.scriptPath, "input script")->check(CLI::ExistingFile);
  cmd->add_option("--time", o.timeLimit, "time limit in seconds (at most a day)")->check(GameSeconds(false));
  cmd->add_flag("--until-decided", o.untilDecided, "stop once the round is won or lost");
  cmd->add_option("--after", o.after, "with --until-decided: seconds to go on after the decision")->check(GameSeconds(true));
  // The comma splits one argument into several values: `--snapshot 1,2.5` asks for two times, and
  // each is checked.
  cmd->add_option("--snapshot", o.snapshots, "times at which to print a snapshot")->delimiter(',')
      ->check(GameSeconds(true));
  cmd->add_option("--snapshot-of", o.snapshotOf, "only objects with these names or tags")->delimiter(',');
  cmd->add_flag("--snapshot-at-end", o.snapshotAtEnd, "a snapshot when the run ends");
  cmd->add_flag("--no-ads", o.noAds, "turn the test ads off (no ad loads or shows)");
  cmd->add_option("--clock", o.clockStart, "the wall clock at the start, in seconds since 1970 UTC (default 2026-01-01)")
      ->check(CLI::Range(int64_t(0), int64_t(4102444800)));
  cmd->add_option("--trace", traceFile, "write the trace to a file instead of standard output");
}

int Run(pf::SimOptions& o, const std::string& traceFile) {
  std::ofstream file;
  std::ostream* out = &std::cout;
  if (!traceFile.empty()) {
    file.open(traceFile);
    if (!file) { std::cerr << "pinfall: cannot write " << traceFile << "\n"; return 3; }
    out = &file;
  }
  pf::SimResult r = pf::RunSimulation(o, *out);
  // Pushes buffered text out now, so that a failed write shows in the stream state tested below.
  out->flush();
  if (!r.error.empty()) {
    std::cerr << "pinfall: " << r.error << "\n";
    return 3;
  }
  // The trace has them too; a failed save must not pass unnoticed.
  for (auto& line : r.prefsProblems) std::cerr << "pinfall: " << line << "\n";
  // A file can open and still fail later, for instance on a full disk, so its state is tested
  // again after the run.
  if (file.is_open() && !file) {
    std::cerr << "pinfall: cannot write " << traceFile << "\n";
    return 3;
  }
  if (r.stoppedBy != 0) std::cerr << "pinfall: stopped by signal " << r.stoppedBy << "\n";
  return r.exitCode;
}

}  // namespace

std::shared_ptr<SimCommand> AddSimCommand(CLI::App& app, const std::string& contentDir) {
  auto c = std::make_shared<SimCommand>();
  c->options.contentDir = contentDir;
  c->options.game = PinfallEntry();
  c->cmd = app.add_subcommand("sim", "run a scene or a level headless and print its trace");
  AddSimOptions(c->cmd, c->options, c->sets, c->traceFile);
  return c;
}

bool RunSimCommand(const SimCommand& c, int& exitCode) {
  // The subcommand is true only if it was parsed. On false, exitCode stays untouched and the
  // caller can try its next command.
  if (!c.cmd || !*c.cmd) return false;
  // sim, shot and play stop between frames on SIGINT and SIGTERM; the other
  // commands keep the default and end at once.
  pf::InstallStopSignals();
  pf::SimOptions o = c.options;
  std::string err;
  if (!ParseSets(c.sets, o.prefsSet, err)) {
    std::cerr << "pinfall: " << err << "\n";
    exitCode = 3;
    return true;
  }
  // The hook is set only along with --set, so a run without it does not get a started game's
  // values.
  if (!c.sets.empty()) o.beforeSets = StartedGameUnderSets;
  exitCode = Run(o, c.traceFile);
  return true;
}

}  // namespace pinfall
