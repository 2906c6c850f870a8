// Pixels of the round's teaching and control surfaces, from `pinfall shot`:
// the tutorial hand over level 1's winning pin and the pause panel.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include "render_support.h"

using namespace rendertest;

namespace {

bool Shoot(const TempFolder& dir, const std::string& args, const std::string& out) {
  int code = Shell(kExe + " shot " + args + " --no-ads --quiet --out " + Quote(dir / out) + " 2> " + Quote(dir / (out + ".err")));
  if (code != 0) ADD_FAILURE() << "shot " << args << " failed (" << code << "): " << ReadFile(dir / (out + ".err"));
  return code == 0;
}

bool Skin(int r, int g, int b) { return std::abs(r - 255) < 16 && std::abs(g - 224) < 16 && std::abs(b - 194) < 16; }

}  // namespace

TEST(RenderFeelPixels, TutorialHandPressesLevelOnesWinningPin) {
  TempFolder dir("render-hand");
  // At 1.8 s the hand presses Pin 1's handle, world (0.5, -2): pixel (400, 800).
  ASSERT_TRUE(Shoot(dir, "--level 1 --time 1.8", "hand.png"));
  ASSERT_TRUE(Shoot(dir, "--level 1 --time 1.8 --set TutorialSwipe=1", "learnt.png"));
  Png hand, learnt;
  ASSERT_TRUE(hand.Load(dir / "hand.png"));
  ASSERT_TRUE(learnt.Load(dir / "learnt.png"));
  EXPECT_GT(hand.Count(380, 790, 460, 900, Skin), 800);
  EXPECT_LT(learnt.Count(380, 790, 460, 900, Skin), 50);
}

TEST(RenderFeelPixels, PausePanelCoversTheRound) {
  TempFolder dir("render-pause");
  std::string script = dir / "pause.script";
  std::ofstream(script) << "at 1.0 tap \"Pause Button\"\n";
  ASSERT_TRUE(Shoot(dir, "--level 1 --time 3.5 --script " + Quote(script), "paused.png"));
  ASSERT_TRUE(Shoot(dir, "--level 1 --time 3.5", "playing.png"));
  Png paused, playing;
  ASSERT_TRUE(paused.Load(dir / "paused.png"));
  ASSERT_TRUE(playing.Load(dir / "playing.png"));
  // The panel's blue plate (#4f6fd8) fills the middle of the screen.
  auto blue = [](int r, int g, int b) { return std::abs(r - 0x4f) < 20 && std::abs(g - 0x6f) < 20 && std::abs(b - 0xd8) < 20; };
  EXPECT_GT(paused.Count(120, 300, 600, 1000, blue), 100000);
  EXPECT_LT(playing.Count(120, 300, 600, 1000, blue), 5000);
  // "PAUSED" in white near its top.
  auto white = [](int r, int g, int b) { return r > 235 && g > 235 && b > 235; };
  EXPECT_GT(paused.Count(220, 300, 500, 380, white), 800);
}

TEST(RenderFeelPixels, PressedPinLightsUpWithATrailBehindTheFinger) {
  TempFolder dir("render-press");
  std::string script = dir / "drag.script";
  // Held on Pin 1 (world y -2: pixel row 800) and drawn to the left, not released.
  std::ofstream(script) << "at 3.0 press world 1.0 -2.0\nat 3.05 move world 0.2 -2.0\nat 3.1 move world -0.6 -2.0\n"
                           "at 3.15 move world -1.3 -2.0\n";
  ASSERT_TRUE(Shoot(dir, "--level 1 --time 3.2 --set TutorialSwipe=1 --script " + Quote(script), "pressed.png"));
  ASSERT_TRUE(Shoot(dir, "--level 1 --time 3.2 --set TutorialSwipe=1", "still.png"));
  Png pressed, still;
  ASSERT_TRUE(pressed.Load(dir / "pressed.png"));
  ASSERT_TRUE(still.Load(dir / "still.png"));
  // The bar (world x 1 to 3.5, pixels 440 to 640) turns gold: much less blue than red.
  auto gold = [](int r, int g, int b) { return r > 180 && b < r - 90 && g > b; };
  EXPECT_GT(pressed.Count(460, 792, 640, 808, gold), 1000);
  EXPECT_LT(still.Count(460, 792, 640, 808, gold), 100);
  // The trail lies along the finger's way, left of the pin and its arrow (pixels 258 to 300).
  EXPECT_GT(pressed.Count(258, 790, 300, 812, gold), 100);
  EXPECT_LT(still.Count(258, 790, 300, 812, gold), 20);
}
