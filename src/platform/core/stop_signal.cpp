#include "platform/core/stop_signal.h"

#include <csignal>

namespace pf {

namespace {
volatile std::sig_atomic_t g_stop = 0;

extern "C" void OnStopSignal(int sig) {
  // A second signal while stopping is the user insisting: leave at once.
  if (g_stop != 0) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  g_stop = sig;
}
}  // namespace

void InstallStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

int StopSignal() { return g_stop; }

void ClearStopSignal() { g_stop = 0; }

}  // namespace pf
