// A short vibration of the device, where it has one (a phone's browser). The
// desktop and headless runs have none; the engine's trace still records each.
#pragma once

namespace pf {

class Haptics {
 public:
  virtual ~Haptics() = default;
  virtual void Vibrate(int milliseconds) = 0;
};

}  // namespace pf
