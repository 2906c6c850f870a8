#include "tools/analyzer/process_pool.h"
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <thread>
#include "platform/core/stop_signal.h"

namespace pinfall::analyzer {

namespace {

struct Child {
  pid_t pid = -1;
  int fd = -1;
  size_t index = 0;
  std::string out;
};

bool WriteAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

std::string Describe(int status) {
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    if (sig == SIGALRM) return "!timed out";
    return std::string("!crashed (") + strsignal(sig) + ")";
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) return "!exited with " + std::to_string(WEXITSTATUS(status));
  return "";
}

// Ends every running child at once; their jobs and those not started yet
// (from `next` on) are marked as stopped.
void StopAll(std::vector<Child>& running, size_t next, std::vector<std::string>& results) {
  for (auto& c : running) kill(c.pid, SIGKILL);
  for (auto& c : running) {
    close(c.fd);
    while (waitpid(c.pid, nullptr, 0) < 0 && errno == EINTR) {}
    results[c.index] = "!stopped";
  }
  running.clear();
  for (size_t i = next; i < results.size(); ++i) results[i] = "!stopped";
}

}  // namespace

int CoreCount() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : int(n);
}

std::vector<std::string> RunInChildren(size_t count, const std::function<std::string(size_t)>& job,
                                       const PoolOptions& options) {
  std::vector<std::string> results(count);
  std::vector<Child> running;
  size_t next = 0, done = 0;
  const int jobs = options.jobs < 1 ? 1 : options.jobs;
  const unsigned alarmSeconds = options.timeoutSeconds > 0 ? unsigned(options.timeoutSeconds + 0.999) : 0;

  // SIGINT and SIGTERM (when the caller installed the stop handler) are held
  // back except inside ppoll, so a signal can never slip in between the check
  // and the wait and leave us waiting for a child that takes minutes.
  sigset_t stops, open;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);

  while (done < count) {
    if (pf::StopSignal() != 0) {
      StopAll(running, next, results);
      return results;
    }
    while (next < count && int(running.size()) < jobs) {
      int fds[2];
      if (pipe(fds) != 0) {
        results[next++] = std::string("!cannot make a pipe: ") + strerror(errno);
        ++done;
        continue;
      }
      pid_t pid = fork();
      if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        if (running.empty()) {
          results[next++] = std::string("!cannot fork: ") + strerror(errno);
          ++done;
          continue;
        }
        break;  // wait for a child to finish, then try again
      }
      if (pid == 0) {
        // A child dies at once on a signal: the parent decides what stopping means.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        close(fds[0]);
        if (alarmSeconds) alarm(alarmSeconds);
        std::string r = job(next);
        _exit(WriteAll(fds[1], r) ? 0 : 4);
      }
      close(fds[1]);
      running.push_back({pid, fds[0], next, {}});
      ++next;
    }
    if (running.empty()) continue;

    std::vector<pollfd> pfds;
    for (auto& c : running) pfds.push_back({c.fd, POLLIN, 0});
    sigprocmask(SIG_BLOCK, &stops, &open);
    int r = -1;
    errno = EINTR;
    if (pf::StopSignal() == 0) r = ppoll(pfds.data(), pfds.size(), nullptr, &open);
    sigprocmask(SIG_SETMASK, &open, nullptr);
    if (r < 0 && errno == EINTR) continue;
    for (size_t i = pfds.size(); i-- > 0;) {
      if (!(pfds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Child& c = running[i];
      char buf[65536];
      ssize_t n = read(c.fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        c.out.append(buf, size_t(n));
        continue;
      }
      close(c.fd);
      int status = 0;
      while (waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {}
      std::string failure = Describe(status);
      results[c.index] = failure.empty() ? std::move(c.out) : failure;
      running.erase(running.begin() + long(i));
      ++done;
      if (options.progress) options.progress(done, count);
    }
  }
  return results;
}

}  // namespace pinfall::analyzer
