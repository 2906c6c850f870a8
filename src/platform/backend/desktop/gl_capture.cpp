/*
 * Rebuilds the engine's frame at a multiple of the screen's size and renders it to pixels: a 450
 * by 800 screen with factor 2 is built at 900 by 1600.
 */
#include "platform/backend/desktop/gl_capture.h"
#include "platform/render/draw_list.h"
#include "platform/render/frame_builder.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/scene/engine.h"

namespace pf {

bool GlCapture::ReadFrame(int factor, Picture& out, std::string* error) {
  if (factor < 1) factor = 1;
  DrawList list;
  builder_.Build(engine_, engine_.screenWidth() * factor, engine_.screenHeight() * factor, list);
  if (!renderer_.RenderToPixels(list, builder_.atlas(), out.rgba, error)) return false;
  out.width = list.width;
  out.height = list.height;
  return true;
}

}  // namespace pf
