// Wall-clock time, in whole seconds since 1970-01-01 UTC, for the few game
// rules that follow real time (lives that come back while the game is
// closed). Game logic reads it only through Engine::clock(), never the
// operating system, so headless runs choose the time and stay repeatable.
#pragma once
#include <cmath>
#include <cstdint>

namespace pf {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t Now() const = 0;
};

// A clock set and moved by hand: the headless simulator (moved on by the
// frames it runs, its --clock option and the input script's "clock" line)
// and tests. It starts at 2026-01-01 00:00:00 UTC unless told otherwise.
class ManualClock : public Clock {
 public:
  static constexpr int64_t kDefaultStart = 1767225600;
  explicit ManualClock(int64_t start = kDefaultStart) : seconds_(double(start)) {}
  int64_t Now() const override { return int64_t(std::floor(seconds_)); }
  void Set(int64_t seconds) { seconds_ = double(seconds); }
  // Fractions add up (frame times), so the clock keeps in step with a run.
  void Advance(double seconds) { seconds_ += seconds; }

 private:
  double seconds_;
};

}  // namespace pf
