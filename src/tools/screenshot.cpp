#include "tools/screenshot.h"
#include <cmath>
#include "platform/core/float_text.h"
#include "platform/scene/engine.h"

namespace pinfall {

namespace {
constexpr int kSizeFactor = 2;
}

std::string screenshot::FileName(float seconds) {
  // Shortest digits that read back as the same float, never in exponent form.
  std::string digits = std::isfinite(seconds) ? pf::ShortestFixedFloatText(seconds) : std::string("0");
  return "shot_" + digits + ".png";
}

void screenshot::Update() {
  // Only a key that went down this frame: holding it takes no more shots.
  if (!engine().input().GetKeyDown(pf::Key::Space)) return;
  TakeAShot = false;
  // Real time: shots taken while the game is paused still get names of their own.
  engine().CaptureScreenshot(FileName(float(engine().realTime())), kSizeFactor);
}

}  // namespace pinfall
