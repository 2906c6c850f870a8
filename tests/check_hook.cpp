// Under the test suite a failed engine check fails the running test, at the
// line of the check.
#include <gtest/gtest.h>
#include "platform/core/check.h"

namespace {

const bool kInstalled = [] {
  pf::SetCheckHandler([](pf::CheckSite& site, const std::string& message) {
    ADD_FAILURE_AT(site.file, site.line) << "check failed: " << message;
  });
  return true;
}();

}  // namespace
