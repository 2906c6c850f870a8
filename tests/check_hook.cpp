// Under the test suite a failed engine check fails the running test, at the
// line of the check. The game's layer names are there from the start, as
// they are in the app (engine tests build scenes on them without the game's
// behaviours).
#include <gtest/gtest.h>
#include "game/game.h"
#include "platform/core/check.h"

namespace {

const bool kInstalled = [] {
  pf::SetCheckHandler([](pf::CheckSite& site, const std::string& message) {
    ADD_FAILURE_AT(site.file, site.line) << "check failed: " << message;
  });
  pinfall::RegisterGameLayers();
  return true;
}();

}  // namespace
