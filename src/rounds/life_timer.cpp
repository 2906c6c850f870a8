/*
 * Settles the stored lives against the wall clock on demand: each call works out from the saved
 * due time how many lives have come back since.
 */
#include "rounds/life_timer.h"
#include <algorithm>
#include <cstdio>
#include "platform/scene/engine.h"
#include "rounds/progress.h"

namespace pinfall {

int32_t RefillLives(pf::Engine& engine) {
  pf::PrefStore& prefs = engine.prefs();
  const char* kDue = "NextLifeTime";
  int32_t life = std::clamp(prefs.GetInt("Life"), 0, kMaxLives);
  int64_t now = engine.clock().Now() - kLifeEpoch;
  int64_t due = prefs.GetInt(kDue);
  auto store = [&](int64_t v) {
    // Writes only a missing or changed value, so repeated calls leave the store alone.
    if (!prefs.HasKey(kDue) || prefs.GetInt(kDue) != int32_t(v)) prefs.SetInt(kDue, int32_t(v));
  };
  if (life >= kMaxLives) {
    if (prefs.HasKey(kDue)) store(0);
    return 0;
  }
  if (due <= 0 || due - now > kLifeSeconds) {
    // No wait running yet (lives just fell below three, an old save), or a
    // clock that went back: the wait starts now.
    due = now + kLifeSeconds;
    store(due);
    return kLifeSeconds;
  }
  int32_t gained = 0;
  // Steps the due time itself, so a part-served wait carries over. With no lives and now 1300
  // seconds past due, two are gained, due moves 2400 on, and 1100 seconds remain.
  while (life + gained < kMaxLives && now >= due) {
    ++gained;
    due += kLifeSeconds;
  }
  if (gained > 0) {
    prefs.SetInt("Life", life + gained);
    engine.log().Write("lives: " + std::to_string(gained) + (gained == 1 ? " life" : " lives") + " came back");
  }
  if (life + gained >= kMaxLives) {
    store(0);
    return 0;
  }
  store(due);
  return int32_t(due - now);
}

std::string NextLifeLabel(int32_t seconds) {
  if (seconds <= 0) return "LIVES FULL";
  char buf[32];
  std::snprintf(buf, sizeof buf, "NEXT LIFE %d:%02d", seconds / 60, seconds % 60);
  return buf;
}

}  // namespace pinfall
