// The music and sound settings, shared by the home screen's settings panel
// and the round's pause panel.
#pragma once
#include "platform/core/prefs.h"

namespace pinfall {

// Mutes the music source exactly when "Music" is not 1 and the effects
// source exactly when "Sound" is not 1.
void ApplySoundSettings(const pf::PrefStore& prefs);
// Writes 0 if the setting read 1, else 1 (absent or corrupt turns on).
void ToggleSetting(pf::PrefStore& prefs, const char* key);

}  // namespace pinfall
