// The screenshot key and the engine's screen capture: one shot per key
// press, named by the time, written only inside the data folder.
#include <cstring>
#include <fstream>
#include <iterator>
#include "frontend_support.h"
#include "platform/capture/screen_capture.h"
#include "platform/core/prefs.h"
#include "tools/screenshot.h"
#include <stb/stb_image.h>  // implemented once in the engine (platform/core/stb_libraries.cpp)

namespace {

using namespace frontendtest;
namespace fs = std::filesystem;

// A picture whose every byte tells where it is.
pf::Picture PatternPicture(int w, int h) {
  pf::Picture p{w, h, {}};
  p.rgba.resize(size_t(w) * size_t(h) * 4);
  for (size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = uint8_t((i * 7 + i / 4 / size_t(w) * 13) & 0xFF);
  return p;
}

// A renderer that hands out a patterned picture of the requested size.
class FakeRenderer : public pf::ScreenCapture {
 public:
  FakeRenderer(pf::Engine& e) : engine_(e) {}
  bool ReadFrame(int factor, pf::Picture& out, std::string*) override {
    ++reads;
    out = PatternPicture(engine_.screenWidth() * factor, engine_.screenHeight() * factor);
    last = out;
    return true;
  }
  int reads = 0;
  pf::Picture last;

 private:
  pf::Engine& engine_;
};

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t BE32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
         uint32_t(uint8_t(s[at + 3]));
}

TEST(FrontendScreenshotName, ShortestFormOfTheTime) {
  struct Case { float t; const char* name; };
  const Case cases[] = {
      {12.5f, "shot_12.5.png"}, {0.0f, "shot_0.png"}, {120.0f, "shot_120.png"},
      {100000.0f, "shot_100000.png"}, {1.0f / 60, "shot_0.016666668.png"}, {3.25f, "shot_3.25.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(pinfall::screenshot::FileName(c.t), c.name) << c.t;
}

struct FrontendScreenshot : FrontendFixture {
  void SetUp() override {
    FrontendFixture::SetUp();
    std::string err;
    auto t = engine->templates().Parse(R"({"name": "DevTools", "components": [{"type": "screenshot"}]})", "tools.json", &err);
    ASSERT_TRUE(t) << err;
    engine->Instantiate(t, nullptr);
  }
  std::vector<Json> Captures() { return Events(trace.events, "capture"); }
};

TEST_F(FrontendScreenshot, SpaceHeldDownGivesOneShotNamedByTheTime) {
  engine->RunFor(12.5 - 1.0 / 60);  // the next frame starts at 12.5 s
  keys.held = true;
  engine->RunFor(1.0);
  keys.held = false;
  engine->RunFor(0.5);
  auto shots = Captures();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0]["file"], "shot_12.5.png");
  EXPECT_EQ(shots[0]["factor"], 2);
  EXPECT_NEAR(shots[0]["t"].get<double>(), 12.5, 1e-9);
  // No renderer headless: said once, nothing written.
  EXPECT_EQ(CountLog("screen capture: no renderer, \"shot_12.5.png\" not written"), 1);
  EXPECT_TRUE(fs::is_empty(data.path));
  // A second press is a second shot.
  keys.held = true;
  engine->Step();
  EXPECT_EQ(Captures().size(), 2u);
}

TEST_F(FrontendScreenshot, RendererPixelsAreWrittenAsPngAtTwiceTheScreenSize) {
  engine->SetScreenSize(6, 4);
  FakeRenderer renderer(*engine);
  engine->SetScreenCapture(&renderer);
  engine->RunFor(3.25 - 1.0 / 60);
  keys.held = true;
  engine->Step();
  EXPECT_EQ(renderer.reads, 1);
  std::string png = ReadAll(data.path / "shot_3.25.png");
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(BE32(png, 16), 12u);
  EXPECT_EQ(BE32(png, 20), 8u);
  EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
  // The file holds the renderer's pixels.
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()), int(png.size()), &w,
                                            &h, &n, 4);
  ASSERT_TRUE(px) << stbi_failure_reason();
  EXPECT_EQ(std::vector<uint8_t>(px, px + size_t(w) * size_t(h) * 4), renderer.last.rgba);
  stbi_image_free(px);
}

// Any picture comes back from its PNG pixel for pixel, in any colour and
// alpha; a screen's flat areas compress to a small part of their raw size.
TEST(FrontendScreenshotPng, DecodesToTheSamePixels) {
  struct Case {
    const char* what;
    pf::Picture picture;
    double mostOfRaw;  // the PNG's size at most this part of the raw pixels'
  };
  pf::Picture flat{720, 1280, std::vector<uint8_t>(size_t(720) * 1280 * 4, 0)};
  for (size_t i = 0; i < flat.rgba.size(); i += 4) {
    size_t y = i / 4 / 720;
    flat.rgba[i] = 40, flat.rgba[i + 1] = uint8_t(80 + y / 10), flat.rgba[i + 2] = 200, flat.rgba[i + 3] = 255;
  }
  pf::Picture noise{97, 61, std::vector<uint8_t>(size_t(97) * 61 * 4)};
  uint32_t seed = 12345;
  for (auto& b : noise.rgba) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  Case cases[] = {
      {"one pixel", {1, 1, {1, 2, 3, 4}}, 100},
      {"an odd width, every byte different", PatternPicture(13, 7), 2},
      {"noise (does not compress)", noise, 1.1},
      {"a phone screen of sky", flat, 0.02},
  };
  for (auto& c : cases) {
    std::string png = pf::EncodePng(c.picture);
    ASSERT_FALSE(png.empty()) << c.what;
    EXPECT_LE(double(png.size()), c.mostOfRaw * double(c.picture.rgba.size())) << c.what;
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()), int(png.size()),
                                              &w, &h, &n, 4);
    ASSERT_TRUE(px) << c.what << ": " << stbi_failure_reason();
    EXPECT_EQ(w, c.picture.width) << c.what;
    EXPECT_EQ(h, c.picture.height) << c.what;
    EXPECT_EQ(n, 4) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(px, px + size_t(w) * size_t(h) * 4), c.picture.rgba) << c.what;
    stbi_image_free(px);
  }
  // A picture whose size does not match its pixels has no PNG.
  EXPECT_TRUE(pf::EncodePng({4, 4, std::vector<uint8_t>(10)}).empty());
}

TEST_F(FrontendScreenshot, NamesThatWouldLeaveTheDataFolderAreRefused) {
  FakeRenderer renderer(*engine);
  engine->SetScreenCapture(&renderer);
  const std::string bad[] = {"/tmp/shot.png", "../shot.png", "shots/../../shot.png", "shots\\shot.png",
                             std::string("shot\0.png", 9), "", "C:shot.png", "./shot.png", "shots//shot.png",
                             "shots/"};
  for (const std::string& name : bad) {
    SCOPED_TRACE(name);
    trace.events.clear();
    engine->CaptureScreenshot(name, 2);
    engine->Step();
    ASSERT_EQ(Captures().size(), 1u) << "the request is recorded";
    EXPECT_EQ(CountLog("screen capture refused: \"" + name + "\" is not a file name inside the data folder"), 1);
  }
  EXPECT_EQ(renderer.reads, 0);
  EXPECT_TRUE(fs::is_empty(data.path));
  EXPECT_FALSE(fs::exists(data.path.parent_path() / "shot.png"));
  // A sub-folder inside is fine.
  engine->CaptureScreenshot("shots/inside.png", 1);
  engine->Step();
  EXPECT_TRUE(fs::exists(data.path / "shots" / "inside.png"));
  // So is an odd size factor, within reason.
  trace.events.clear();
  engine->CaptureScreenshot("big.png", 64);
  engine->Step();
  EXPECT_EQ(CountLog("screen capture refused: size factor 64 is not between 1 and 8"), 1);
}

TEST(FrontendScreenshotData, DataFolderDefaultsToThePreferenceFilesFolder) {
  TempDir dir;
  pf::FilePrefStore prefs((dir.path / "prefs.json").string());
  pf::Engine e;
  e.SetPrefs(&prefs);
  EXPECT_EQ(fs::path(e.dataDir()), dir.path);
  pf::EngineConfig cfg;
  cfg.dataDir = "/somewhere/else";
  pf::Engine f(cfg);
  EXPECT_EQ(f.dataDir(), "/somewhere/else");
}

TEST(FrontendScreenshotSim, SpaceAtTwelveAndAHalfSecondsInTheHomeScene) {
  pf::SimOptions o;
  o.scene = "MainHome";
  o.scriptText = "at 12.5 key space\n";
  o.timeLimit = 13;
  auto trace = Simulate(o);
  auto shots = Events(trace, "capture");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0]["file"], "shot_12.5.png");
  EXPECT_EQ(shots[0]["factor"], 2);
}

}  // namespace

// The key works wherever the player is: every scene carries it, the round
// included, and shots taken while the round is paused get names of their own.
TEST(FrontendScreenshotKey, EveryScenePressedSpaceTakesAShot) {
  for (const char* scene : {"Start", "ovu 2", "MainHome", "MainGame"}) {
    SCOPED_TRACE(scene);
    pf::SimOptions o;
    o.scene = scene;
    o.noAds = true;
    o.timeLimit = 1.0;
    o.scriptText = "at 0.5 key space\n";
    auto shots = Events(Simulate(o), "capture");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0]["file"], "shot_0.5.png");
  }
  pf::SimOptions o;
  o.level = 1;
  o.noAds = true;
  o.timeLimit = 2.5;
  o.scriptText = "at 0.5 tap \"Pause Button\"\nat 1.0 key space\nat 2.0 key space\n";
  auto shots = Events(Simulate(o), "capture");
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0]["file"], "shot_1.png");
  EXPECT_EQ(shots[1]["file"], "shot_2.png");
}
