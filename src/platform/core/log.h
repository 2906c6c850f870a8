// The debug log: plain lines, no levels.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace pf {

// Keeps written lines in memory until cleared and passes each on to the sinks in the order they
// were added; a sink added later misses earlier lines.
class Log {
 public:
  using Sink = std::function<void(const std::string&)>;
  void Write(const std::string& line) {
    lines_.push_back(line);
    for (auto& s : sinks_) s(line);
  }
  void AddSink(Sink s) { sinks_.push_back(std::move(s)); }
  const std::vector<std::string>& lines() const { return lines_; }
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
  std::vector<Sink> sinks_;
};

}  // namespace pf
