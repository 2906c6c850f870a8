// Real pixels from `pinfall shot`: the frame drawn by the GL renderer on
// SDL's off-screen driver (no display), written as a PNG and read back.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include "render_support.h"

using namespace rendertest;

namespace {

const std::string kFixtures = PINFALL_FIXTURE_DIR;

// A shot of a fixture; its stats line, parsed.
nlohmann::json Shot(const TempFolder& dir, const std::string& args, const std::string& out, int* rc = nullptr) {
  std::string stats = dir / (out + ".json");
  int code = Shell(kExe + " shot " + args + " --out " + Quote(dir / out) + " --stats --quiet > " + Quote(stats) +
                 " 2> " + Quote(dir / (out + ".err")));
  if (rc) *rc = code;
  std::string text = ReadFile(stats);
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (code != 0 || j.is_discarded()) ADD_FAILURE() << "shot " << args << " failed (" << code << "): " << ReadFile(dir / (out + ".err"));
  return j;
}

// The pools fixture runs bare: a camera of size 8 at the origin, so at
// 720 by 1280 a world point (x, y) is the pixel (360 + 80 x, 640 - 80 y)
// from the top left.
int Px(float x) { return int(360 + 80 * x); }
int Py(float y) { return int(640 - 80 * y); }

}  // namespace

TEST(RenderPixels, LiquidsFillTheirPoolsAndTheUiIsDrawn) {
  TempFolder dir("render-pools");
  auto stats = Shot(dir, "--level-file " + Quote(kFixtures + "/render/pools.json") + " --bare --time 4", "pools.png");
  Png png;
  ASSERT_TRUE(png.Load(dir / "pools.png"));
  ASSERT_EQ(png.width, 720);
  ASSERT_EQ(png.height, 1280);
  EXPECT_EQ(stats["drops"], 240);
  EXPECT_LE(stats["drawCalls"].get<int>(), 16);

  // The camera's background, where nothing is drawn.
  const uint8_t* bg = png.At(Px(0), Py(3));
  auto isBackground = [&](const uint8_t* p) { return Near(p, bg[0], bg[1], bg[2], 4); };

  // Water: blue throughout the bottom of the left pool, nothing above it.
  for (float x : {-3.2f, -1.9f, -0.6f}) {
    const uint8_t* in = png.At(Px(x), Py(-3.7f));
    EXPECT_GT(in[2], in[0] + 80) << "water at x " << x;
    EXPECT_GT(in[2], 150) << "water at x " << x;
    EXPECT_TRUE(isBackground(png.At(Px(x), Py(-1.2f)))) << "above the water at x " << x;
  }
  // Lava: red-orange throughout the bottom of the right pool, nothing above.
  for (float x : {0.6f, 1.9f, 3.2f}) {
    const uint8_t* in = png.At(Px(x), Py(-3.7f));
    EXPECT_GT(in[0], 180) << "lava at x " << x;
    EXPECT_LT(in[2], 110) << "lava at x " << x;
    EXPECT_TRUE(isBackground(png.At(Px(x), Py(-1.2f)))) << "above the lava at x " << x;
  }
  // One surface per liquid: no background holes inside the body.
  int holes = png.Count(Px(-3.3f), Py(-3.5f), Px(-0.5f), Py(-3.9f),
                        [&](int r, int g, int b) { return std::abs(r - bg[0]) + std::abs(g - bg[1]) + std::abs(b - bg[2]) < 12; });
  EXPECT_EQ(holes, 0);

  // The label "LEVEL 42" (font size 96 at y 1100 of the canvas): white
  // letters with background between them.
  int white = png.Count(200, 130, 520, 230, [](int r, int g, int b) { return r > 235 && g > 235 && b > 235; });
  EXPECT_GT(white, 1500);
  EXPECT_TRUE(isBackground(png.At(120, 180)));
  // The bar at half fill: green on its left half, background right of it.
  const uint8_t* bar = png.At(200, 320);
  EXPECT_GT(bar[1], bar[0] + 40);
  EXPECT_TRUE(isBackground(png.At(560, 320)));
  // Ground from its colliders: brown floor.
  const uint8_t* floor = png.At(Px(0), Py(-4.3f));
  EXPECT_GT(floor[0], floor[2] + 40);
}

TEST(RenderPixels, ResultPanelShowsAfterAWin) {
  if (!SceneExists("MainGame")) GTEST_SKIP() << "the game scene \"MainGame\" is not in the content yet";
  TempFolder dir("render-win");
  std::string level = "--level-file " + Quote(kFixtures + "/characters/walk_to_coin.json");
  auto before = Shot(dir, level + " --time 4", "before.png");
  auto after = Shot(dir, level + " --time 9.5", "after.png");
  EXPECT_EQ(before["outcome"], "");
  ASSERT_EQ(after["outcome"], "won");
  EXPECT_GE(after["uiElements"].get<int>(), before["uiElements"].get<int>() + 8);
  EXPECT_LE(after["drawCalls"].get<int>(), 16);
  Png a, b;
  ASSERT_TRUE(a.Load(dir / "before.png"));
  ASSERT_TRUE(b.Load(dir / "after.png"));
  // The panel's title ("LEVEL COMPLETE" at y 900 of the canvas, about 380
  // pixels from the top) in white letters, where before there were none.
  auto white = [](int r, int g, int bl) { return r > 235 && g > 235 && bl > 235; };
  int appeared = 0;  // white now, not before (clouds drift behind it)
  for (int y = 350; y < 410; ++y)
    for (int x = 150; x < 570; ++x) {
      const uint8_t *p = a.At(x, y), *q = b.At(x, y);
      appeared += white(q[0], q[1], q[2]) && !white(p[0], p[1], p[2]);
    }
  EXPECT_GT(appeared, 1500);
  // And the panel covers the middle of the screen that showed the level.
  int changed = 0, total = 0;
  for (int y = 300; y < 1000; y += 4)
    for (int x = 120; x < 600; x += 4, ++total) {
      const uint8_t *p = a.At(x, y), *q = b.At(x, y);
      if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 30) ++changed;
    }
  EXPECT_GT(changed, total / 2);
}

TEST(RenderPixels, ScreenshotKeyWritesTheFrameAtTwiceItsSize) {
  if (!SceneExists("MainHome")) GTEST_SKIP() << "the home scene \"MainHome\" is not in the content yet";
  if (ReadFile(std::string(PINFALL_CONTENT_DIR) + "/scenes/MainHome.json").find("\"screenshot\"") == std::string::npos)
    GTEST_SKIP() << "the home scene carries no screenshot behaviour yet";
  TempFolder dir("render-capture");
  std::ofstream(dir / "space.script") << "at 0.5 key space\n";
  // The shot lands next to the preference file.
  int rc = Shell("PINFALL_PREFS=" + Quote(dir / "prefs.json") + " " + kExe + " shot --scene MainHome --script " +
               Quote(dir / "space.script") + " --time 1 --width 360 --height 640 --quiet --out " +
               Quote(dir / "frame.png") + " --prefs " + Quote(dir / "prefs.json"));
  ASSERT_EQ(rc, 0);
  std::string found;
  for (auto& e : fs::directory_iterator(dir.path))
    if (e.path().filename().string().rfind("shot_", 0) == 0) found = e.path().string();
  ASSERT_FALSE(found.empty()) << "no shot_*.png in " << dir.path;
  Png shot, frame;
  ASSERT_TRUE(shot.Load(found));
  ASSERT_TRUE(frame.Load(dir / "frame.png"));
  EXPECT_EQ(shot.width, 720);
  EXPECT_EQ(shot.height, 1280);
  // The same picture, drawn sharp at the larger size: pixel for pixel close
  // to the screen's frame at the same place.
  int far = 0;
  for (int y = 10; y < 630; y += 10)
    for (int x = 10; x < 350; x += 10) {
      const uint8_t *p = frame.At(x, y), *q = shot.At(2 * x, 2 * y);
      if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60) ++far;
    }
  // Outlined labels differ at their edges by a pixel between the two sizes.
  EXPECT_LT(far, 80);
}

// A round never starts before the home screen's first run, so a level shot
// starts from its values (200 coins, 3 lives), not from an empty store whose
// HUD no player sees; --set and a started save still win.
TEST(RenderPixels, LevelShotStartsFromAFirstRunSave) {
  struct Case {
    const char* name;
    std::string args;
    const char* save;  // the preference file before the shot; empty: none
    int coins, lives;
  } cases[] = {
      {"fresh", "--level 1", "", 200, 3},
      {"set", "--level 1 --set Life=0 --set Coin=40", "", 40, 0},
      {"started save", "--level 1", R"({"Coin": 900, "LockLevel": 5, "Life": 1, "StartGame": 1})", 900, 1},
  };
  for (const Case& c : cases) {
    TempFolder dir("render-first-run");
    if (*c.save) std::ofstream(dir / "prefs.json") << c.save;
    Shot(dir, c.args + " --time 0 --width 90 --height 160 --prefs " + Quote(dir / "prefs.json"), "start.png");
    auto prefs = nlohmann::json::parse(ReadFile(dir / "prefs.json"), nullptr, false);
    ASSERT_TRUE(prefs.is_object()) << c.name;
    EXPECT_EQ(prefs.value("Coin", -1), c.coins) << c.name;
    EXPECT_EQ(prefs.value("Life", -1), c.lives) << c.name;
  }
}

// The fill plan hides what is covered and draws opaque runs without
// blending: the same picture as every triangle drawn blended, give or take
// one level of rounding, on the home screen, and on level 50 with its
// liquids pouring and once they have set.
TEST(RenderPixels, FillPlanLeavesThePictureAsItWas) {
  if (!SceneExists("MainHome") || !SceneExists("MainGame")) GTEST_SKIP() << "the home and game scenes are not in the content yet";
  TempFolder dir("render-fill");
  const std::string level50 = "--level 50 --script " + Quote(std::string(PINFALL_CONTENT_DIR) + "/levels/solutions/Level 50.solution");
  const std::pair<const char*, std::string> frames[] = {{"home", "--scene MainHome --time 1.5"},
                                                        {"pour", level50 + " --time 2.5"},
                                                        {"stone", level50 + " --time 6"}};
  for (auto& [name, args] : frames) {
    std::string size = " --width 450 --height 800";
    auto planned = Shot(dir, args + size, std::string(name) + ".png");
    auto plain = Shot(dir, args + size + " --no-fill-plan", std::string(name) + "-plain.png");
    EXPECT_GT(planned["fill"]["opaque"].get<double>(), 0.3) << name << ": little drawn without blending";
    EXPECT_EQ(plain["fill"]["opaque"].get<double>(), 0.0) << name;
    Png a, b;
    ASSERT_TRUE(a.Load(dir / (std::string(name) + ".png")));
    ASSERT_TRUE(b.Load(dir / (std::string(name) + "-plain.png")));
    ASSERT_EQ(a.rgba.size(), b.rgba.size());
    int off = 0, worst = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
      int d = std::abs(int(a.rgba[i]) - int(b.rgba[i]));
      worst = std::max(worst, d);
      off += d > 1;
    }
    EXPECT_EQ(off, 0) << name << ": " << off << " channels differ, by up to " << worst;
  }
}

// Small sprites seen many times a frame (level 50's 300 rock pieces) or in
// the same place frame after frame (the HUD's icons) are drawn as pictures:
// a quad each instead of a hundred triangles, looking as their shapes do.
// A copy moves to the nearest whole pixel, so a rock's edge may differ where
// it stood between pixels; the HUD and the home screen's icons stand still.
TEST(RenderPixels, PicturesOfSmallSpritesLookAsTheirShapes) {
  if (!SceneExists("MainHome") || !SceneExists("MainGame")) GTEST_SKIP() << "the home and game scenes are not in the content yet";
  TempFolder dir("render-pictures");
  const std::string level50 = "--level 50 --script " + Quote(std::string(PINFALL_CONTENT_DIR) + "/levels/solutions/Level 50.solution");
  const struct {
    const char* name;
    std::string args;
    double fewerTriangles;   // at least this many times fewer
    double mostOff;          // share of pixels off by more than 32 levels
  } frames[] = {{"home", "--scene MainHome --time 1.5", 1.2, 0}, {"stone", level50 + " --time 8", 4, 0.003}};
  for (auto& f : frames) {
    std::string args = f.args + " --width 450 --height 800";
    auto pictured = Shot(dir, args, std::string(f.name) + ".png");
    auto shapes = Shot(dir, args + " --no-pictures", std::string(f.name) + "-shapes.png");
    EXPECT_LT(pictured["triangles"].get<double>() * f.fewerTriangles, shapes["triangles"].get<double>()) << f.name;
    Png a, b;
    ASSERT_TRUE(a.Load(dir / (std::string(f.name) + ".png")));
    ASSERT_TRUE(b.Load(dir / (std::string(f.name) + "-shapes.png")));
    ASSERT_EQ(a.rgba.size(), b.rgba.size());
    size_t off = 0, pixels = a.rgba.size() / 4;
    double sum = 0;
    for (size_t i = 0; i < pixels; ++i) {
      int d = 0;
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a.rgba[i * 4 + c]) - int(b.rgba[i * 4 + c])));
      off += d > 32;
      sum += d;
    }
    EXPECT_LE(double(off), f.mostOff * double(pixels)) << f.name << ": " << off << " pixels differ by more than 32 levels";
    EXPECT_LT(sum / double(pixels), 0.5) << f.name << ": the mean difference a pixel";
  }
}
