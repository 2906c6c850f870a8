// Registers this subsystem's behaviours with the content loader.
#include "audio/sound_manager.h"
#include "platform/content/template.h"

namespace pinfall {

// Ties the names used in content to SoundManager's members: two sources, the pitch range and nine
// clip slots. A member can be renamed in C++ as long as its string stays, since content refers to
// the string. Instance is not listed, because Awake sets it at run time.
void RegisterAudioTypes() {
  pf::TypeRegistry::Get()
      .Register<SoundManager>("SoundManager")
      .Field("EffectsSource", &SoundManager::EffectsSource)
      .Field("MusicSource", &SoundManager::MusicSource)
      .Field("LowPitchRange", &SoundManager::LowPitchRange)
      .Field("HighPitchRange", &SoundManager::HighPitchRange)
      .Field("_pin", &SoundManager::_pin)
      .Field("_rock", &SoundManager::_rock)
      .Field("_coinDrop1", &SoundManager::_coinDrop1)
      .Field("_levelPass", &SoundManager::_levelPass)
      .Field("_levelFail", &SoundManager::_levelFail)
      .Field("_princessDie", &SoundManager::_princessDie)
      .Field("_sword", &SoundManager::_sword)
      .Field("_goblinAttack", &SoundManager::_goblinAttack)
      .Field("_goblinDie", &SoundManager::_goblinDie);
}

}  // namespace pinfall
