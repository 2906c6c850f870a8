// The game's art as the renderer sees it: every sprite the content names is
// drawn from content/art, rigs draw posed, won rounds celebrate, and
// `pinfall gallery` writes its contact sheets.
#include <gtest/gtest.h>
#include <functional>
#include <set>
#include <nlohmann/json.hpp>
#include "game/game.h"
#include "platform/anim/skeleton_animation.h"
#include "platform/render/frame_builder.h"
#include "platform/render/sprite_registry.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "render_support.h"

using namespace rendertest;

namespace {

using PlainJson = nlohmann::json;

// Walks a JSON tree and gathers sprite names by two rules: a string under the key "sprite" counts
// whatever it looks like, and a string anywhere else counts if it starts with "ui/" or "bg/". A
// name caught by both rules is stored once, since out is a set.
void CollectSprites(const PlainJson& j, std::set<std::string>& out) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "sprite" && it->is_string()) out.insert(it->get<std::string>());
      // Recurses into the value whatever its key is, so sprites nested deeper in components or
      // children are found too.
      CollectSprites(*it, out);
    }
  } else if (j.is_array()) {
    for (auto& e : j) CollectSprites(e, out);
  } else if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s.rfind("ui/", 0) == 0 || s.rfind("bg/", 0) == 0) out.insert(s);  // sprite lists of behaviours
  }
}

std::unique_ptr<pf::Engine> NewEngine() {
  pinfall::RegisterAllTypes();
  pf::EngineConfig cfg;
  cfg.contentDir = PINFALL_CONTENT_DIR;
  return std::make_unique<pf::Engine>(cfg);
}

// The rig test loads no scene, so nothing else would give it a camera to draw through.
void AddCamera(pf::Engine& e) {
  pf::GameObject* cam = e.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<pf::Camera>()->orthographicSize = 4;
}

}  // namespace

TEST(ArtSprites, EveryNamedSpriteIsDrawnFromTheArtFiles) {
  pf::Atlas atlas;
  pf::SpriteRegistry reg;
  std::vector<std::string> problems;
  reg.Load(PINFALL_CONTENT_DIR, atlas, problems);
  // A problem met while loading the art fails the test by itself, even if the sprites named by the
  // content are all there.
  for (auto& p : problems) ADD_FAILURE() << p;
  std::set<std::string> names;
  for (const char* sub : {"scenes", "templates", "levels"})
    for (auto& f : fs::recursive_directory_iterator(fs::path(PINFALL_CONTENT_DIR) / sub)) {
      if (f.path().extension() != ".json") continue;
      // The last two arguments turn exceptions off and allow comments. A file that does not parse
      // comes back as discarded and is passed over on the next line.
      PlainJson j = PlainJson::parse(ReadFile(f.path().string()), nullptr, false, true);
      if (!j.is_discarded()) CollectSprites(j, names);
    }
  // Guards against an empty pass: if the folders moved or the search broke, the loop below would
  // have nothing to check and would succeed.
  EXPECT_GT(names.size(), 40u);
  for (auto& n : names) {
    if (n == "ui/black" || n == "ui/white") continue;  // flat colour by design
    EXPECT_TRUE(reg.Has(n)) << n << " has no art and is drawn as a stand-in";
  }
  // Checked by name as well, whether or not the search above came across them in the JSON.
  for (const char* n : {"ui/objective_coin", "ui/objective_big_coin", "ui/objective_goblin", "ui/objective_princess",
                        "ui/btn_on", "ui/btn_off", "ui/btn_level_locked", "ui/btn_level_unlocked", "bg/bg1", "bg/bg2", "bg/bg3"})
    EXPECT_TRUE(reg.Has(n)) << n;
}

TEST(ArtSprites, PlatesIconsLabelsAndSpinAreReadWithClearMistakes) {
  pf::Atlas atlas;
  pf::SpriteRegistry reg;
  std::vector<std::string> problems;
  // One correct sprite and four with one mistake each: an unknown fit, a misspelt plate key, a
  // plate on a texture, and a spin that is not a number.
  reg.LoadText(R"({"sprites": {
      "ok": {"fit": "contain", "plate": {"color": "#ff0000", "outline": "#000000"}, "label": "GO", "spin": 90,
             "shapes": [{"shape": "circle", "radius": 0.3}]},
      "badFit": {"fit": "squash", "shapes": []},
      "badPlate": {"plate": {"colour": "#fff"}, "shapes": []},
      "plateOnTexture": {"plate": {}, "texture": {"kind": "gradient"}},
      "badSpin": {"spin": "fast", "shapes": []}
    }})",
               "art/extra.json", PINFALL_CONTENT_DIR, atlas, problems);
  // One problem for each faulty sprite and none for "ok".
  ASSERT_EQ(problems.size(), 4u);
  // Position 0 means that the message starts with the file and the sprite, so the mistake can be
  // found in the art files.
  for (auto& p : problems) EXPECT_EQ(p.find("art/extra.json: sprite \""), 0u) << p;
  // The sprite and the key must occur in the same message; two separate messages that hold one
  // each do not count.
  auto mentions = [&](const char* sprite, const char* key) {
    for (auto& p : problems)
      if (p.find(std::string("\"") + sprite + "\"") != std::string::npos && p.find(key) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(mentions("badFit", "\"fit\""));
  EXPECT_TRUE(mentions("badPlate", "colour"));
  EXPECT_TRUE(mentions("plateOnTexture", "\"plate\""));
  EXPECT_TRUE(mentions("badSpin", "\"spin\""));
  // The correct sprite is still usable although its neighbours in the same file were refused.
  const pf::SpriteDef& d = reg.Get("ok", atlas);
  EXPECT_TRUE(d.contain);
  EXPECT_TRUE(d.plate);
  EXPECT_EQ(d.label, "GO");
  EXPECT_FLOAT_EQ(d.spin, 90);
  // "#ff0000" has red at 255, which is stored as 1.
  EXPECT_FLOAT_EQ(d.plateFill.r, 1);
}

// A rig draws posed: the same hero in two clips gives two different pictures,
// and a won round rains confetti for a few seconds.
TEST(ArtRender, RigsPoseAndWonRoundsCelebrate) {
  auto e = NewEngine();
  AddCamera(*e);
  pf::GameObject* o = e->CreateObject("Hero Rig");
  auto* s = o->AddComponent<pf::SkeletonAnimation>();
  std::string err;
  s->skeletonData = pf::LoadSkeletonData(PINFALL_CONTENT_DIR, "skeletons/Hero", &err);
  ASSERT_TRUE(s->skeletonData) << err;
  ASSERT_FALSE(s->skeletonData->bones.empty());
  e->Step();
  pf::FrameBuilder fb;
  pf::DrawList a, b, c;
  // Builds one frame and returns a copy of its vertices. The copy keeps a picture comparable after
  // the draw list is built again, as happens with c below.
  auto frame = [&](pf::DrawList& out) {
    fb.Build(*e, 360, 640, out);
    return std::vector<pf::Vertex>(out.vertices.begin(), out.vertices.end());
  };
  s->SetAnimation(0, "idle", true);
  auto idle = frame(a);
  EXPECT_EQ(fb.stats().items, 1);
  EXPECT_GT(idle.size(), 100u);
  s->SetAnimation(0, "run", true);
  // Nine steps at 60 a second move the run clip 0.15 s on, away from its first pose.
  for (int i = 0; i < 9; ++i) e->Step();
  auto run = frame(b);
  // Sizes are compared first. If they differ the loop does not start, so run[i] is never read past
  // its end.
  bool differs = idle.size() != run.size();
  for (size_t i = 0; !differs && i < idle.size(); ++i) differs = idle[i].x != run[i].x || idle[i].y != run[i].y;
  EXPECT_TRUE(differs);
  EXPECT_LE(a.drawCalls(), 2);

  // The vertex count just before the win is the baseline: the confetti has to add more than 100
  // vertices to it.
  size_t before = frame(c).size();
  e->ReportOutcome("won");
  // Half a second, enough for the confetti to be in the air.
  for (int i = 0; i < 30; ++i) e->Step();
  size_t party = frame(c).size();
  EXPECT_GT(party, before + 100) << "no confetti";
  // Five more seconds. The count must have dropped below the peak by then; it need not be back at
  // the baseline.
  for (int i = 0; i < 5 * 60; ++i) e->Step();
  EXPECT_LT(frame(c).size(), party) << "the confetti never stops";
}

TEST(ArtGallery, WritesContactSheetsOfCharactersPropsAndUi) {
  TempFolder dir("art-gallery");
  // Runs the real program through the shell, with its output and error streams sent to files in
  // the temporary folder so that both can be read afterwards.
  int rc = Shell(std::string(PINFALL_EXE) + " gallery --out " + Quote(dir.path.string()) + " --sounds " +
                 Quote(dir / "sounds") + " > " + Quote(dir / "out.txt") +
                 " 2> " + Quote(dir / "err.txt"));
  ASSERT_EQ(rc, 0) << ReadFile(dir / "err.txt");
  // Text on the error stream fails the test even when the exit code is 0.
  EXPECT_EQ(ReadFile(dir / "err.txt"), "") << "the art logs problems";
  for (const char* sheet : {"characters_Hero", "characters_Goblin", "characters_Princess", "props", "backgrounds", "ui"}) {
    SCOPED_TRACE(sheet);
    Png png;
    ASSERT_TRUE(png.Load(dir / (std::string(sheet) + ".png")));
    EXPECT_GE(png.width, 300);
    // Something is drawn on the sheet's light backdrop.
    int drawn = png.Count(0, 0, png.width, png.height, [](int r, int g, int b) { return r + g + b < 500; });
    // More than a fiftieth of the sheet, so 1800 pixels on one of 300 by 300.
    EXPECT_GT(drawn, png.width * png.height / 50);
  }
  // The sounds to listen to: a WAV header and 0.3 s of 16-bit samples.
  std::string wav = ReadFile(dir / "sounds/sfx_pin.wav");
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // 0.3 s at 22050 samples a second is 6615 samples of two bytes each; with the 44-byte header
  // that makes 13274 bytes.
  EXPECT_EQ(wav.size(), 44u + 2u * 6615u);
  EXPECT_TRUE(fs::exists(dir / "sounds/music_theme.wav"));
}
