// The saved progress as the game reads it: the sound range of each key, the
// repair of values a damaged or hand-edited save may hold, and coin sums that
// saturate instead of wrapping.
#pragma once
#include <cstdint>

namespace pf {
class Engine;
}

namespace pinfall {

constexpr int32_t kMaxLives = 3;
constexpr int32_t kLifePrice = 500;
constexpr int32_t kFirstRunCoins = 200;
constexpr int32_t kLastLevel = 75;  // the game's levels are 1 to 75
constexpr int32_t kHighestLockLevel = kLastLevel + 1;  // clearing the last level unlocks "76": the end

// Writes the first-run values when "StartGame" is missing (and only then).
// Returns true on a first run.
bool FirstRunInit(pf::Engine& engine);

// Brings every progress key into its range, writing the repaired value back
// and logging one line per repair, so a value is reported once:
// - an unreadable key gets its first-run value ("StartGame" 1, "Coin" 200,
//   "Life" 3, "LockLevel" 1, the settings 1); "CurrentLevel" becomes 1;
// - "StartGame" other than 1 becomes 1; "Life" is held to 0..3, "LockLevel"
//   and "CurrentLevel" (when stored) to 1..76, "Coin" to 0 and up.
// Keys that were never written stay absent, except "LockLevel", which a
// started game always has.
void SanitizeProgress(pf::Engine& engine);

// balance + add, held to 0 .. INT32_MAX.
int32_t AddCoins(int32_t balance, int64_t add);

}  // namespace pinfall
