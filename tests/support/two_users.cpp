/*
 * Runs test bodies in forked children under another uid, and gives the tests ways to watch what
 * those children do. Each start goes through StartAsUser, whose child changes identity before the
 * body runs, so the parent stays root and can start more. StartHolding adds a pipe that tells when
 * the child is ready; the shared counters and the folder listing let a test follow or compare what
 * happened.
 */
#include "two_users.h"

#include <dirent.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <vector>

#include "child_process.h"

namespace tez_test {
namespace {

// The order matters: once setuid has given up root, the groups can no longer be changed.
bool Become(uid_t uid) {
  return ::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0 &&
         ::geteuid() == uid;
}

void Describe(const std::string& path, const std::string& shown, std::string& state) {
  DIR* listing = ::opendir(path.c_str());
  if (listing == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string full = path + "/" + name;
    struct stat info {};
    // lstat describes a link itself, so a link to a folder is not descended into below and cannot
    // cause a loop.
    if (::lstat(full.c_str(), &info) != 0) continue;
    std::ostringstream line;
    line << shown << name << " mode " << std::oct << info.st_mode << std::dec << " uid "
         << info.st_uid << " size " << info.st_size << " inode " << info.st_ino << " mtime "
         << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec;
    if (S_ISLNK(info.st_mode)) {
      char target[4096];
      const ssize_t n = ::readlink(full.c_str(), target, sizeof target);
      line << " -> " << std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
    } else if (S_ISREG(info.st_mode)) {
      // Regular files only: opening a FIFO for reading would wait for a writer.
      std::ifstream in(full, std::ios::binary);
      line << " bytes " << std::string(std::istreambuf_iterator<char>(in), {});
    }
    state += line.str() + "\n";
    if (S_ISDIR(info.st_mode)) Describe(full, shown + name + "/", state);
  }
}

}  // namespace

bool CanActAsOtherUsers() { return ::geteuid() == 0; }

pid_t StartAsUser(uid_t uid, const std::function<int()>& body) {
  return StartChild([&] { return Become(uid) ? body() : kChildSkipped; });
}

int RunAsUser(uid_t uid, const std::function<int()>& body) {
  return WaitForChild(StartAsUser(uid, body));
}

pid_t StartHolding(uid_t uid, const std::function<bool()>& make, int& status) {
  status = 0;
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = StartAsUser(uid, [&] {
    ::close(ready[0]);
    if (!make()) return 1;
    if (::write(ready[1], "x", 1) != 1) return 1;
    for (;;) ::pause();
  });
  ::close(ready[1]);
  char byte = 0;
  // The parent has closed its own write end, so a child that exits without writing gives end of
  // file here, not an endless wait.
  const bool made = child > 0 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (made) return child;
  status = WaitForChild(child);
  return -1;
}

SharedRaceCounters::SharedRaceCounters() {
  // MAP_SHARED keeps one copy across fork; children must be started after this.
  void* memory = ::mmap(nullptr, sizeof(RaceCounters), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) std::abort();
  counters_ = new (memory) RaceCounters;
}

SharedRaceCounters::~SharedRaceCounters() {
  counters_->~RaceCounters();
  ::munmap(counters_, sizeof(RaceCounters));
}

std::string FolderState(const std::string& folder) {
  std::string state;
  Describe(folder, "", state);
  return state;
}

}  // namespace tez_test
