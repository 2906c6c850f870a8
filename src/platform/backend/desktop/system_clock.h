// The operating system's wall clock, for the game in a window.
#pragma once
#include <chrono>
#include "platform/core/clock.h"

namespace pf {

class SystemClock : public Clock {
 public:
  int64_t Now() const override {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  }
};

}  // namespace pf
