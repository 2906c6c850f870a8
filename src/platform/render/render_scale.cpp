#include "platform/render/render_scale.h"
#include <algorithm>
#include <cmath>

namespace pf {

bool RenderScale::Frame(double seconds) {
  if (retry_ < 0) retry_ = settings_.retry;
  // A hitch (a tab coming back, a page load) says nothing about the fill.
  if (!std::isfinite(seconds) || seconds <= 0 || seconds > 0.25) return false;
  windowTime_ += seconds;
  ++windowFrames_;
  if (windowTime_ < settings_.window) return false;
  const double mean = windowTime_ / windowFrames_, span = windowTime_;
  windowTime_ = 0;
  windowFrames_ = 0;
  const double before = value_;
  if (mean > settings_.slow) {
    fastTime_ = 0;
    if (raised_) retry_ = std::min(settings_.longestRetry, retry_ * 2);  // that step up was too far
    raised_ = false;
    value_ = std::max(settings_.lowest, value_ * settings_.step);
  } else if (mean < settings_.fast) {
    raised_ = false;  // the last step up held
    fastTime_ += span;
    if (value_ < 1 && fastTime_ >= retry_) {
      value_ = std::min(1.0, value_ / settings_.step);
      if (value_ > 0.995) value_ = 1;
      fastTime_ = 0;
      raised_ = true;
    }
  } else {
    fastTime_ = 0;  // in between: as it is
  }
  return value_ != before;
}

}  // namespace pf
