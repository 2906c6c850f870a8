// The main camera: pixels to world, and a view that keeps a 9:16 level whole
// on narrower phones.
#include "engine_test_support.h"
#include "platform/scene/camera.h"

using namespace enginetest;

TEST_F(EngineFixture, NarrowScreensWidenTheViewInsteadOfCuttingTheSides) {
  auto* o = engine->CreateObject("Main Camera");
  o->SetTag("MainCamera");
  auto* cam = o->AddComponent<pf::Camera>();
  cam->orthographicSize = 8;
  cam->fitAspect = 0.5625f;
  struct Case { int w, h; float leftX, topY; };
  const Case cases[] = {
      {720, 1280, -4.5f, 8.0f},          // 9:16: the view fits the height
      {1080, 1920, -4.5f, 8.0f},
      {720, 1560, -4.5f, 8.0f * 1560.0f / 1280.0f},  // 9:19.5: the sides stay, the height grows
      {1280, 1280, -8.0f, 8.0f},         // wider screens see more at the sides, as before
  };
  for (auto& c : cases) {
    engine->SetScreenSize(c.w, c.h);
    pf::Vec2 topLeft = cam->ScreenToWorldPoint({0, float(c.h)});
    EXPECT_NEAR(topLeft.x, c.leftX, 1e-3) << c.w << "x" << c.h;
    EXPECT_NEAR(topLeft.y, c.topY, 1e-3) << c.w << "x" << c.h;
    pf::Vec2 back = cam->WorldToScreenPoint(topLeft);
    EXPECT_NEAR(back.x, 0, 1e-2);
    EXPECT_NEAR(back.y, c.h, 1e-2);
  }
  cam->fitAspect = 0;
  engine->SetScreenSize(720, 1560);
  EXPECT_NEAR(cam->ScreenToWorldPoint({0, 780}).x, -8.0f * 720.0f / 1560.0f, 1e-3);
}
