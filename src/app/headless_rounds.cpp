/*
 * Plays one round of a level in the headless simulator and turns its trace into the result the
 * analyzer works with. The script check and the round player leave here as a pair of functions in
 * a RoundHost, so the caller needs no simulator types.
 */
#include "app/headless_rounds.h"
#include <sstream>
#include "app/game_entry.h"
#include "game/game.h"
#include "platform/backend/headless/script_input.h"
#include "platform/backend/headless/simulator.h"

namespace pinfall {

namespace {

analyzer::RoundResult PlayRound(const analyzer::LevelSource& source, uint64_t seed, const std::string& script, double timeLimit) {
  RegisterAllTypes();
  pf::SimOptions opt;
  opt.contentDir = source.contentDir;
  opt.game = PinfallEntry();
  opt.level = source.level;
  opt.levelFile = source.levelFile;
  opt.seed = seed;
  // An empty script is swapped for a line of text, so scriptText is never empty here.
  opt.scriptText = script.empty() ? "# hands off\n" : script;
  opt.timeLimit = timeLimit;
  opt.untilDecided = true;
  // No seconds are played past the decision, so the end snapshot shows the round as it was
  // decided.
  opt.after = 0;
  opt.snapshotAtEnd = true;
  opt.snapshotOf = analyzer::RoundSnapshotTags();
  opt.noAds = true;
  std::stringstream trace;
  pf::SimResult sim = pf::RunSimulation(opt, trace);
  return analyzer::ReadRound(trace, sim.error, sim.endTime, sim.outcome);
}

bool CheckScript(const std::string& path, std::string* why) {
  std::string err;
  if (pf::InputScript::Load(path, &err)) return true;
  if (why) *why = err;
  return false;
}

}  // namespace

analyzer::RoundHost HeadlessRounds() { return {PlayRound, CheckScript}; }

}  // namespace pinfall
