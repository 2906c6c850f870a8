// SIGINT and SIGTERM ask a run to stop: the loops of sim, shot and play
// check between frames, finish cleanly (trace flushed, preferences
// written) and exit with 128 + the signal's number, as shells expect.
#pragma once

namespace pf {

void InstallStopSignals();
// The signal that asked to stop, or 0.
int StopSignal();
// For tests: forget an earlier request.
void ClearStopSignal();

}  // namespace pf
