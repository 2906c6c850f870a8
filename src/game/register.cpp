/*
 * Declares the subsystems' functions itself, without their headers, so a name that differs from
 * its definition fails at link time.
 */
#include "game/game.h"
#include "platform/engine_types.h"

namespace pinfall {

// Each subsystem registers its own behaviours.
void RegisterRoundsTypes();
void RegisterCharacterTypes();
void RegisterMechanismTypes();
void RegisterFrontendTypes();
void RegisterAudioTypes();
void RegisterAdsTypes();
void RegisterToolTypes();

void RegisterAllTypes() {
  // Set before the work starts, so a repeated call registers nothing twice.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterGameLayers();
  pf::RegisterEngineTypes();
  RegisterRoundsTypes();
  RegisterCharacterTypes();
  RegisterMechanismTypes();
  RegisterFrontendTypes();
  RegisterAudioTypes();
  RegisterAdsTypes();
  RegisterToolTypes();
}

}  // namespace pinfall
