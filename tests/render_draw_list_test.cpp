// The renderer's CPU side, without any GL: what a frame's draw list holds,
// how content describes vector art, and the UI anchors.
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <memory>
#include "game/game.h"
#include "platform/content/template.h"
#include "platform/core/log.h"
#include "platform/render/frame_builder.h"
#include "platform/render/shape_renderer.h"
#include "platform/render/sprite_registry.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui.h"

namespace {

struct Rgba {
  int r, g, b, a;
};
Rgba Unpack(uint32_t c) { return {int(c & 255), int((c >> 8) & 255), int((c >> 16) & 255), int(c >> 24)}; }

std::unique_ptr<pf::Engine> NewEngine(int w = 720, int h = 1280) {
  pinfall::RegisterAllTypes();
  pf::EngineConfig cfg;
  cfg.contentDir = PINFALL_CONTENT_DIR;
  cfg.screenWidth = w;
  cfg.screenHeight = h;
  return std::make_unique<pf::Engine>(cfg);
}

pf::GameObject* AddCamera(pf::Engine& e) {
  pf::GameObject* cam = e.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<pf::Camera>()->orthographicSize = 8;
  return cam;
}

pf::GameObject* Instantiate(pf::Engine& e, const std::string& json, const std::string& file, std::string* err) {
  pf::Template t = e.templates().Parse(json, file, err);
  return t ? e.Instantiate(t, nullptr) : nullptr;
}

}  // namespace

// The heaviest fixture in the game scene: its 400 drops and the HUD fit in a
// few draw calls, with the liquid field drawn before the screen, and every
// command's indices inside its vertices.
TEST(RenderDrawList, HeavyLevelStaysWithinTheDrawCallBudget) {
  auto e = NewEngine();
  std::string err;
  pf::Template level = e->templates().LoadFile(PINFALL_FIXTURE_DIR "/render/heavy.json", &err);
  ASSERT_TRUE(level) << err;
  e->templates().Put("levels/Level 1", level);
  e->prefs().SetInt("CurrentLevel", 1);
  bool inGame = e->LoadSceneNow("MainGame", &err);
  if (!inGame) {
    AddCamera(*e);
    e->Instantiate(level, nullptr);
  }
  e->RunFor(3.5);
  pf::FrameBuilder fb;
  pf::Log log;
  fb.LoadResources(PINFALL_CONTENT_DIR, &log);
  pf::DrawList list;
  fb.Build(*e, 720, 1280, list);
  EXPECT_EQ(fb.stats().drops, 400);
  EXPECT_LE(list.drawCalls(), 16);
  EXPECT_GE(fb.stats().items, 30);
  if (inGame) {
    EXPECT_GE(fb.stats().uiElements, 5);
  }
  bool screenSeen = false;
  for (auto& c : list.cmds) {
    if (c.pass == pf::Pass::Screen) {
      screenSeen = true;
    } else {
      EXPECT_FALSE(screenSeen) << "a liquid-field command after the screen's";
    }
    EXPECT_GT(c.indexCount, 0u);
    for (uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; ++i) {
      ASSERT_LT(c.baseVertex + list.indices[i], list.vertices.size());
      // Drawn flat: no texture; drawn without blending: opaque as well.
      const pf::Vertex& v = list.vertices[c.baseVertex + list.indices[i]];
      if (c.pipeline == pf::Pipeline::Flat) {
        ASSERT_LT(v.u, 0) << "a textured vertex in the flat pipeline";
      }
      if (!c.blend) {
        ASSERT_EQ(v.rgba >> 24, 255u) << "a translucent vertex drawn without blending";
      }
    }
  }
  // The UI, last: through the atlas, or flat where a long run needs no texture.
  EXPECT_TRUE(list.cmds.back().pipeline == pf::Pipeline::Atlas || list.cmds.back().pipeline == pf::Pipeline::Flat);
}

// Sorting layer first, then order, then creation: a shape on "Background"
// draws under everything, order 5 above order 1.
TEST(RenderDrawList, SortingLayersAndOrdersDecideWhatIsOnTop) {
  auto e = NewEngine();
  AddCamera(*e);
  std::string err;
  ASSERT_TRUE(Instantiate(*e, R"({"name": "Art", "children": [
    {"name": "Red", "components": [{"type": "ShapeRenderer", "sortingOrder": 5,
      "shapes": [{"shape": "rect", "size": [2, 2], "color": "#ff0000"}]}]},
    {"name": "Green", "components": [{"type": "ShapeRenderer", "sortingOrder": 1,
      "shapes": [{"shape": "circle", "radius": 1, "color": "#00ff00"}]}]},
    {"name": "Blue", "components": [{"type": "ShapeRenderer", "sortingLayer": "Background", "sortingOrder": 100,
      "shapes": [{"shape": "roundedRect", "size": [3, 1], "radius": 0.2, "color": "#0000ff"}]}]},
    {"name": "Off", "position": [40, 0], "components": [{"type": "ShapeRenderer",
      "shapes": [{"shape": "rect", "color": "#ffffff"}]}]}]})",
                          "art.json", &err))
      << err;
  e->Step();
  pf::FrameBuilder fb;
  pf::DrawList list;
  fb.Build(*e, 720, 1280, list);
  std::vector<char> order;
  for (auto& v : list.vertices) {
    Rgba c = Unpack(v.rgba);
    if (c.a < 200) continue;  // the soft fringes
    char k = c.r == 255 && c.g == 0 ? 'R' : c.g == 255 && c.r == 0 ? 'G' : c.b == 255 && c.r == 0 ? 'B' : '?';
    if (order.empty() || order.back() != k) order.push_back(k);
  }
  EXPECT_EQ(std::string(order.begin(), order.end()), "BGR");
  EXPECT_EQ(fb.stats().culled, 1);  // the one 40 units off to the side
  EXPECT_EQ(list.drawCalls(), 1);
}

// Fill amount cuts an image from the right; nothing is left at 0.
TEST(RenderDrawList, FillAmountCutsTheImageFromTheRight) {
  struct Case {
    float fill;
    float maxX;  // pixels: the bar spans 160..560 at 720 wide
  } cases[] = {{1.0f, 561}, {0.5f, 361}, {0.25f, 261}};
  for (auto& c : cases) {
    auto e = NewEngine();
    std::string err;
    pf::GameObject* root = Instantiate(*e, R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Bar", "position": [360, 640], "components": [{"type": "Image", "size": [400, 40]}]}]})",
                                       "bar.json", &err);
    ASSERT_TRUE(root) << err;
    root->FindChild("Bar")->GetComponent<pf::Image>()->fillAmount = c.fill;
    e->Step();
    pf::FrameBuilder fb;
    pf::DrawList list;
    fb.Build(*e, 720, 1280, list);
    ASSERT_FALSE(list.vertices.empty()) << "fill " << c.fill;
    float maxX = 0, minX = 1e9f;
    for (auto& v : list.vertices) maxX = std::max(maxX, v.x), minX = std::min(minX, v.x);
    EXPECT_LE(maxX, c.maxX) << "fill " << c.fill;
    EXPECT_GT(maxX, c.maxX - 3) << "fill " << c.fill;
    EXPECT_LT(minX, 161) << "fill " << c.fill;
    root->FindChild("Bar")->GetComponent<pf::Image>()->fillAmount = 0;
    fb.Build(*e, 720, 1280, list);
    EXPECT_TRUE(list.vertices.empty());
  }
}

// A missing font says so once and draws no text; the rest of the frame is
// drawn as usual. With the font, each glyph is a quad (with its outline and shadow).
TEST(RenderDrawList, MissingFontLogsOnceAndDrawsNoText) {
  auto e = NewEngine();
  std::string err;
  ASSERT_TRUE(Instantiate(*e, R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Label", "position": [360, 640], "components": [{"type": "Text", "text": "ABC", "fontSize": 50}]}]})",
                          "label.json", &err))
      << err;
  e->Step();
  pf::RenderSettings noFont;
  noFont.fontPath = "/nonexistent/font.ttf";
  pf::FrameBuilder without(noFont), with;
  pf::Log log;
  without.LoadResources(PINFALL_CONTENT_DIR, &log);
  pf::DrawList a, b;
  without.Build(*e, 720, 1280, a);
  without.Build(*e, 720, 1280, a);
  with.Build(*e, 720, 1280, b);
  int fontLines = int(std::count_if(log.lines().begin(), log.lines().end(),
                                    [](const std::string& l) { return l.find("no font") != std::string::npos; }));
  EXPECT_EQ(fontLines, 1);
  EXPECT_EQ(a.vertices.size(), 0u);
  // Three glyphs, each drawn as an eight-way ink outline, a shadow and itself.
  EXPECT_EQ(b.vertices.size(), 3u * 10u * 4u);
}

// Shapes in content: a mistake names the file, the object and the field.
TEST(RenderContent, ShapeMistakesNameFileObjectAndField) {
  struct Case {
    const char* shapes;
    const char* says;
  } cases[] = {
      {R"([{"shape": "polygon", "points": [[0, 0], [1, 0]]}])", "at least 3"},
      {R"([{"shape": "hexagon"}])", "hexagon"},
      {R"([{"shape": "rect", "colour": "#ff0000"}])", "colour"},
      {R"([{"shape": "circle", "radius": -1}])", "radius"},
      {R"([{"size": [1, 1]}])", "\"shape\""},
  };
  for (auto& c : cases) {
    auto e = NewEngine();
    std::string err;
    std::string json = std::string(R"({"name": "Thing", "components": [{"type": "ShapeRenderer", "shapes": )") +
                       c.shapes + "}]}";
    pf::Template t = e->templates().Parse(json, "bad_art.json", &err);
    EXPECT_FALSE(t) << c.shapes;
    EXPECT_NE(err.find("bad_art.json"), std::string::npos) << err;
    EXPECT_NE(err.find("Thing"), std::string::npos) << err;
    EXPECT_NE(err.find("shapes"), std::string::npos) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
}

// The game's words for the renderer come from the style data: each tag's
// order, colours and look, the layers never drawn or drawn as another tag;
// the engine names none, and each mistake is one line naming the file, the
// tag or layer and the key.
TEST(RenderContent, TagAndLayerStylesComeFromTheStyleData) {
  pf::Atlas atlas;
  pf::SpriteRegistry reg;
  std::vector<std::string> problems;
  EXPECT_EQ(reg.StyleOfTag("Ground").order, -15) << "no tag is known before the style is read";
  EXPECT_EQ(reg.StyleOfLayer("Drag"), nullptr);
  reg.LoadText(R"({
    "tags": {
      "Floor": {"order": -20, "fill": "#804020", "look": "ground"},
      "Hero": {"order": 5, "fill": "#3a7bd5", "outline": "#1d3f73", "figure": "helmeted", "defaultFigure": true},
      "Imp": {"figure": "eared"},
      "Mark": {"hidden": true},
      "Goo": {"liquid": "lava"},
      "Bad": {"look": "sparkle", "liquid": "tea", "colour": "#fff"}
    },
    "layers": {"Touch": {"hidden": true}, "Cord": {"drawAs": "Floor", "skipTriggers": true}, "Odd": {"shown": 1}},
    "confettiOn": "cleared"
  })",
               "art/style.json", PINFALL_CONTENT_DIR, atlas, problems);
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "art/style.json: \"tags\", tag \"Bad\", \"look\": unknown look \"sparkle\"",
                          "art/style.json: \"tags\", tag \"Bad\", \"liquid\": expected \"water\" or \"lava\"",
                          "art/style.json: \"tags\", tag \"Bad\", \"colour\": unknown key",
                          "art/style.json: \"layers\", layer \"Odd\", \"shown\": unknown key",
                      }));
  const pf::TagStyle& floor = reg.StyleOfTag("Floor");
  EXPECT_EQ(floor.order, -20);
  EXPECT_EQ(floor.look, pf::ColliderLook::Ground);
  pf::Color fill, line;
  ASSERT_TRUE(reg.TagColor("Floor", fill, line));
  EXPECT_NEAR(line.r, 0x80 / 255.0f * 0.55f, 1e-4f) << "a fill alone gets a darker outline";
  ASSERT_TRUE(reg.TagColor("Hero", fill, line));
  EXPECT_NEAR(line.b, 0x73 / 255.0f, 1e-4f);
  EXPECT_FALSE(reg.TagColor("Imp", fill, line));
  EXPECT_TRUE(reg.StyleOfTag("Mark").hidden);
  EXPECT_EQ(reg.StyleOfTag("Goo").liquid, 1);
  EXPECT_EQ(reg.StyleOfTag("Nobody").order, -15);
  EXPECT_EQ(reg.defaultFigureTag(), "Hero");
  EXPECT_EQ(reg.FigureTagOfPath("skeletons/imp_rig.json"), "Imp");
  EXPECT_EQ(reg.FigureTagOfPath("skeletons/hero.json"), "") << "the default figure is the fallback, not a match";
  ASSERT_TRUE(reg.StyleOfLayer("Touch"));
  EXPECT_TRUE(reg.StyleOfLayer("Touch")->hidden);
  ASSERT_TRUE(reg.StyleOfLayer("Cord"));
  EXPECT_EQ(reg.StyleOfLayer("Cord")->drawAs, "Floor");
  EXPECT_EQ(reg.confettiOutcome, "cleared");
}

// Sprite files: what is sound is kept, each mistake is one line naming the
// file and sprite; names nobody described get stand-ins by their words.
TEST(RenderContent, SpriteFilesAndStandIns) {
  pf::Atlas atlas;
  pf::SpriteRegistry reg;
  std::vector<std::string> problems;
  reg.LoadText(R"({
    "sortingLayers": ["Back", "Default", "Front"],
    "fallbackColors": {"Ground": "#112233"},
    "sprites": {
      "ui/icon_coin": {"shapes": [{"shape": "circle", "radius": 0.5, "color": "#ffcc00"}]},
      "ui/sky": {"texture": {"kind": "gradient", "from": "#000000", "to": "#ffffff", "size": [4, 32]}},
      "ui/broken": {"shapes": [{"shape": "line", "points": [[0, 0]]}]},
      "ui/missing": {"image": "art/nothing_here.png"},
      "ui/odd": {"texture": {"kind": "plaid"}}
    }})",
               "art/test.json", PINFALL_CONTENT_DIR, atlas, problems);
  ASSERT_EQ(problems.size(), 3u);
  for (auto& p : problems) EXPECT_EQ(p.find("art/test.json: sprite \"ui/"), 0u) << p;
  EXPECT_NE(problems[0].find("ui/broken"), std::string::npos);
  EXPECT_TRUE(reg.Has("ui/icon_coin"));
  EXPECT_EQ(reg.Get("ui/icon_coin", atlas).shapes.size(), 1u);
  EXPECT_TRUE(reg.Get("ui/sky", atlas).textured);
  EXPECT_FALSE(reg.Has("ui/broken"));
  EXPECT_LT(reg.LayerIndex("Back"), reg.LayerIndex("Front"));
  EXPECT_EQ(reg.LayerIndex("Nowhere"), reg.LayerIndex("Default"));
  pf::Color fill, line;
  ASSERT_TRUE(reg.TagColor("Ground", fill, line));
  EXPECT_NEAR(fill.b, 0x33 / 255.0f, 1e-3f);

  // The words that pick a stand-in are the style data's: without it a
  // button is a plain grey panel with nothing to say.
  EXPECT_EQ(int(reg.Get("ui/btn_play", atlas).standIn), int(pf::StandIn::Rounded));
  EXPECT_EQ(reg.Get("ui/btn_play", atlas).label, "");
  pf::SpriteRegistry styled;
  std::ifstream in(std::string(PINFALL_CONTENT_DIR) + "/art/style.json");
  std::stringstream style;
  style << in.rdbuf();
  styled.LoadText(style.str(), "art/style.json", PINFALL_CONTENT_DIR, atlas, problems);
  ASSERT_EQ(problems.size(), 3u) << problems.back();
  struct Case {
    const char* name;
    pf::StandIn look;
    const char* label;
  } cases[] = {
      {"ui/start_bg", pf::StandIn::Gradient, ""},  // "start" is not "star"
      {"ui/btn_play", pf::StandIn::Rounded, "PLAY"},
      {"ui/btn_close", pf::StandIn::Rounded, "\u00d7"},
      {"ui/btn_level_locked", pf::StandIn::Lock, ""},
      {"ui/btn_level_unlocked", pf::StandIn::None, ""},  // shows nothing
      {"ui/panel_bg", pf::StandIn::Rounded, ""},         // a panel, not a backdrop
      {"ui/icon_life", pf::StandIn::Heart, ""},
      {"coin_silver", pf::StandIn::Coin, ""},
      {"gem_red", pf::StandIn::Gem, ""},
      {"rock_piece", pf::StandIn::Stone, ""},
      {"ui/black", pf::StandIn::Box, ""},
      {"", pf::StandIn::Box, ""},
  };
  for (auto& c : cases) {
    const pf::SpriteDef& d = styled.Get(c.name, atlas);
    EXPECT_EQ(int(d.standIn), int(c.look)) << c.name;
    EXPECT_EQ(d.label, c.label) << c.name;
  }
  EXPECT_NEAR(styled.Get("coin_silver", atlas).fill.r, 0xc3 / 255.0f, 1e-4f) << "a colour word colours the coin";
}

// Stand-in rules and figure poses are checked like the rest of the style:
// one line for each mistake, naming the rule or pose and the key.
TEST(RenderContent, StandInRulesAndFigurePosesReportTheirMistakes) {
  pf::Atlas atlas;
  pf::SpriteRegistry reg;
  std::vector<std::string> problems;
  reg.LoadText(R"({
    "standIns": {
      "rules": [
        {"words": ["knob*"], "look": "circle", "fill": "#ff0000", "label": true},
        {"words": ["thing"], "look": "blob"},
        {"look": "box"},
        {"words": "thing", "look": "box"}
      ],
      "labelSigns": {"up": "▲"},
      "colours": {"teal": "#008080", "murky": 3},
      "glitter": true
    },
    "figurePoses": {"walk": ["Stroll"], "attack": ["=swing"], "dance": ["jig"]},
    "tags": {"Imp": {"figure": "eared", "bowSkins": ["Crossbow"], "swordSkins": "blade"}}
  })",
               "art/style.json", PINFALL_CONTENT_DIR, atlas, problems);
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "art/style.json: \"tags\", tag \"Imp\", \"swordSkins\": expected a list of words",
                          "art/style.json: \"standIns\", \"rules\", rule 2, \"look\": unknown look \"blob\"",
                          "art/style.json: \"standIns\", \"rules\", rule 3, \"words\": missing: the words of the name that pick this look",
                          "art/style.json: \"standIns\", \"rules\", rule 4, \"words\": expected a list of words",
                          "art/style.json: \"standIns\", \"colours\", \"murky\": expected a list of 3 to 4 numbers, got the number 3",
                          "art/style.json: \"standIns\", \"glitter\": unknown key",
                          "art/style.json: \"figurePoses\", \"dance\": unknown pose (walk, die, win, attack)",
                      }));
  const pf::SpriteDef& knob = reg.Get("knobs_up_teal", atlas);
  EXPECT_EQ(int(knob.standIn), int(pf::StandIn::Circle));
  EXPECT_EQ(knob.label, "KNOBS ▲ TEAL");
  EXPECT_NEAR(knob.fill.g, 0x80 / 255.0f, 1e-4f);
  EXPECT_EQ(int(reg.Get("thing", atlas).standIn), int(pf::StandIn::Rounded)) << "a broken rule is left out";
  EXPECT_EQ(reg.figurePoses.walk, std::vector<std::string>{"stroll"});
  EXPECT_TRUE(pf::ClipMatches("swing", reg.figurePoses.attack));
  EXPECT_FALSE(pf::ClipMatches("swing_low", reg.figurePoses.attack)) << "\"=swing\" is the whole name";
  EXPECT_TRUE(pf::ClipMatches("fast_stroll", reg.figurePoses.walk));
  EXPECT_EQ(reg.StyleOfTag("Imp").bowSkins, std::vector<std::string>{"crossbow"});
}

// A particle effect's look, size and place come from the style's
// "particleLooks" by the words of its name; without data only a look's own
// name is drawn as that look. Broken rules are reported and left out.
TEST(RenderContent, ParticleLooksComeFromTheStyleData) {
  pf::Atlas atlas;
  std::vector<std::string> problems;
  pf::SpriteRegistry styled;
  std::ifstream in(std::string(PINFALL_CONTENT_DIR) + "/art/style.json");
  std::stringstream style;
  style << in.rdbuf();
  styled.LoadText(style.str(), "art/style.json", PINFALL_CONTENT_DIR, atlas, problems);
  using L = pf::ParticleLook;
  struct Case {
    const char* name;
    L look;      // with the game's style
    float size;
    float dy;
    L bare;      // with no style data
  } cases[] = {
      {"fire", L::Fire, 1, -0.45f, L::Fire},       // a burning character, from its feet
      {"flame", L::Fire, 0.6f, 0, L::Burst},       // the sword's small flame
      {"toxic", L::Toxic, 1, 0, L::Toxic},
      {"Smoke", L::Smoke, 1, 0, L::Smoke},
      {"melt", L::Melt, 1, 0, L::Melt},
      {"sparkle", L::Sparkle, 1, 0, L::Sparkle},
      {"celebrate", L::Confetti, 1, 0, L::Burst},
      {"glow", L::Burst, 1, 0, L::Burst},
  };
  pf::ParticleLooks none;
  for (const Case& c : cases) {
    pf::ParticleLookRule r = styled.particleLooks.Find(c.name);
    EXPECT_EQ(int(r.look), int(c.look)) << c.name;
    EXPECT_FLOAT_EQ(r.size, c.size) << c.name;
    EXPECT_FLOAT_EQ(r.offset.y, c.dy) << c.name;
    EXPECT_EQ(int(none.Find(c.name).look), int(c.bare)) << c.name;
  }

  pf::SpriteRegistry reg;
  problems.clear();
  reg.LoadText(R"({"particleLooks": [
        {"words": ["ember"], "look": "fire", "size": 0.5},
        {"words": ["ooze"], "look": "slime"},
        {"look": "smoke"},
        {"words": ["mist"], "look": "smoke", "size": 0}
      ]})",
               "art/style.json", PINFALL_CONTENT_DIR, atlas, problems);
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "art/style.json: \"particleLooks\", rule 2, \"look\": unknown look \"slime\"",
                          "art/style.json: \"particleLooks\", rule 3, \"words\": missing: the words of the name that pick this look",
                          "art/style.json: \"particleLooks\", rule 4, \"size\": expected a size above 0",
                      }));
  EXPECT_FLOAT_EQ(reg.particleLooks.Find("ember_glow").size, 0.5f);
  EXPECT_EQ(int(reg.particleLooks.Find("ooze").look), int(L::Burst)) << "a broken rule is left out";
}

// The whole reference canvas is always on the screen: a taller screen fits
// its width and has more canvas above and below, a wider one fits its height.
// An anchored corner item stays in its corner, a centred one in the middle.
TEST(RenderUi, AnchorsKeepCornerItemsInTheirCorners) {
  struct Case {
    int w, h;
  } screens[] = {{1080, 2340}, {720, 1280}, {1280, 1280}, {1280, 720}};
  for (auto& s : screens) {
    auto e = NewEngine(s.w, s.h);
    std::string err;
    pf::GameObject* canvas = Instantiate(*e, R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Coins", "position": [60, 1220], "components": [{"type": "UiAnchor", "anchor": [0, 1]},
        {"type": "Image", "size": [80, 80]}]},
      {"name": "Gear", "position": [660, 1220], "components": [{"type": "UiAnchor", "anchor": [1, 1]},
        {"type": "Button", "size": [80, 80]}]},
      {"name": "Middle", "position": [360, 640], "components": [{"type": "Image"}]}]})",
                                         "anchors.json", &err);
    ASSERT_TRUE(canvas) << err;
    e->RunFrames(2);
    float scale = std::min(float(s.w) / 720.0f, float(s.h) / 1280.0f);
    pf::Vec2 coins, gear, middle;
    ASSERT_TRUE(pf::UiScreenPoint(*canvas->FindChild("Coins"), coins));
    ASSERT_TRUE(pf::UiScreenPoint(*canvas->FindChild("Gear"), gear));
    ASSERT_TRUE(pf::UiScreenPoint(*canvas->FindChild("Middle"), middle));
    EXPECT_NEAR(coins.x, 60 * scale, 0.5f) << s.w << "x" << s.h;
    EXPECT_NEAR(coins.y, float(s.h) - 60 * scale, 0.5f) << s.w << "x" << s.h;
    EXPECT_NEAR(gear.x, float(s.w) - 60 * scale, 0.5f) << s.w << "x" << s.h;
    EXPECT_NEAR(gear.y, float(s.h) - 60 * scale, 0.5f) << s.w << "x" << s.h;
    EXPECT_NEAR(middle.x, float(s.w) * 0.5f, 0.5f) << s.w << "x" << s.h;
    EXPECT_NEAR(middle.y, float(s.h) * 0.5f, 0.5f) << s.w << "x" << s.h;
    // The input finds the button where it is drawn.
    EXPECT_EQ(pf::UiButtonAt(*e, gear), canvas->FindChild("Gear")->GetComponent<pf::Button>());
  }
}
