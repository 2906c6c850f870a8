// Dynamic resolution: the drawing buffer's scale follows the frame rate down
// at once and up again only after a long run at full speed, so a device at
// the edge does not flicker between sizes.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include "platform/render/render_scale.h"

namespace {

struct ScaleRun {
  int changes = 0;
  double slowSeconds = 0;  // spent in frames slower than 50 a second
};

// `seconds` of frames, each as long as `frame(scale)` says.
ScaleRun PlayFrames(pf::RenderScale& s, double seconds, const std::function<double(double)>& frame) {
  ScaleRun r;
  for (double t = 0; t < seconds;) {
    double dt = frame(s.value());
    t += dt;
    if (dt > 1.0 / 50) r.slowSeconds += dt;
    if (s.Frame(dt)) ++r.changes;
  }
  return r;
}

TEST(RenderScale, FollowsTheFrameRateWithoutFlickering) {
  auto vsync = [](double cost) { return std::max(1.0 / 60, cost); };
  // A renderer that pays for what it fills: frame time goes with the pixels.
  auto fill = [&](double full) { return [=](double k) { return vsync(full * k * k); }; };
  struct Case {
    const char* what;
    std::function<double(double)> frame;
    double seconds;
    double lowest, highest;  // where the scale ends
    int mostChanges;
    double mostSlow;  // seconds
  } cases[] = {
      {"at full speed", fill(1.0 / 70), 60, 1, 1, 0, 0},
      {"slow at any size (not the fill)", [](double) { return 1.0 / 30; }, 60, 0.6, 0.6, 4, 60},
      // Full size 35 fps, 0.85 of it 48, 0.72 of it full speed: settles at
      // 0.72, trying 0.85 again less and less often (at most every 24 s).
      {"at the edge", fill(1.0 / 35), 120, 0.7, 0.75, 16, 6},
  };
  for (auto& c : cases) {
    pf::RenderScale s;
    ScaleRun r = PlayFrames(s, c.seconds, c.frame);
    EXPECT_GE(s.value(), c.lowest) << c.what;
    EXPECT_LE(s.value(), c.highest) << c.what;
    EXPECT_LE(r.changes, c.mostChanges) << c.what;
    if (c.mostSlow < c.seconds) {
      EXPECT_LE(r.slowSeconds, c.mostSlow) << c.what;
    }
  }
}

TEST(RenderScale, ComesBackToFullSizeAndIgnoresHitches) {
  pf::RenderScale s;
  PlayFrames(s, 10, [](double) { return 1.0 / 25; });
  EXPECT_NEAR(s.value(), 0.6, 1e-9);
  // Full speed again: a step up every few seconds until full size.
  PlayFrames(s, 20, [](double) { return 1.0 / 60; });
  EXPECT_EQ(s.value(), 1.0);
  // One long frame (a tab coming back) among fast ones changes nothing.
  EXPECT_FALSE(s.Frame(0.6));
  ScaleRun r = PlayFrames(s, 5, [](double) { return 1.0 / 60; });
  EXPECT_EQ(r.changes, 0);
  EXPECT_EQ(s.value(), 1.0);
}

}  // namespace
