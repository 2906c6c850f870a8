// Checks of command-line values shared by the subcommands.
#pragma once
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <string>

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

}  // namespace pinfall
