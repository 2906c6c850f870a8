// The trace: a stream of JSON events (log lines, scene loads, sounds,
// animations, preference writes, outcomes) that the headless simulator prints
// one per line. Engine pieces emit; a sink decides where it goes.
#pragma once
#include <nlohmann/json.hpp>

namespace pf {

using Json = nlohmann::ordered_json;

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void Emit(const Json& event) = 0;
};

}  // namespace pf
