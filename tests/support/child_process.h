// Test bodies that must run in a process of their own: one that gives up
// root so that permission bits bind it, holds a lock, or measures its own
// memory. POSIX only.
#ifndef TESTS_SUPPORT_CHILD_PROCESS_H
#define TESTS_SUPPORT_CHILD_PROCESS_H

#include <functional>
#include <sys/types.h>

namespace tez_test {

// The exit status a child gives for "this cannot be tested here".
constexpr int kChildSkipped = 77;

// Runs body in a forked child, which exits with what body returns. Returns
// the exit status (0 to 255), or 128 + the signal that ended the child.
// Nothing of the test framework may be used inside body.
int RunInChild(const std::function<int()>& body);

// Starts body in a forked child and returns at once: the child's pid, for
// WaitForChild. -1 when no child could be made.
pid_t StartChild(const std::function<int()>& body);
int WaitForChild(pid_t child);

// In a child: gives up root for the unprivileged user 65534, so that
// permission bits apply to it. True when the process is not root (or no
// longer is); false when root could not be given up.
bool GiveUpRoot();

// The peak resident memory of this process so far, in kilobytes.
long PeakResidentKilobytes();

}  // namespace tez_test

#endif
