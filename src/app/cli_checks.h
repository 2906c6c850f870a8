// Checks of command-line values shared by the subcommands.
#pragma once
#include <CLI/CLI.hpp>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include "platform/scene/engine.h"
#include "rounds/progress.h"

namespace pinfall {

// Seconds of game time: a finite number from 0 (or above 0) up to a day.
// CLI11's own number checks let "nan" through.
inline CLI::Validator GameSeconds(bool allowZero) {
  return CLI::Validator(
      [allowZero](std::string& s) -> std::string {
        char* end = nullptr;
        double v = std::strtod(s.c_str(), &end);
        bool ok = end && *end == 0 && !s.empty() && std::isfinite(v) && v <= 86400 && (allowZero ? v >= 0 : v > 0);
        if (ok) return {};
        return "seconds must be a number " + std::string(allowZero ? "from 0" : "above 0") + " up to 86400 (a day), not " + s;
      },
      allowZero ? "SECONDS 0..86400" : "SECONDS >0..86400");
}

// --set KEY=VALUE options into preference values; false with a message
// naming the option when one is not a key and a 32-bit whole number.
inline bool ParseSets(const std::vector<std::string>& sets, std::map<std::string, int32_t>& out, std::string& err) {
  for (auto& s : sets) {
    auto eq = s.find('=');
    char* end = nullptr;
    long long v = eq == std::string::npos ? 0 : std::strtoll(s.c_str() + eq + 1, &end, 10);
    if (eq == std::string::npos || eq == 0 || !end || *end || eq + 1 == s.size() || v < INT32_MIN || v > INT32_MAX) {
      err = "--set " + s + ": expected KEY=VALUE with a 32-bit whole number";
      return false;
    }
    out[s.substr(0, eq)] = int32_t(v);
  }
  return true;
}

// What --set values are written over: a game already started (the first-run
// values, in a store that has none), so `--set Life=0` means a player with no
// lives rather than a first run that puts three back. A shot of a round
// starts from it too; other runs without --set keep the true first run.
inline void StartedGameUnderSets(pf::Engine& engine) { FirstRunInit(engine); }

}  // namespace pinfall
