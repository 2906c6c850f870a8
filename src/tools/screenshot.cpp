#include "tools/screenshot.h"
#include <charconv>
#include "platform/scene/engine.h"

namespace pinfall {

namespace {
constexpr int kSizeFactor = 2;
}

std::string screenshot::FileName(float seconds) {
  // Shortest digits that read back as the same float, never in exponent form.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed);
  std::string digits = r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
  return "shot_" + digits + ".png";
}

void screenshot::Update() {
  // Only a key that went down this frame: holding it takes no more shots.
  if (!engine().input().GetKeyDown(pf::Key::Space)) return;
  TakeAShot = false;
  engine().CaptureScreenshot(FileName(float(engine().time())), kSizeFactor);
}

}  // namespace pinfall
