// Lives that come back with time: while fewer than three are left, one
// returns every 20 minutes of real time, also while the game is closed. The
// moment the next one is due is kept in the save ("NextLifeTime"), read
// against the platform's wall clock.
#pragma once
#include <cstdint>
#include <string>

namespace pf {
class Engine;
}

namespace pinfall {

constexpr int32_t kLifeSeconds = 20 * 60;
// "NextLifeTime" counts seconds from 2024-01-01 00:00:00 UTC, which keeps a
// 32-bit value good until 2092; 0 means no life is due (lives are full).
constexpr int64_t kLifeEpoch = 1704067200;

// Credits the lives that have come due and starts or stops the wait so it
// matches "Life". Call it after every write of "Life" and whenever lives are
// shown. A clock set back never gives a life: a due time further off than
// one full wait is taken as a clock that moved back, and the wait starts
// again from now. Returns the seconds until the next life, 0 when full.
int32_t RefillLives(pf::Engine& engine);

// "NEXT LIFE 12:34" for a wait in seconds; "LIVES FULL" for 0.
std::string NextLifeLabel(int32_t seconds);

}  // namespace pinfall
