// The engine's screen capture on the desktop: the frame is drawn again into
// an off-screen target at the asked multiple of the screen's size and read
// back, so a capture at twice the size is sharp rather than upscaled.
#pragma once
#include "platform/capture/screen_capture.h"

namespace pf {

class Engine;
class FrameBuilder;
class GlRenderer;

class GlCapture : public ScreenCapture {
 public:
  GlCapture(Engine& engine, FrameBuilder& builder, GlRenderer& renderer)
      : engine_(engine), builder_(builder), renderer_(renderer) {}
  bool ReadFrame(int factor, Picture& out, std::string* error) override;

 private:
  Engine& engine_;
  FrameBuilder& builder_;
  GlRenderer& renderer_;
};

}  // namespace pf
