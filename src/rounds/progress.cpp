#include "rounds/progress.h"
#include <algorithm>
#include <limits>
#include <string>
#include "platform/scene/engine.h"

namespace pinfall {

namespace {

struct KeyRange {
  const char* key;
  int32_t lo, hi;
  int32_t reset;     // value of an unreadable entry
  bool always;       // a started game always holds this key
};

constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

const KeyRange kKeys[] = {
    {"StartGame", 1, 1, 1, false},
    {"Coin", 0, kMaxInt, kFirstRunCoins, false},
    {"Life", 0, kMaxLives, kMaxLives, false},
    {"LockLevel", 1, kHighestLockLevel, 1, true},
    {"CurrentLevel", 1, kHighestLockLevel, 1, false},
};

// Settings only ever need to read as on or off; an unreadable one was lost.
const char* const kSettings[] = {"Sound", "Music", "Vir"};

std::string Quote(const char* key) { return std::string("\"") + key + "\""; }

}  // namespace

bool FirstRunInit(pf::Engine& engine) {
  pf::PrefStore& prefs = engine.prefs();
  // An unreadable marker is a damaged save, not a new player: the other
  // keys are kept (SanitizeProgress resets the marker alone).
  if (prefs.HasKey("StartGame") || prefs.Unreadable("StartGame")) return false;
  prefs.SetInt("StartGame", 1);
  prefs.SetInt("Coin", kFirstRunCoins);
  prefs.SetInt("Life", kMaxLives);
  prefs.SetInt("Sound", 1);
  prefs.SetInt("Music", 1);
  prefs.SetInt("Vir", 1);
  prefs.SetInt("LockLevel", 1);
  return true;
}

void SanitizeProgress(pf::Engine& engine) {
  pf::PrefStore& prefs = engine.prefs();
  pf::Log& log = engine.log();
  for (const KeyRange& k : kKeys) {
    if (prefs.Unreadable(k.key)) {
      prefs.SetInt(k.key, k.reset);
      log.Write("progress: " + Quote(k.key) + " could not be read; reset to " + std::to_string(k.reset));
      continue;
    }
    if (!prefs.HasKey(k.key) && !(k.always && prefs.HasKey("StartGame"))) continue;
    int32_t v = prefs.GetInt(k.key);
    int32_t fixed = std::clamp(v, k.lo, k.hi);
    if (fixed == v) continue;
    prefs.SetInt(k.key, fixed);
    std::string range = k.hi == kMaxInt ? std::to_string(k.lo) + " and up"
                                        : std::to_string(k.lo) + " to " + std::to_string(k.hi);
    log.Write("progress: " + Quote(k.key) + " " + std::to_string(v) + " is out of range (" + range + "); read as " +
              std::to_string(fixed));
  }
  for (const char* s : kSettings) {
    if (!prefs.Unreadable(s)) continue;
    prefs.SetInt(s, 1);
    log.Write("progress: " + Quote(s) + " could not be read; reset to 1");
  }
}

int32_t AddCoins(int32_t balance, int64_t add) {
  int64_t sum = int64_t(balance) + add;
  return int32_t(std::clamp<int64_t>(sum, 0, kMaxInt));
}

}  // namespace pinfall
