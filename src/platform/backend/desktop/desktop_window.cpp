/*
 * Starts SDL's video and event subsystems, opens one window with an OpenGL ES 2.0 context, and
 * gives out its sizes and buffer swaps. Open works in dependency order: hints, subsystems, GL
 * attributes, window, context, swap interval. Close undoes this in reverse and checks each
 * resource on its own, so it also cleans up after an Open that stopped half way.
 */
#include "platform/backend/desktop/desktop_window.h"
#include <SDL.h>
#include <cstdlib>
#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

namespace pf {

DesktopWindow::~DesktopWindow() { Close(); }

bool DesktopWindow::Open(const WindowOptions& o, std::string* error) {
  Close();
  auto fail = [&](const std::string& what) {
    // The message is built before Close, because SDL calls made while closing could replace the
    // error text.
    if (error) *error = what + ": " + SDL_GetError();
    Close();
    return false;
  };
  const char* forced = std::getenv("SDL_VIDEODRIVER");
  if (o.offscreen && !(forced && *forced)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  // Touch screens give finger events of their own; the mouse stays the mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // SIGINT and SIGTERM are the app's own (platform/core/stop_signal.h), so shot
  // and play stop on them the same way sim does.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // SDL picks its video driver during this call, so the hints have to be set before it.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("cannot start SDL video");
  sdlStarted_ = true;
  driver_ = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";

  // SDL reads these attributes when it creates the window and the context, so they must be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | (o.highDpi ? SDL_WINDOW_ALLOW_HIGHDPI : 0);
  flags |= o.visible ? (SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE) : SDL_WINDOW_HIDDEN;
  window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (!window_) return fail("cannot open a window");
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) return fail("cannot create an OpenGL ES 2.0 context");
  if (SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)) != 0) return fail("cannot use the GL context");
  // Holds what was granted, not what was asked: it is false when the driver refuses the swap
  // interval.
  vsync_ = o.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!o.vsync) SDL_GL_SetSwapInterval(0);
  return true;
}

void DesktopWindow::Close() {
  // The context goes before the window it was made for. Each handle is cleared, so a second Close
  // does nothing.
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  sdlStarted_ = false;
}

void DesktopWindow::Swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

void DesktopWindow::DrawableSize(int& w, int& h) const {
  // Both sizes stay 0 while no window is open.
  w = h = 0;
  if (!window_) return;
#ifdef __EMSCRIPTEN__
  // The page may size the canvas's buffer apart from SDL's idea of it.
  if (emscripten_get_canvas_element_size("#canvas", &w, &h) == EMSCRIPTEN_RESULT_SUCCESS && w > 0 && h > 0) return;
#endif
  SDL_GL_GetDrawableSize(window_, &w, &h);
}

void DesktopWindow::WindowSize(int& w, int& h) const {
  w = h = 0;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
}

}  // namespace pf
