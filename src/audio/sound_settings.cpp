/*
 * Carries the stored sound switches over to the live sources; a toggle only writes the preference,
 * so it is heard once ApplySoundSettings runs again.
 */
#include "audio/sound_settings.h"
#include "audio/sound_manager.h"

namespace pinfall {

void ApplySoundSettings(const pf::PrefStore& prefs) {
  auto* sm = SoundManager::Instance.get();
  if (!sm) return;
  if (auto* src = sm->MusicSource.get()) src->SetMute(prefs.GetInt("Music") != 1);
  if (auto* src = sm->EffectsSource.get()) src->SetMute(prefs.GetInt("Sound") != 1);
}

void ToggleSetting(pf::PrefStore& prefs, const char* key) { prefs.SetInt(key, prefs.GetInt(key) == 1 ? 0 : 1); }

}  // namespace pinfall
