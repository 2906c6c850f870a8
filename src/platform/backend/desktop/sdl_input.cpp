/*
 * Turns SDL's event queue into the input state of one frame. Poll follows the drawable's size,
 * restores the pointer from the frame before, then handles held-over events ahead of new ones.
 * Mouse and finger share last_ and held_, so either drives the same pointer, and the mouse is
 * ignored while a finger is down. Poll sets pointerPressed and pointerReleased but doesn't clear
 * them, so they must come in false: a leftover one would defer every pointer event.
 */
#include "platform/backend/desktop/sdl_input.h"
#include <SDL.h>
#include "platform/backend/desktop/desktop_window.h"
#include "platform/scene/engine.h"

namespace pf {

namespace {

// On false, out is left unset, so the result must be tested before the key is used.
bool MapKey(SDL_Keycode k, Key& out) {
  switch (k) {
    case SDLK_SPACE: out = Key::Space; return true;
    case SDLK_ESCAPE: out = Key::Escape; return true;
    case SDLK_LEFT: out = Key::Left; return true;
    case SDLK_RIGHT: out = Key::Right; return true;
    case SDLK_UP: out = Key::Up; return true;
    case SDLK_DOWN: out = Key::Down; return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: out = Key::Enter; return true;
    case SDLK_s: out = Key::S; return true;
    case SDLK_p: out = Key::P; return true;
    default: return false;
  }
}

}  // namespace

void SdlInput::UpdateScreenSize() {
  int w = 0, h = 0;
  window_.DrawableSize(w, h);
  // A zero size, as when no window is open, never reaches the engine.
  if (w > 0 && h > 0 && (w != engine_.screenWidth() || h != engine_.screenHeight())) engine_.SetScreenSize(w, h);
}

Vec2 SdlInput::FromWindow(float x, float y) const {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  window_.WindowSize(ww, wh);
  window_.DrawableSize(dw, dh);
  // With a 450 by 800 window and a 900 by 1600 drawable both scales are 2, so window point (100,
  // 200) becomes pixel (200, 1200).
  float sx = ww > 0 ? float(dw) / float(ww) : 1.0f, sy = wh > 0 ? float(dh) / float(wh) : 1.0f;
  return {x * sx, (float(wh) - y) * sy};
}

static bool IsPointerEvent(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: case SDL_MOUSEMOTION:
    case SDL_FINGERDOWN: case SDL_FINGERMOTION: case SDL_FINGERUP: return true;
    default: return false;
  }
}

void SdlInput::Poll(Input& in, double, uint64_t) {
  UpdateScreenSize();
  in.pointerPosition = last_;
  in.pointerHeld = held_;  // ours: the UI may hide the pointer from the game for a frame
  // One press or release a frame: on a slow frame a whole swipe can arrive at
  // once, and the game must see the press where it happened, then the move,
  // then the release, or a pin would be tested where the finger lifted.
  std::vector<SDL_Event> events;
  // Held-over events go first to keep the order of arrival, and the swap empties deferred_ for the
  // loop below to refill.
  events.swap(deferred_);
  for (SDL_Event ev; SDL_PollEvent(&ev);) events.push_back(ev);
  for (const SDL_Event& ev : events) {
    // A press, a move and a release arriving together take two frames: the press in the first, the
    // move and the release in the second.
    if (IsPointerEvent(ev) && (in.pointerPressed || in.pointerReleased)) {
      deferred_.push_back(ev);
      continue;
    }
    switch (ev.type) {
      case SDL_QUIT: quit_ = true; break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
        else if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateScreenSize();
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT || fingerDown_) break;
        last_ = FromWindow(float(ev.button.x), float(ev.button.y));
        in.pointerPosition = last_;
        in.pointerPressed = true;
        in.pointerHeld = held_ = true;
        break;
      case SDL_MOUSEBUTTONUP:
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT || fingerDown_) break;
        last_ = FromWindow(float(ev.button.x), float(ev.button.y));
        in.pointerPosition = last_;
        // A button pressed while a finger was down was ignored, so letting it go later must not
        // report a release.
        if (held_) in.pointerReleased = true;
        in.pointerHeld = held_ = false;
        break;
      case SDL_MOUSEMOTION:
        if (ev.motion.which == SDL_TOUCH_MOUSEID || fingerDown_) break;
        last_ = FromWindow(float(ev.motion.x), float(ev.motion.y));
        in.pointerPosition = last_;
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // The first finger down is the pointer until it lifts.
        if (ev.type == SDL_FINGERDOWN && !fingerDown_) {
          fingerDown_ = true;
          // A second finger still down when this one lifts does not take over; only a new
          // finger-down event starts the pointer again.
          finger_ = int64_t(ev.tfinger.fingerId);
        } else if (!fingerDown_ || int64_t(ev.tfinger.fingerId) != finger_) {
          break;
        }
        int dw = 0, dh = 0;
        window_.DrawableSize(dw, dh);
        // Finger positions run from 0 to 1 from the top left, so only the drawable's size is
        // needed: y 0.25 at a height of 1600 becomes 1200.
        last_ = {ev.tfinger.x * float(dw), (1.0f - ev.tfinger.y) * float(dh)};
        in.pointerPosition = last_;
        if (ev.type == SDL_FINGERDOWN) {
          in.pointerPressed = true;
          in.pointerHeld = held_ = true;
        } else if (ev.type == SDL_FINGERUP) {
          in.pointerReleased = true;
          in.pointerHeld = held_ = false;
          fingerDown_ = false;
        }
        break;
      }
      case SDL_KEYDOWN: {
        Key k;
        // Key repeats are dropped, so holding a key counts as one press.
        if (ev.key.repeat || !MapKey(ev.key.keysym.sym, k)) break;
        in.keysDown.insert(k);
        in.keysHeld.insert(k);
        if (k == Key::Escape) quit_ = true;
        break;
      }
      case SDL_KEYUP: {
        Key k;
        // keysDown is left alone, so a key tapped within one frame still counts as pressed.
        if (MapKey(ev.key.keysym.sym, k)) in.keysHeld.erase(k);
        break;
      }
      default: break;
    }
  }
}

}  // namespace pf
