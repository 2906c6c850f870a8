/*
 * Sends failed checks to the installed handler, or to a default that writes to the current report
 * or standard error. Handler and report are function-local statics, built on first use, so checks
 * can run during static initialisation.
 */
#include "platform/core/check.h"
#include <cstdio>

namespace pf {

namespace {

CheckHandler& Handler() {
  static CheckHandler h;
  return h;
}

struct Report {
  const void* owner = nullptr;
  CheckReport report;
};
Report& CurrentReport() {
  static Report r;
  return r;
}

void DefaultHandler(CheckSite& site, const std::string& message) {
  if (site.reported) return;
  // Set before reporting, so the same check failing inside the report does not recurse.
  site.reported = true;
  std::string line = "check failed: " + message;
  Report& r = CurrentReport();
  if (r.report) r.report(line);
  else std::fprintf(stderr, "%s (%s:%d)\n", line.c_str(), site.file, site.line);
}

}  // namespace

CheckHandler SetCheckHandler(CheckHandler handler) {
  CheckHandler old = std::move(Handler());
  Handler() = std::move(handler);
  return old;
}

void SetCheckReport(const void* owner, CheckReport report) { CurrentReport() = {owner, std::move(report)}; }

void ClearCheckReport(const void* owner) {
  if (CurrentReport().owner == owner) CurrentReport() = {};
}

void CheckFailed(CheckSite& site, const std::string& message) {
  if (Handler()) Handler()(site, message);
  else DefaultHandler(site, message);
}

}  // namespace pf
