// The browser's drawing buffer: the device's density up to the pixel budget,
// never coarser than CSS pixels, the page's shape kept.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "platform/backend/web/canvas_size.h"

namespace {

TEST(WebCanvasSize, DensityWithinTheBudget) {
  // Stands for a missing ratio; the last case expects the same 450 by 800 as a ratio of 1 would
  // give.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double w, h, dpr;
    // Whole pixels, at least 1 by 1 even for an empty page. At DPR 3, 450x800 would be 1350x2400,
    // so both sides shrink by the same factor to 720x1280.
    int wantW, wantH;
  } cases[] = {
      {"a desktop window at one pixel per CSS pixel", 450, 800, 1, 450, 800},
      {"a phone at DPR 3: the budget", 450, 800, 3, 720, 1280},
      {"a Pixel 7's page at its DPR: the budget", 412, 915, 2.625, 644, 1431},
      {"a small page at DPR 1.5 stays under it", 320, 480, 1.5, 480, 720},
      {"a big desktop page keeps its CSS pixels", 1920, 1080, 1, 1920, 1080},
      {"a zoomed-out page draws no more than the device has", 1000, 800, 0.5, 500, 400},
      {"a page not yet laid out", 0, 0, 3, 1, 1},
      {"a ratio the browser did not give", 450, 800, nan, 450, 800},
  };
  for (const Case& c : cases) {
    pf::web::CanvasSize got = pf::web::DrawingBufferFor(c.w, c.h, c.dpr);
    EXPECT_EQ(got.width, c.wantW) << c.what;
    EXPECT_EQ(got.height, c.wantH) << c.what;
    // The 1% leaves room for rounding each side. The page's own area takes over when larger:
    // 1920x1080 passes at 2,073,600 pixels.
    EXPECT_LE(double(got.width) * got.height, std::max(pf::web::kPixelBudget * 1.01, c.w * c.h + 1)) << c.what;
  }
}

}  // namespace
