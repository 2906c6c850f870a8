// Checks of the engine's callers: PF_CHECK(condition, message) catches a
// misuse (an unknown layer name, a wrong argument) that would otherwise pass
// in silence. Loading errors of content are values, not checks; a check is
// for code that calls the engine wrongly.
//
// What a failed check does is the handler's choice, replaceable like an
// assert hook. The default reports once per call site, so a wrong call in a
// per-frame path gives one line, not thousands: a log line and the trace's
// error event through the running engine (or standard error when none is
// running). The test suite installs a handler that fails the test.
#pragma once
#include <functional>
#include <string>

namespace pf {

struct CheckSite {
  const char* file;
  int line;
  bool reported = false;  // the default handler has spoken for this site
};

using CheckHandler = std::function<void(CheckSite& site, const std::string& message)>;
// Replaces the handler; an empty one restores the default. Returns the old one.
CheckHandler SetCheckHandler(CheckHandler handler);

// Where the default handler reports. The engine sets itself while it lives;
// `owner` keys the removal so a second engine does not remove the first's.
using CheckReport = std::function<void(const std::string& line)>;
void SetCheckReport(const void* owner, CheckReport report);
void ClearCheckReport(const void* owner);

void CheckFailed(CheckSite& site, const std::string& message);

}  // namespace pf

#define PF_CHECK(condition, message)                          \
  do {                                                        \
    if (!(condition)) {                                       \
      static ::pf::CheckSite pf_check_site_{__FILE__, __LINE__}; \
      ::pf::CheckFailed(pf_check_site_, (message));           \
    }                                                         \
  } while (0)
