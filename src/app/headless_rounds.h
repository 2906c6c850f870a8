// The level analyzer's rounds, played by the headless simulator.
#pragma once
#include "tools/analyzer/round_runner.h"

namespace pinfall {

analyzer::RoundHost HeadlessRounds();

}  // namespace pinfall
