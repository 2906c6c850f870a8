// Input as the game sees it: the primary pointer in pixels (origin bottom
// left, y up) and keys that went down this frame.
#pragma once
#include <set>
#include <string>
#include "platform/core/math.h"

namespace pf {

enum class Key { Space, Escape, Left, Right, Up, Down, Enter, S, P };

struct Input {
  bool pointerPressed = false;   // went down this frame
  bool pointerReleased = false;  // went up this frame
  bool pointerHeld = false;
  Vec2 pointerPosition{};        // pixels
  std::set<Key> keysDown;        // went down this frame
  std::set<Key> keysHeld;

  bool GetMouseButtonDown() const { return pointerPressed; }
  bool GetMouseButtonUp() const { return pointerReleased; }
  bool GetKeyDown(Key k) const { return keysDown.count(k) > 0; }
  void BeginFrame() { pointerPressed = pointerReleased = false; keysDown.clear(); }
};

// A backend fills the input once per frame, before any game code runs.
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual void Poll(Input& input, double time, uint64_t frame) = 0;
};

}  // namespace pf
