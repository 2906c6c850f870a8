// The window's input as the game sees it: the mouse, or the first finger on
// a touch screen, as the primary pointer in drawable pixels from the bottom
// left; keys that went down; the window's size. Escape and the window's close
// button ask to quit.
#pragma once
#include <SDL_events.h>
#include <cstdint>
#include <vector>
#include "platform/core/input.h"

namespace pf {

class Engine;
class DesktopWindow;

class SdlInput : public InputSource {
 public:
  SdlInput(Engine& engine, DesktopWindow& window) : engine_(engine), window_(window) {}
  void Poll(Input& input, double time, uint64_t frame) override;
  bool quitRequested() const { return quit_; }
  // Follows the drawable's size (also called once before the first frame).
  void UpdateScreenSize();

 private:
  Vec2 FromWindow(float x, float y) const;  // window points, top-left origin -> pixels, bottom-left origin
  Engine& engine_;
  DesktopWindow& window_;
  bool quit_ = false;
  bool held_ = false;
  bool fingerDown_ = false;
  int64_t finger_ = 0;
  Vec2 last_{};
  // Pointer events held over to the next frame (see Poll).
  std::vector<SDL_Event> deferred_;
};

}  // namespace pf
