// Buttons on a canvas: where they are on the screen, which one a pointer
// hits, press-and-release clicks, full-screen modal canvases, and bindings
// that are broken in the content.
#include "rounds_support.h"

using namespace roundstest;

namespace {

class Counter : public pf::Component {
 public:
  int32_t hits = 0;
  int32_t total = 0;
  void Hit() { ++hits; }
  void Add(int32_t n) { total += n; }
};

void RegisterCounter() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterTypes();
  pf::TypeRegistry::Get()
      .Register<Counter>("RoundsTestCounter")
      .Field("hits", &Counter::hits)
      .Operation("Hit", &Counter::Hit)
      .Operation("Add", &Counter::Add);
}

// One pointer event a frame, from a list.
class Pointer : public pf::InputSource {
 public:
  struct Ev { bool press; pf::Vec2 px; };
  std::vector<Ev> events;
  void Poll(pf::Input& in, double, uint64_t) override {
    if (events.empty()) return;
    Ev e = events.front();
    events.erase(events.begin());
    in.pointerPosition = e.px;
    if (e.press) { in.pointerPressed = true; in.pointerHeld = true; }
    else { in.pointerReleased = true; in.pointerHeld = false; }
  }
};

// A canvas with buttons A and B overlapping at (360, 640) (B later, so on
// top), a hidden one, a disabled one, and an overlay canvas above with C.
const char* kUi = R"({"name": "UI Root", "components": [{"type": "RoundsTestCounter"}], "children": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "A", "position": [360, 640], "components": [{"type": "Button", "target": {"ref": ""},
       "component": "RoundsTestCounter", "operation": "Add", "argument": 1, "size": [200, 100]}]},
    {"name": "Panel", "position": [300, 600], "children": [
      {"name": "B", "position": [60, 40], "components": [{"type": "Button", "target": {"ref": ""},
         "component": "RoundsTestCounter", "operation": "Add", "argument": 10, "size": [100, 100]}]}]},
    {"name": "Hidden", "active": false, "position": [100, 100], "components": [{"type": "Button", "target": {"ref": ""},
       "component": "RoundsTestCounter", "operation": "Hit"}]},
    {"name": "Disabled", "position": [600, 100], "components": [{"type": "Button", "target": {"ref": ""},
       "component": "RoundsTestCounter", "operation": "Hit", "interactable": false}]}]},
  {"name": "Overlay", "components": [{"type": "Canvas", "sortingOrder": 5}], "children": [
    {"name": "C", "position": [360, 200], "components": [{"type": "Button", "target": {"ref": ""},
       "component": "RoundsTestCounter", "operation": "Add", "argument": 100, "size": [720, 100]}]}]}]})";

struct RoundsUiTest : ::testing::Test {
  void SetUp() override {
    RegisterCounter();
    pf::EngineConfig cfg;
    cfg.contentDir = PINFALL_CONTENT_DIR;
    engine = std::make_unique<pf::Engine>(cfg);
    engine->SetAdServices(&ads);
    engine->SetInputSource(&pointer);
    std::string err;
    auto t = engine->templates().Parse(kUi, "ui.json", &err);
    ASSERT_TRUE(t) << err;
    root = engine->Instantiate(t, nullptr);
    counter = root->GetComponent<Counter>();
  }
  std::string Hit(pf::Vec2 px) {
    pf::Button* b = pf::UiButtonAt(*engine, px);
    return b ? b->gameObject().name() : "-";
  }
  pf::ScriptedAdServices ads;
  Pointer pointer;
  std::unique_ptr<pf::Engine> engine;
  pf::GameObject* root = nullptr;
  Counter* counter = nullptr;
};

}  // namespace

TEST_F(RoundsUiTest, TopmostButtonUnderThePointer) {
  struct Case { pf::Vec2 px; const char* hit; };
  const Case cases[] = {
      {{360, 640}, "B"},    // B is later in the tree: on top of A
      {{270, 640}, "A"},    // outside B, inside A
      {{461, 640}, "-"},    // just past A's right edge
      {{460, 690}, "A"},    // edges and corners are inside
      {{360, 691}, "-"},    // above both
      {{100, 100}, "-"},    // hidden
      {{600, 100}, "-"},    // not interactable
      {{360, 200}, "C"},    // the overlay canvas
  };
  for (auto& c : cases) EXPECT_EQ(Hit(c.px), c.hit) << c.px.x << "," << c.px.y;
  // Canvas pixels to the screen: scaled by height, bottom left on the
  // screen's bottom left, centred horizontally.
  struct Screen { int w, h; pf::Vec2 b; };
  const Screen screens[] = {{720, 1280, {360, 640}}, {1080, 1280, {540, 640}}, {720, 1600, {360, 800}},
                            {1440, 2560, {720, 1280}}};
  for (auto& s : screens) {
    engine->SetScreenSize(s.w, s.h);
    pf::Vec2 px;
    ASSERT_TRUE(pf::UiScreenPoint(*root->FindPath("Canvas/Panel/B"), px));
    EXPECT_FLOAT_EQ(px.x, s.b.x) << s.w << "x" << s.h;
    EXPECT_FLOAT_EQ(px.y, s.b.y) << s.w << "x" << s.h;
    EXPECT_EQ(Hit(s.b), "B");
  }
  pf::Vec2 px;
  EXPECT_FALSE(pf::UiScreenPoint(*root, px));  // not under a canvas
}

TEST_F(RoundsUiTest, PressAndReleaseOverTheSameButtonClicks) {
  pointer.events = {{true, {360, 640}}, {false, {365, 645}},   // B: click
                    {true, {270, 640}}, {false, {360, 640}},   // A pressed, released over B: nothing
                    {true, {360, 200}}, {false, {360, 201}},   // C
                    {true, {10, 10}},   {false, {360, 640}}};  // nothing pressed
  engine->RunFrames(8);
  EXPECT_EQ(counter->total, 110);
}

TEST_F(RoundsUiTest, ModalCanvasTakesThePointer) {
  struct Watcher : pf::Component {
    int presses = 0;
    void Update() override { presses += engine().input().pointerPressed; }
  };
  auto* w = root->AddComponent<Watcher>();
  // A press on a button is the button's; one beside every button reaches the world.
  pointer.events = {{true, {360, 640}}, {false, {360, 640}}, {true, {20, 1200}}, {false, {20, 1200}}};
  engine->RunFrames(4);
  EXPECT_EQ(counter->total, 10);
  EXPECT_EQ(w->presses, 1);
  root->FindChild("Overlay")->GetComponent<pf::Canvas>()->modal = true;
  pointer.events = {{true, {360, 640}}, {false, {360, 640}}, {true, {360, 200}}, {false, {360, 200}},
                    {true, {20, 1200}}, {false, {20, 1200}}};
  engine->RunFrames(6);
  // B sits below the modal canvas: not clicked; the world saw no press; C still works.
  EXPECT_EQ(counter->total, 110);
  EXPECT_EQ(w->presses, 1);
}

TEST(RoundsUiBindings, BrokenBindingsAreReportedWithFileObjectAndField) {
  RegisterCounter();
  struct Case {
    const char* button;
    std::vector<std::string> mention;
  };
  const Case cases[] = {
      {R"({"type": "Button", "component": "RoundsTestCounter", "operation": "Hit"})", {"Button.target", "no target"}},
      {R"({"type": "Button", "target": {"ref": ""}, "component": "UIManager", "operation": "NextLevel"})",
       {"Button.component", "UIManager"}},
      {R"({"type": "Button", "target": {"ref": ""}, "component": "RoundsTestCounter", "operation": "NextLeve"})",
       {"Button.operation", "NextLeve"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.button);
    pf::ScriptedAdServices ads;
    pf::EngineConfig cfg;
    cfg.contentDir = PINFALL_CONTENT_DIR;
    pf::Engine e(cfg);
    e.SetAdServices(&ads);
    std::string text = std::string(R"({"name": "Root", "components": [{"type": "RoundsTestCounter"}], "children": [
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [{"name": "Broken", "components": [)") +
                       c.button + "]}]}]}";
    std::string err;
    auto t = e.templates().Parse(text, "panel.json", &err);
    ASSERT_TRUE(t) << err;
    auto* root = e.Instantiate(t, nullptr);
    ASSERT_EQ(e.log().lines().size(), 1u);
    const std::string& line = e.log().lines()[0];
    EXPECT_NE(line.find("panel.json"), std::string::npos) << line;
    EXPECT_NE(line.find("Root/Canvas/Broken"), std::string::npos) << line;
    for (auto& m : c.mention) EXPECT_NE(line.find(m), std::string::npos) << line;
    // A click on it logs and does nothing else.
    EXPECT_FALSE(root->FindPath("Canvas/Broken")->GetComponent<pf::Button>()->Click());
    EXPECT_EQ(root->GetComponent<Counter>()->hits, 0);
    EXPECT_EQ(e.log().lines().size(), 2u);
  }
}

TEST(RoundsUiBindings, GameSceneControlsAreAllBound) {
  Round r({{"CurrentLevel", 1}});
  r.Load();
  r.Frames(1);
  for (auto& l : r.LogLines()) EXPECT_EQ(l.find("Button"), std::string::npos) << l;
  // Every control (most sit on panels that are still closed) is bound to an
  // operation of the UI manager.
  const std::pair<const char*, const char*> bound[] = {
      {"Canvas/Result Panel/Next Button", "NextLevel"},
      {"Canvas/Result Panel/Double Coin Button", "DoubleCoin"},
      {"Canvas/Result Panel/Clear Home Button", "BackHomeFromGamePlay"},
      {"Canvas/Fail Panel/Replay Button", "ReplayGame"},
      {"Canvas/Fail Panel/Skip Button", "SkipLevel"},
      {"Canvas/Fail Panel/Buy Life Button", "BuyMoreLife"},
      {"Canvas/Fail Panel/Fail Home Button", "BackHomeFromGamePlay"},
      {"Canvas/All Levels Done Panel/Done Home Button", "BackHomeFromGamePlay"},
  };
  for (auto& [path, op] : bound) {
    auto* o = r.At(path);
    ASSERT_TRUE(o) << path;
    auto* b = o->GetComponent<pf::Button>();
    ASSERT_TRUE(b) << path;
    EXPECT_EQ(b->operation, op);
    EXPECT_EQ(b->target.get(), &r.ui()->gameObject());
    EXPECT_EQ(b->component, "UIManager");
    EXPECT_TRUE(pf::TypeRegistry::Get().Find("UIManager")->operations.count(op));
  }
}
