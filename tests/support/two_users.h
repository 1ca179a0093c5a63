// Two users of one machine, for what one user's names in a shared folder may
// do to another's writes: a victim, whose writes are tried, and another user,
// who plants links, files and locks in a folder they both may write. Both are
// unprivileged uids that a child process takes on from root; without root
// there is no second user, and a test says it is skipped. POSIX only.
#ifndef TESTS_SUPPORT_TWO_USERS_H
#define TESTS_SUPPORT_TWO_USERS_H

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>

namespace tez_test {

inline constexpr uid_t kVictim = 65533;
inline constexpr uid_t kOtherUser = 65534;

// Whether this process may take on other users (it is root).
bool CanActAsOtherUsers();

// Runs body in a forked child as the user (its uid as its gid, no other
// groups) and returns the exit status; kChildSkipped when the child could
// not become that user. Nothing of the test framework may be used in body.
int RunAsUser(uid_t uid, const std::function<int()>& body);
pid_t StartAsUser(uid_t uid, const std::function<int()>& body);

// Starts a child as the user (0: root) that does what make does, then stays,
// holding whatever it took (descriptors, locks), until it is killed. Its pid
// once make has returned true; else -1, with the child's exit status in
// status (1: make failed, kChildSkipped: the user could not be taken on).
pid_t StartHolding(uid_t uid, const std::function<bool()>& make, int& status);

// What two looping children of a race test and the test itself tell each
// other, in memory they share (mapped before the fork), so that each loop
// goes on until the other has had its rounds, however the machine schedules
// them: the other user's rounds, what it got in, and when to stop.
struct RaceCounters {
  std::atomic<int> rounds{0};
  std::atomic<int> planted{0};
  std::atomic<bool> stop{false};
};
class SharedRaceCounters {
 public:
  SharedRaceCounters();
  ~SharedRaceCounters();
  SharedRaceCounters(const SharedRaceCounters&) = delete;
  SharedRaceCounters& operator=(const SharedRaceCounters&) = delete;
  RaceCounters* operator->() const { return counters_; }

 private:
  RaceCounters* counters_;
};

// Everything about the entries below a folder (names, kinds, owners, modes,
// sizes, inodes, times, link targets and the bytes of regular files), one
// line each in name order, to tell that nothing in it changed. FIFOs and
// devices are described, never opened.
std::string FolderState(const std::string& folder);

}  // namespace tez_test

#endif
