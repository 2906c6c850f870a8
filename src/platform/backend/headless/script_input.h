// The input script of headless runs: one timed event a line.
//
//   at 2.0 swipe "Pin 1" left [0.3 [0.1]]   swipe on a named object: direction,
//                                            length in screen widths, duration
//   at 3.5 tap "Rope 2"                      press and release on a named object
//   at 4.0 press world 1.5 -2.0              raw pointer events at a world point
//   at 4.1 move px 360 700                   ... or at a pixel (origin bottom left)
//   at 4.2 release world 2.0 -2.0
//   at 5.0 key space                         a key that goes down (space, escape, ...)
//   at 6.0 clock +1200                       moves the wall clock on (or back, -600) by seconds
//   # comments and blank lines are ignored
//
// docs/input-script.md documents the format.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "platform/core/input.h"
#include "platform/core/math.h"

namespace pf {

class Engine;

struct ScriptEvent {
  enum class Kind { Press, Move, Release, Key, Swipe, Tap, Clock };
  double time = 0;
  Kind kind = Kind::Press;
  bool world = false;  // for raw events: a world point, else pixels
  Vec2 point{};
  std::string target;  // for gestures: the object's name
  Vec2 direction{};    // for swipes
  float length = 0.3f; // screen widths
  float duration = 0.1f;
  Key key = Key::Space;
  double clockSeconds = 0;  // for clock lines
  int line = 0;
};

struct InputScript {
  std::vector<ScriptEvent> events;  // sorted by time, stable
  // Parses a script; on failure returns nothing and sets `error` to
  // "<name>:<line>: <what is wrong>".
  static std::optional<InputScript> Parse(const std::string& text, const std::string& name, std::string* error);
  static std::optional<InputScript> Load(const std::string& path, std::string* error);
};

// Plays a script into the engine's input, frame by frame.
class ScriptInput : public InputSource {
 public:
  ScriptInput(Engine& engine, InputScript script) : engine_(engine), script_(std::move(script)) {}
  void Poll(Input& input, double time, uint64_t frame) override;
  // Problems met while playing (a gesture on an object that is not there).
  const std::vector<std::string>& problems() const { return problems_; }
  bool finished() const { return next_ >= script_.events.size() && pending_.empty(); }
  // Where a gesture on the object named `name` presses: the middle of its
  // first collider, or of a UI element; screen pixels from the bottom left.
  // Browser tests aim real fingers with it too.
  bool TargetPixel(const std::string& name, Vec2& pixel);

 private:
  struct Pending { double time; bool release; Vec2 pixel; };
  Engine& engine_;
  InputScript script_;
  size_t next_ = 0;
  std::vector<Pending> pending_;
  std::vector<std::string> problems_;
};

}  // namespace pf
