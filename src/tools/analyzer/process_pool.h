// Runs jobs in child processes, several at a time. Each job runs in a fresh
// fork of a parent that has played nothing yet, so no state of one round
// (singletons, shared pin flags, layer switches) can leak into another, and
// the results come back by job index whatever order the children finish in.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace pinfall::analyzer {

struct PoolOptions {
  int jobs = 1;              // children at once
  double timeoutSeconds = 300;  // a child still running after this is killed
  // Called in the parent after each finished job with (done, total).
  std::function<void(size_t, size_t)> progress;
};

// Runs job(i) for i in [0, count) in child processes and returns what each
// returned. A child that crashes or times out yields "!" and a reason. Once
// a stop signal has arrived (pf::InstallStopSignals), the running children
// are killed at once and every job not finished yields "!stopped".
std::vector<std::string> RunInChildren(size_t count, const std::function<std::string(size_t)>& job,
                                       const PoolOptions& options);

// The number of cores this process may use.
int CoreCount();

}  // namespace pinfall::analyzer
