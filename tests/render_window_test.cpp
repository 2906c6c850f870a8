// The game in a real window: SDL2, an OpenGL ES context and OpenAL, under a
// virtual display (xvfb-run) so it runs on machines without a screen.
#include <gtest/gtest.h>
#include "render_support.h"

using namespace rendertest;

namespace {

// Plays from the start scene until a second or three after the home screen
// shows, every frame 1/60 s as fast as it draws, sound on OpenAL's null
// device, test ads closing themselves; the window's last frame as a PNG.
int PlayToHome(const TempFolder& dir, const std::string& extra, double after, std::string& out) {
  std::string cmd = "ALSOFT_DRIVERS=null xvfb-run -a -s '-screen 0 720x1280x24' " + std::string(PINFALL_EXE) +
                    " play --prefs " + Quote(dir / "prefs.json") + " --until-scene MainHome --until-scene-after " +
                    std::to_string(after) + " --time-limit 40 --fixed-step --ad-auto-close 0.5 --shot-at-end " +
                    Quote(dir / "last.png") + " " + extra + " > " + Quote(dir / "out.txt") + " 2>&1";
  int rc = Shell(cmd);
  out = ReadFile(dir / "out.txt");
  return rc;
}

bool Ready(std::string& why) {
  if (!SceneExists("Start") || !SceneExists("ovu 2") || !SceneExists("MainHome")) {
    why = "the scenes \"Start\", \"ovu 2\" and \"MainHome\" are not all in the content yet";
    return false;
  }
  if (Shell("command -v xvfb-run > /dev/null 2>&1") != 0) {
    why = "xvfb-run is not installed (scripts/install-deps.sh installs it)";
    return false;
  }
  return true;
}

auto White = [](int r, int g, int b) { return r > 230 && g > 230 && b > 230; };

}  // namespace

TEST(RenderWindow, StartScenePlaysThroughToTheHomeScreen) {
  std::string why;
  if (!Ready(why)) GTEST_SKIP() << why;
  TempFolder dir("render-window");
  std::string out;
  ASSERT_EQ(PlayToHome(dir, "", 1, out), 0) << out;
  EXPECT_EQ(out.find("no audio device"), std::string::npos) << out;
  EXPECT_NE(out.find("OpenGL ES"), std::string::npos) << out;
  // The launch was counted in the preference file.
  EXPECT_NE(ReadFile(dir / "prefs.json").find("\"appStartedNumber\""), std::string::npos);

  // The window's own frame, 450 by 800: the home screen's level label
  // ("LEVEL 1" at y 740 of the canvas, about 337 pixels from the top) in
  // white on the home backdrop.
  Png png;
  ASSERT_TRUE(png.Load(dir / "last.png"));
  ASSERT_EQ(png.width, 450);
  ASSERT_EQ(png.height, 800);
  EXPECT_GT(png.Count(140, 315, 310, 360, White), 150);
  int dark = png.Count(0, 0, 450, 800, [](int r, int g, int b) { return r + g + b < 30; });
  EXPECT_LT(dark, 450 * 800 / 10) << "the frame is mostly black: was anything drawn?";
}

// The home screen's play button (canvas point 360, 520: window point 225,
// 475) pressed with the mouse and with a finger opens the level selector,
// whose title ("SELECT LEVEL", canvas y 1140: about 88 pixels from the top)
// was not on the screen before.
TEST(RenderWindow, MouseAndTouchPressButtons) {
  std::string why;
  if (!Ready(why)) GTEST_SKIP() << why;
  for (const char* press : {"--click", "--touch"}) {
    TempFolder dir(std::string("render-press") + (press + 2));
    std::string out;
    ASSERT_EQ(PlayToHome(dir, std::string(press) + " 1,225,475", 3, out), 0) << out;
    Png png;
    ASSERT_TRUE(png.Load(dir / "last.png"));
    EXPECT_GT(png.Count(100, 70, 350, 108, White), 400) << press;
  }
}

// A level file played straight away starts as a player's round does, after
// the home screen's first run: 200 coins and three lives, so no wait for a
// life begins in a fresh save.
TEST(RenderWindow, LevelFileStartsInAStartedGame) {
  std::string why;
  if (!Ready(why)) GTEST_SKIP() << why;
  TempFolder dir("render-window-level");
  std::string cmd = "ALSOFT_DRIVERS=null xvfb-run -a -s '-screen 0 720x1280x24' " + std::string(PINFALL_EXE) +
                    " play --prefs " + Quote(dir / "prefs.json") + " --level-file " +
                    Quote(std::string(PINFALL_FIXTURE_DIR) + "/characters/walk_to_coin.json") +
                    " --time-limit 0.5 --fixed-step --no-ads > " + Quote(dir / "out.txt") + " 2>&1";
  EXPECT_EQ(Shell(cmd), 0) << ReadFile(dir / "out.txt");
  std::string prefs = ReadFile(dir / "prefs.json");
  EXPECT_NE(prefs.find("\"Coin\": 200"), std::string::npos) << prefs;
  EXPECT_NE(prefs.find("\"Life\": 3"), std::string::npos) << prefs;
  EXPECT_EQ(prefs.find("NextLifeTime"), std::string::npos) << prefs;
}

// Without a sound card (OpenAL made to try ALSA, the backend that probes
// loudest), the game says once that it plays silently and nothing else:
// none of ALSA's or OpenAL's own error lines. On a machine with a card it
// says nothing about sound at all.
TEST(RenderWindow, NoSoundDeviceIsOneQuietLine) {
  std::string why;
  if (!Ready(why)) GTEST_SKIP() << why;
  TempFolder dir("render-window-nosound");
  std::string cmd = "ALSOFT_DRIVERS=alsa xvfb-run -a -s '-screen 0 720x1280x24' " + std::string(PINFALL_EXE) +
                    " play --prefs " + Quote(dir / "prefs.json") + " --level-file " +
                    Quote(std::string(PINFALL_FIXTURE_DIR) + "/characters/walk_to_coin.json") +
                    " --time-limit 0.5 --fixed-step --no-ads > " + Quote(dir / "out.txt") + " 2>&1";
  EXPECT_EQ(Shell(cmd), 0);
  std::string out = ReadFile(dir / "out.txt");
  EXPECT_EQ(out.find("ALSA lib"), std::string::npos) << out;
  EXPECT_EQ(out.find("AL lib"), std::string::npos) << out;
  size_t first = out.find("sound: no audio device");
  if (first != std::string::npos) {
    EXPECT_EQ(out.find("sound:", first + 1), std::string::npos) << out;
  }
}
