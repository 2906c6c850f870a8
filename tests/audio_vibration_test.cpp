// "Vir": one short buzz as a pin starts to move (not one a frame of its
// travel), a longer one when the hero dies, and none with the setting off.
#include "audio/vibration.h"
#include "rounds_support.h"

using namespace roundstest;

namespace {

TEST(AudioVibration, OneBuzzPerPullAndOneForTheHerosDeathOnlyWithVirOn) {
  for (int vir : {1, 0}) {
    pf::SimOptions o;
    o.level = 1;
    o.scriptPath = std::string(PINFALL_CONTENT_DIR) + "/levels/solutions/Level 1.wrong";  // the lava's pin
    o.untilDecided = true;
    o.after = 1;
    o.noAds = true;
    o.prefsSet = {{"Vir", vir}};
    SimRun run = Simulate(o);
    ASSERT_EQ(run.result.outcome, "lost");
    std::vector<int> buzzes;
    for (auto& e : run.Of("vibrate")) buzzes.push_back(e["ms"].get<int>());
    if (vir)
      EXPECT_EQ(buzzes, (std::vector<int>{pinfall::kPinPulledBuzzMs, pinfall::kHeroDiedBuzzMs}));
    else
      EXPECT_TRUE(buzzes.empty());
  }
}

}  // namespace
