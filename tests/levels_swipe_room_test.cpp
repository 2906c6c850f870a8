// Every control can be swiped: over every level file present, each pin's
// handle lies wholly on the play area (on screen, under the HUD) and a swipe
// that starts on it has room to travel the minimum swipe distance before it
// leaves the screen.
#include <gtest/gtest.h>
#include "level_files.h"
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include "game/game.h"
#include "mechanisms/pin_long.h"
#include "platform/render/shape_renderer.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui.h"
#include "rounds/level_manager.h"

namespace {

struct View {
  float left, right, bottom, top;
};

// Distance from `p` along unit `d` to the border of `v` (p inside v).
float RoomAlong(pf::Vec2 p, pf::Vec2 d, const View& v) {
  float t = 1e9f;
  if (d.x > 1e-6f) t = std::min(t, (v.right - p.x) / d.x);
  if (d.x < -1e-6f) t = std::min(t, (v.left - p.x) / d.x);
  if (d.y > 1e-6f) t = std::min(t, (v.top - p.y) / d.y);
  if (d.y < -1e-6f) t = std::min(t, (v.bottom - p.y) / d.y);
  return t;
}

TEST(LevelsSwipeRoom, EveryPinHandleCanBeSwiped) {
  pinfall::RegisterAllTypes();
  const std::vector<int> levels = LevelFilesPresent();
  ASSERT_FALSE(levels.empty());
  for (int n : levels) {
    SCOPED_TRACE("Level " + std::to_string(n));
    pf::EngineConfig cfg;
    cfg.contentDir = PINFALL_CONTENT_DIR;
    cfg.screenWidth = 720;
    cfg.screenHeight = 1280;
    pf::Engine engine(cfg);
    engine.prefs().SetInt("CurrentLevel", n);
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow("MainGame", &error)) << error;
    pf::Camera* cam = engine.mainCamera();
    ASSERT_NE(cam, nullptr);
    const pf::Vec2 lo = cam->ScreenToWorldPoint({0, 0});
    const pf::Vec2 hi = cam->ScreenToWorldPoint({float(cfg.screenWidth), float(cfg.screenHeight)});
    const View screen{lo.x, hi.x, lo.y, hi.y};
    const View play{lo.x, hi.x, lo.y, std::min(hi.y, kHudBottom)};
    // Both axes of a swipe are measured in screen widths.
    const float minSwipe = pinfall::PinLong::MIN_SWIPE_DISTANCE * (hi.x - lo.x);

    for (auto* pin : engine.FindObjectsOfType<pinfall::PinLong>()) {
      pf::GameObject& o = pin->gameObject();
      pf::GameObject* handle = o.FindPath("Box");
      pf::GameObject* to = o.FindPath("Path/To");
      pf::GameObject* from = o.FindPath("Path/From");
      ASSERT_TRUE(handle && to && from) << o.name();
      auto* sprite = handle->GetComponent<pf::SpriteRenderer>();
      ASSERT_NE(sprite, nullptr) << o.name() << ": the handle is not drawn";
      pf::Vec2 d = (to->position() - from->position()).xy().Normalized();

      // The handle's drawn corners (its ring runs from the box's middle 1.24
      // box widths toward the pull, plus the line's width), and its leading
      // point along the pull.
      const pf::Vec2 h = sprite->size * 0.5f;
      const float ringFar = -sprite->size.x * 1.4f, ringNear = sprite->size.x * 0.15f;
      float lead = -1e9f;
      pf::Vec2 leadPoint{};
      bool inside = true;
      std::ostringstream corners;
      for (pf::Vec2 c : {pf::Vec2{ringFar, -h.y}, pf::Vec2{ringNear, -h.y}, pf::Vec2{ringNear, h.y}, pf::Vec2{ringFar, h.y}}) {
        pf::Vec2 w = handle->TransformPoint(c);
        corners << " (" << w.x << ", " << w.y << ")";
        inside = inside && w.x >= play.left - 1e-4f && w.x <= play.right + 1e-4f && w.y >= play.bottom - 1e-4f &&
                 w.y <= play.top + 1e-4f;
        float along = w.x * d.x + w.y * d.y;
        if (along > lead) lead = along, leadPoint = w;
      }
      // The arrow that shows the pull is on screen too.
      if (auto* arrow = o.FindPath("Arrow")) {
        if (auto* a = arrow->GetComponent<pf::SpriteRenderer>()) {
          const pf::Vec2 ah = a->size * 0.5f;
          for (pf::Vec2 c : {pf::Vec2{-ah.x, -ah.y}, pf::Vec2{ah.x, -ah.y}, pf::Vec2{ah.x, ah.y}, pf::Vec2{-ah.x, ah.y}}) {
            pf::Vec2 w = arrow->TransformPoint(c);
            EXPECT_TRUE(w.x >= screen.left && w.x <= screen.right && w.y >= screen.bottom && w.y <= play.top)
                << o.name() << ": its arrow reaches (" << w.x << ", " << w.y << "), off the play area";
          }
        }
      }
      EXPECT_TRUE(inside) << o.name() << ": the handle is not wholly on screen under the HUD (above y = "
                          << kHudBottom << "):" << corners.str();
      if (!inside) continue;
      // A swipe that starts anywhere on the handle must be able to reach the
      // minimum distance before the finger leaves the screen.
      float room = RoomAlong(leadPoint, d, screen);
      EXPECT_GE(room, minSwipe) << o.name() << ": only " << room << " units of screen beyond the handle in its pull "
                                << "direction (" << d.x << ", " << d.y << "); a swipe needs " << minSwipe;
    }
  }
}

}  // namespace
