// Dynamic resolution: the share of its drawing buffer a frame is drawn at,
// lowered by the game itself when frames come too slowly and raised again
// when they recover. Where pixels are filled in software (a phone's browser
// without a GPU) or by a weak GPU, a frame costs what it fills, so a
// picture a little softer keeps the frame rate; the browser scales it up.
//
// Hysteresis, so that the picture does not flicker between sizes: the rate
// is judged over half-second windows; a slow window steps the scale down at
// once, but only a long run of full-speed windows steps it up, and a step up
// that brought slow frames back makes the next try wait twice as long.
#pragma once

namespace pf {

class RenderScale {
 public:
  struct Settings {
    double slow = 1.0 / 50;  // a window whose frames average longer than this is slow
    double fast = 1.0 / 57;  // ... shorter than this: at full speed
    double lowest = 0.6;     // linear scale, at the least
    double step = 0.85;      // linear factor of a step
    double window = 0.5;     // seconds of frames judged together
    double retry = 3.0;      // seconds at full speed before a step up (doubled after a failed one)
    double longestRetry = 24.0;
  };

  RenderScale() = default;
  explicit RenderScale(Settings s) : settings_(s) {}

  // One frame, `seconds` after the one before; true when value() changed.
  bool Frame(double seconds);
  // Linear scale of the drawing buffer, in [lowest, 1].
  double value() const { return value_; }

 private:
  Settings settings_;
  double value_ = 1;
  double windowTime_ = 0;
  int windowFrames_ = 0;
  double fastTime_ = 0;  // full-speed seconds in a row
  double retry_ = -1;    // current wait before a step up (settings_.retry at first)
  bool raised_ = false;  // the last change was a step up, not yet judged
};

}  // namespace pf
