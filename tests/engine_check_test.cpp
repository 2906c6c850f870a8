// Engine checks of their callers: an unknown layer name or a layer number out
// of range is reported, never passed over; in a release run once per call
// site, as a log line and a trace error event.
#include "engine_test_support.h"
#include "game/game.h"
#include "platform/core/check.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics.h"

using namespace enginetest;

namespace {

// Catches failed checks for the length of a test instead of failing it.
struct CheckCatcher {
  std::vector<std::string> messages;
  pf::CheckHandler previous;
  CheckCatcher() {
    previous = pf::SetCheckHandler([this](pf::CheckSite&, const std::string& m) { messages.push_back(m); });
  }
  ~CheckCatcher() { pf::SetCheckHandler(std::move(previous)); }
};

struct TraceCatcher : pf::TraceSink {
  std::vector<pf::Json> events;
  void Emit(const pf::Json& e) override { events.push_back(e); }
};

}  // namespace

TEST_F(EngineFixture, MisusedLayerNamesAndNumbersAreReported) {
  CheckCatcher caught;
  pf::Physics& physics = engine->physics();
  struct Case { const char* what; std::function<void()> call; const char* expect; };
  const Case cases[] = {
      {"mask of a misspelt layer", [] { EXPECT_EQ(pf::LayerMask::Of({"Drgaa"}).bits, 0u); }, "unknown layer \"Drgaa\""},
      {"switch with a misspelt layer", [&] { physics.IgnoreLayerCollision("Hero", "Lavaa"); }, "unknown layer \"Lavaa\""},
      {"switch of a layer out of range", [&] { physics.IgnoreLayerCollision(11, 40); }, "no layer 40"},
      {"layer out of range", [&] { engine->CreateObject("Odd", nullptr)->SetLayer(-3); }, "no layer -3"},
      // Naming layers is the game's at start; a clash is refused.
      {"register a number out of range", [] { pf::RegisterLayer(32, "Far"); }, "layer 32 is not 1 to 31"},
      {"register the engine's own layer", [] { pf::RegisterLayer(0, "Ground"); }, "layer 0 is not 1 to 31"},
      {"register a name twice", [] { pf::RegisterLayer(20, "Hero"); }, "\"Hero\" already names layer 11"},
      {"rename a layer", [] { pf::RegisterLayer(11, "Knight"); }, "layer 11 is already \"Hero\""},
      {"register no name", [] { pf::RegisterLayer(21, ""); }, "layer 21 needs a name"},
  };
  for (auto& c : cases) {
    caught.messages.clear();
    c.call();
    ASSERT_EQ(caught.messages.size(), 1u) << c.what;
    EXPECT_NE(caught.messages[0].find(c.expect), std::string::npos) << c.what << ": " << caught.messages[0];
  }
  // A refused switch or name changes nothing.
  EXPECT_FALSE(physics.GetIgnoreLayerCollision(pf::NameToLayer("Hero"), pf::NameToLayer("Lava")));
  EXPECT_EQ(pf::LayerToName(11), "Hero");
  EXPECT_EQ(pf::LayerToName(20), "");
  EXPECT_EQ(pf::NameToLayer("Knight"), -1);
  // Known names pass without a word, and so does the game naming its
  // layers again.
  caught.messages.clear();
  pinfall::RegisterGameLayers();
  EXPECT_NE(pf::LayerMask::Of({"Static", "Drag"}).bits, 0u);
  physics.IgnoreLayerCollision("Hero", "Lava");
  physics.IgnoreLayerCollision("Hero", "Lava", false);
  EXPECT_TRUE(caught.messages.empty());
}

TEST_F(EngineFixture, AReleaseRunReportsAFailedCheckOncePerCallSiteInTheLogAndTrace) {
  pf::CheckHandler testHandler = pf::SetCheckHandler({});  // the default, as in a release run
  TraceCatcher trace;
  engine->SetTraceSink(&trace);
  for (int i = 0; i < 3; ++i) pf::LayerMask::Of({"Nowhere"});
  pf::SetCheckHandler(std::move(testHandler));
  engine->SetTraceSink(nullptr);

  int lines = 0;
  for (auto& l : engine->log().lines()) lines += l == "check failed: LayerMask::Of: unknown layer \"Nowhere\"";
  EXPECT_EQ(lines, 1);
  int errors = 0;
  for (auto& e : trace.events) errors += e.value("ev", "") == "error";
  EXPECT_EQ(errors, 1);
}
