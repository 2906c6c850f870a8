// The game clock held by named reasons (a pause panel, a full-screen ad):
// while any hold stands, no game time passes, nothing falls, no timed wait or
// scheduled call comes due; frames and real time go on.
#include <gtest/gtest.h>
#include "engine_test_support.h"
#include "platform/core/routine.h"
#include "platform/physics/physics.h"

using enginetest::Calls;
using enginetest::EngineFixture;

TEST_F(EngineFixture, HeldClockStopsGameTimePhysicsAndWaitsUntilEveryReasonIsReleased) {
  struct Timed : pf::Component {
    void Start() override {
      Invoke("Due", 1, [this] { Calls().push_back("call@" + std::to_string(engine().frameCount())); });
      StartCoroutine(Run());
    }
    void FixedUpdate() override { ++fixedSteps; }
    pf::Routine Run() {
      co_await pf::WaitForSeconds(1);
      Calls().push_back("wait@" + std::to_string(engine().frameCount()));
    }
    int fixedSteps = 0;
  };
  auto* ball = Spawn(R"({"name": "Ball", "position": [0, 5], "body": {"type": "dynamic"},
                         "colliders": [{"shape": "circle", "radius": 0.2}]})");
  ASSERT_NE(ball, nullptr);
  auto* timed = engine->CreateObject("t")->AddComponent<Timed>();
  engine->RunFrames(30);  // t = 0.5
  const double y = ball->position().y;
  const int steps = timed->fixedSteps;
  EXPECT_LT(y, 5.0);

  engine->HoldGameTime("pause");
  engine->HoldGameTime("ad");
  EXPECT_TRUE(engine->gameTimeHeldBy("ad"));
  engine->RunFrames(120);  // two seconds of frames
  EXPECT_NEAR(engine->time(), 0.5, 1e-9);
  EXPECT_NEAR(engine->realTime(), 149 / 60.0, 1e-9);  // frame 0 is at 0
  EXPECT_FLOAT_EQ(engine->deltaTime(), 0.0f);
  EXPECT_FLOAT_EQ(engine->unscaledDeltaTime(), float(1 / 60.0));
  EXPECT_EQ(ball->position().y, y);
  EXPECT_EQ(timed->fixedSteps, steps);
  EXPECT_TRUE(Calls().empty());

  // One reason going away does not start the clock for the other.
  engine->ReleaseGameTime("pause");
  engine->RunFrames(60);
  EXPECT_NEAR(engine->time(), 0.5, 1e-9);
  EXPECT_TRUE(Calls().empty());

  engine->ReleaseGameTime("ad");
  EXPECT_FALSE(engine->gameTimeHeld());
  engine->RunFrames(40);
  EXPECT_LT(ball->position().y, y);
  // Half a second of game time was left on both: due 30 frames after the clock ran again.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"call@240", "wait@240"}));
}
