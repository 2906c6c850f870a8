// The bundled demo level: pulling its pin wins, leaving it alone never does.
#include <gtest/gtest.h>
#include <sstream>
#include "game/game.h"
#include "platform/backend/headless/simulator.h"
#include "app/game_entry.h"

namespace {

// Both runs share everything but the script, and an empty path means nobody touches the pin. The
// trace is thrown away; only the result counts.
pf::SimResult PlayDemo(const std::string& script) {
  pinfall::RegisterAllTypes();
  pf::SimOptions o;
  o.contentDir = PINFALL_CONTENT_DIR;
  o.game = pinfall::PinfallEntry();
  o.levelFile = std::string(PINFALL_CONTENT_DIR) + "/demo/Demo.json";
  o.scriptPath = script;
  o.untilDecided = true;
  o.timeLimit = 20;
  std::ostringstream trace;
  return pf::RunSimulation(o, trace);
}

}  // namespace

// The error is checked before each outcome, because an empty outcome shows that waiting decides
// nothing only if the run itself worked.
TEST(DemoLevel, PullingThePinWinsAndWaitingDoesNot) {
  pf::SimResult played = PlayDemo(std::string(PINFALL_CONTENT_DIR) + "/demo/demo.script");
  ASSERT_TRUE(played.error.empty()) << played.error;
  EXPECT_EQ(played.outcome, "won");
  pf::SimResult waited = PlayDemo("");
  ASSERT_TRUE(waited.error.empty()) << waited.error;
  EXPECT_EQ(waited.outcome, "");
}
