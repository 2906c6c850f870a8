// Every control of every scene, with every panel open, lies wholly on the
// screen of every phone shape the game meets: the reference 9:16, a tall
// 20:9 phone, a narrow old one and both turned to landscape. A button or a
// panel cut by the screen's edge is a close button nobody can reach.
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include "game/game.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "platform/ui/animator.h"
#include "platform/ui/ui.h"

namespace {

// The canvas above `o` (or its own).
const pf::Canvas* CanvasOf(const pf::GameObject& o) {
  for (const pf::GameObject* g = &o; g; g = g->parent())
    if (auto* c = g->GetComponent<pf::Canvas>()) return c;
  return nullptr;
}

// The control's rectangle on the screen, in pixels.
struct Rect {
  float x0, y0, x1, y1;
};
bool ScreenRect(const pf::GameObject& o, pf::Vec2 size, const pf::Engine& e, Rect& r) {
  const pf::Canvas* canvas = CanvasOf(o);
  pf::Vec2 centre;
  if (!canvas || !pf::UiScreenPoint(o, centre)) return false;
  pf::CanvasFit fit = pf::UiCanvasFit(*canvas, e.screenWidth(), e.screenHeight());
  pf::Vec3 s = o.lossyScale(), cs = canvas->gameObject().lossyScale();
  float hw = std::fabs(size.x * s.x / cs.x) * fit.scale * 0.5f, hh = std::fabs(size.y * s.y / cs.y) * fit.scale * 0.5f;
  r = {centre.x - hw, centre.y - hh, centre.x + hw, centre.y + hh};
  return true;
}

TEST(FrontendLayout, EveryControlIsOnScreenAtEveryPhoneShape) {
  pinfall::RegisterAllTypes();
  struct Screen {
    int w, h;
  } screens[] = {{720, 1280}, {412, 915}, {360, 640}, {800, 450}, {1280, 720}};
  int checked = 0;
  for (auto& entry : std::filesystem::directory_iterator(std::string(PINFALL_CONTENT_DIR) + "/scenes")) {
    const std::string scene = entry.path().stem().string();
    for (const Screen& sc : screens) {
      SCOPED_TRACE(scene + " at " + std::to_string(sc.w) + "x" + std::to_string(sc.h));
      pf::EngineConfig cfg;
      cfg.contentDir = PINFALL_CONTENT_DIR;
      cfg.screenWidth = sc.w;
      cfg.screenHeight = sc.h;
      pf::Engine engine(cfg);
      engine.prefs().SetInt("CurrentLevel", 1);
      std::string err;
      ASSERT_TRUE(engine.LoadSceneNow(scene, &err)) << err;
      // Open every panel (each is checked on its own rectangle, so they may
      // overlap one another) and let the open clips finish.
      std::function<void(pf::GameObject&)> open = [&](pf::GameObject& o) {
        if (o.GetComponent<pf::ModalPanel>()) o.SetActive(true);
        for (auto* c : o.children()) open(*c);
      };
      for (auto* root : engine.RootObjects()) open(*root);
      engine.RunFor(0.5);
      std::function<void(pf::GameObject&)> walk = [&](pf::GameObject& o) {
        if (!o.activeSelf() || o.destroyed()) return;
        pf::Vec2 size{0, 0};
        if (auto* b = o.GetComponent<pf::Button>()) size = b->size;
        if (auto* p = o.GetComponent<pf::ModalPanel>()) {
          size = p->size;
          if (auto* img = o.GetComponent<pf::Image>(); img && (size.x <= 0 || size.y <= 0)) size = img->size;
        }
        Rect r;
        if (size.x > 0 && size.y > 0 && ScreenRect(o, size, engine, r)) {
          ++checked;
          const float slack = 1;  // a pixel of rounding
          EXPECT_TRUE(r.x0 >= -slack && r.y0 >= -slack && r.x1 <= float(sc.w) + slack && r.y1 <= float(sc.h) + slack)
              << o.PathName() << " spans " << r.x0 << ".." << r.x1 << " by " << r.y0 << ".." << r.y1;
        }
        for (auto* c : o.children()) walk(*c);
      };
      for (auto* root : engine.RootObjects()) walk(*root);
    }
  }
  EXPECT_GT(checked, 100);
}

// The level's backdrops cover the camera's whole view at every phone shape,
// turned or not, and under the end of a round's camera on the hero: nothing
// of the camera's bare clear colour shows beside them.
TEST(FrontendLayout, TheLevelBackdropCoversTheWholeView) {
  pinfall::RegisterAllTypes();
  std::ifstream in(std::string(PINFALL_CONTENT_DIR) + "/art/backgrounds.json");
  std::stringstream text;
  text << in.rdbuf();
  const pf::Json art = pf::Json::parse(text.str())["sprites"];
  // What a backdrop's art fills of its sprite's unit square.
  auto artBox = [&](const std::string& sprite) {
    Rect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (const auto& sh : art.at(sprite)["shapes"]) {
      float ox = sh.contains("offset") ? sh["offset"][0].get<float>() : 0, oy = sh.contains("offset") ? sh["offset"][1].get<float>() : 0;
      auto take = [&](float x, float y) { r = {std::min(r.x0, x), std::min(r.y0, y), std::max(r.x1, x), std::max(r.y1, y)}; };
      if (sh.contains("size")) {
        take(ox - sh["size"][0].get<float>() / 2, oy - sh["size"][1].get<float>() / 2);
        take(ox + sh["size"][0].get<float>() / 2, oy + sh["size"][1].get<float>() / 2);
      }
      if (sh.contains("points"))
        for (const auto& p : sh["points"]) take(ox + p[0].get<float>(), oy + p[1].get<float>());
    }
    return r;
  };
  for (auto [w, h] : {std::pair{720, 1280}, {412, 915}, {360, 640}, {800, 450}, {1280, 720}}) {
    for (bool end : {false, true}) {
      std::string what = std::to_string(w);  // appends: GCC 12 warns (-Wrestrict) on a chain of +
      what += 'x';
      what += std::to_string(h);
      if (end) what += ", the round's end camera";
      SCOPED_TRACE(what);
      pf::EngineConfig cfg;
      cfg.contentDir = PINFALL_CONTENT_DIR;
      cfg.screenWidth = w;
      cfg.screenHeight = h;
      pf::Engine engine(cfg);
      engine.prefs().SetInt("CurrentLevel", 1);
      std::string err;
      ASSERT_TRUE(engine.LoadSceneNow("MainGame", &err)) << err;
      pf::Camera* cam = engine.mainCamera();
      ASSERT_TRUE(cam);
      if (end) {
        // As the end of a round frames the hero: near a corner of the level.
        cam->orthographicSize = 3;
        pf::Vec3 p = cam->gameObject().localPosition();
        cam->gameObject().SetLocalPosition({-3.5f, -6, p.z});
      }
      engine.RunFor(0.1);
      float halfH = cam->ViewSize(float(w), float(h)), halfW = halfH * float(w) / float(h);
      pf::Vec3 c = cam->gameObject().position();
      int shown = 0;
      for (const char* name : {"bg1", "bg2", "bg3"}) {
        pf::GameObject* bg = engine.Find(name);
        if (!bg || !bg->activeInHierarchy()) continue;  // the level shows one of them
        ++shown;
        auto* sr = bg->GetComponent<pf::SpriteRenderer>();
        Rect unit = artBox(sr->sprite);
        pf::Vec3 s = bg->lossyScale(), o = bg->position();
        float sx = sr->size.x * s.x, sy = sr->size.y * s.y;
        EXPECT_TRUE(o.x + unit.x0 * sx <= c.x - halfW && o.x + unit.x1 * sx >= c.x + halfW &&
                    o.y + unit.y0 * sy <= c.y - halfH && o.y + unit.y1 * sy >= c.y + halfH)
            << name << " spans " << o.x + unit.x0 * sx << ".." << o.x + unit.x1 * sx << " by " << o.y + unit.y0 * sy << ".."
            << o.y + unit.y1 * sy << "; the view " << c.x - halfW << ".." << c.x + halfW << " by " << c.y - halfH << ".."
            << c.y + halfH;
        // Never shrunk, and left as made where it covered already.
        EXPECT_GE(s.x, 1.0f);
        if (w * 16 <= h * 9 && !end) {
          EXPECT_EQ(s.x, 1.0f) << name;
        }
      }
      EXPECT_EQ(shown, 1);
    }
  }
}

}  // namespace
