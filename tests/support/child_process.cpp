/*
 * Forks a child to run a test body and folds the way it ended into one number.
 */
#include "child_process.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tez_test {

pid_t StartChild(const std::function<int()>& body) {
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = ::fork();
  if (child == 0) {
    const int status = body();
    std::fflush(nullptr);  // what body printed; exit handlers are the parent's
    ::_exit(status);
  }
  return child;
}

int WaitForChild(pid_t child) {
  if (child < 0) return 255;
  int status = 0;
  // A signal can interrupt the wait while the child still runs, so EINTR only means waiting again.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 255;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

int RunInChild(const std::function<int()>& body) { return WaitForChild(StartChild(body)); }

bool GiveUpRoot() {
  if (::geteuid() != 0) return true;
  // The user id goes last: once it is given up, the process may no longer change its groups.
  return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
         ::geteuid() != 0;
}

long PeakResidentKilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace tez_test
