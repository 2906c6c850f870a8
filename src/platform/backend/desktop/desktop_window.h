// An SDL2 window with an OpenGL ES 2.0 context: visible and resizable for
// play, or on SDL's off-screen video driver (EGL, no display needed) for
// pictures rendered without a screen.
#pragma once
#include <string>

struct SDL_Window;

namespace pf {

struct WindowOptions {
  std::string title = "Pinfall";
  int width = 450;   // portrait
  int height = 800;
  bool visible = true;
  bool offscreen = false;  // SDL's "offscreen" video driver unless SDL_VIDEODRIVER says otherwise
  bool vsync = true;
  bool highDpi = true;  // the drawable at the screen's density (the browser build sizes its canvas itself)
};

class DesktopWindow {
 public:
  DesktopWindow() = default;
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Opens the window and makes its context current; false with the reason.
  bool Open(const WindowOptions& options, std::string* error);
  void Close();
  void Swap();
  // Size of the drawable in pixels (may differ from the window's size on
  // high-density screens; in the browser, the canvas's drawing buffer).
  void DrawableSize(int& w, int& h) const;
  void WindowSize(int& w, int& h) const;
  bool vsync() const { return vsync_; }
  const std::string& videoDriver() const { return driver_; }
  SDL_Window* handle() const { return window_; }

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool vsync_ = false;
  bool sdlStarted_ = false;
  std::string driver_;
};

}  // namespace pf
