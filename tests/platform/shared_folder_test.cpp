// Writes into a folder that anyone may write and that has the sticky bit,
// where another user may have put links, files and locks first: none of
// them sends a write elsewhere or holds it up. The victim and the other user
// are two unprivileged uids (two_users.h); the folder is root's, as /tmp is.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform_test.h"
#include "two_users.h"
#include "wincompat.h"

namespace {

using tez_test::kOtherUser;
using tez_test::kVictim;

// Who made a name in the shared folder: the other user, the victim, or the
// folder's owner (root).
enum class Maker { kAnother, kTheVictim, kFolderOwner };

enum class Outcome {
  kRefused,      // 0, and nothing anywhere changes
  kFresh,        // 1, into a new file of the victim's at the name as given
  kThrough,      // 1, through the link, into the victim's own profile
  kExisting,      // 1, into the victim's profile that was there
};

struct Case {
  const char* name;
  Maker maker;
  // Makes what the maker leaves in the shared folder; true when done. Runs
  // as the maker in a child that stays (holding what it took) until the
  // write is over.
  std::function<bool(const std::string& shared, const std::string& home)> make;
  const char* written;  // the victim's write, relative to the shared folder
  Outcome outcome;
};

bool Link(const std::string& target, const std::string& link) {
  return ::symlink(target.c_str(), link.c_str()) == 0;
}

bool Make(const std::string& path, const std::string& bytes, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
  const bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                  ::fchmod(fd, mode) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

// The locks any user who may read a file can take on it: both flocks' kind
// and a read lock over all of it. The descriptor stays open with the
// process.
bool TakeReadersLocks(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  struct flock range {};
  range.l_type = F_RDLCK;
  range.l_whence = SEEK_SET;
  return fd >= 0 && ::flock(fd, LOCK_SH) == 0 && ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

// A lock file of the name the writers' lock once had, made first by the
// other user with mode; one anyone may open is held too.
std::function<bool(const std::string&, const std::string&)> LockFileFirst(mode_t mode) {
  return [mode](const std::string& shared, const std::string&) {
    const std::string lock = shared + "/.p7.ini.lock";
    if (!Make(lock, "", mode)) return false;
    if ((mode & 0006) != 0) {
      const int fd = ::open(lock.c_str(), O_RDWR);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return false;
    }
    return TakeReadersLocks(shared + "/p7.ini");
  };
}

const Case kCases[] = {
    {"a planted link to the victim's file", Maker::kAnother,
     [](const std::string& shared, const std::string& home) {
       return Link(home + "/third.txt", shared + "/p3.INI");
     },
     "p3.INI", Outcome::kRefused},
    {"a planted link to a folder on the way", Maker::kAnother,
     [](const std::string& shared, const std::string& home) { return Link(home, shared + "/dir"); },
     "dir/own.INI", Outcome::kRefused},
    {"a planted link of another letter case", Maker::kAnother,
     [](const std::string& shared, const std::string& home) {
       return Link(home + "/third.txt", shared + "/P2.ini");
     },
     "p2.INI", Outcome::kFresh},
    {"a planted link to /dev/zero", Maker::kAnother,
     [](const std::string& shared, const std::string&) { return Link("/dev/zero", shared + "/z.INI"); },
     "z.INI", Outcome::kRefused},
    {"the victim's own link to /dev/zero", Maker::kTheVictim,
     [](const std::string& shared, const std::string&) { return Link("/dev/zero", shared + "/z.INI"); },
     "z.INI", Outcome::kRefused},
    {"a planted FIFO", Maker::kAnother,
     [](const std::string& shared, const std::string&) {
       return ::mkfifo((shared + "/f.INI").c_str(), 0666) == 0 &&
              ::chmod((shared + "/f.INI").c_str(), 0666) == 0;
     },
     "f.INI", Outcome::kRefused},
    {"another user's profile, held locked", Maker::kAnother,
     [](const std::string& shared, const std::string&) {
       const std::string theirs = shared + "/b.INI";
       if (!Make(theirs, "[A]\nk=theirs\n", 0666)) return false;
       const int fd = ::open(theirs.c_str(), O_RDWR);
       struct flock range {};
       range.l_type = F_WRLCK;
       range.l_whence = SEEK_SET;
       return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &range) == 0 && ::flock(fd, LOCK_EX) == 0;
     },
     "b.INI", Outcome::kRefused},
    {"a lock file first, mode 0600", Maker::kAnother, LockFileFirst(0600), "p7.ini", Outcome::kExisting},
    {"a lock file first, mode 0644", Maker::kAnother, LockFileFirst(0644), "p7.ini", Outcome::kExisting},
    {"a lock file first, mode 0666, held", Maker::kAnother, LockFileFirst(0666), "p7.ini",
     Outcome::kExisting},
    {"a lock file first, mode 0200", Maker::kAnother, LockFileFirst(0200), "p7.ini", Outcome::kExisting},
    {"the victim's own link", Maker::kTheVictim,
     [](const std::string& shared, const std::string& home) {
       return Link(home + "/own.INI", shared + "/mine.INI");
     },
     "mine.INI", Outcome::kThrough},
    {"the folder owner's link", Maker::kFolderOwner,
     [](const std::string& shared, const std::string& home) {
       return Link(home + "/own.INI", shared + "/root.INI");
     },
     "root.INI", Outcome::kThrough},
};

constexpr char kThird[] = "mine alone\n";
constexpr char kOwn[] = "[A]\nk=own\n";
constexpr char kShared[] = "[A]\nk=shared\n";

class SharedFolderTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    if (!tez_test::CanActAsOtherUsers()) GTEST_SKIP() << "needs root to act as two other users";
    ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
    shared_ = Path("shared");
    home_ = Path("home");
    ASSERT_EQ(::mkdir(shared_.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared_.c_str(), 01777), 0);
    ASSERT_EQ(::mkdir(home_.c_str(), 0700), 0);
    WriteBytes(home_ + "/third.txt", kThird);
    WriteBytes(home_ + "/own.INI", kOwn);
    for (const std::string& path : {home_, home_ + "/third.txt", home_ + "/own.INI"}) {
      ASSERT_EQ(::chown(path.c_str(), kVictim, kVictim), 0);
    }
    ASSERT_EQ(::chmod((home_ + "/third.txt").c_str(), 0600), 0);
  }

  // The victim's write of "k" = value into the profile; its result, or
  // kChildSkipped. A write that waited for the other user would never end:
  // the alarm ends it far beyond the milliseconds a write takes.
  int VictimWrites(const std::string& profile, const char* value) {
    return tez_test::RunAsUser(kVictim, [&] {
      ::alarm(120);
      return WritePrivateProfileStringA("A", "k", value, profile.c_str());
    });
  }

  std::string shared_;
  std::string home_;
};

TEST_F(SharedFolderTest, NoOtherUsersNameRedirectsOrStallsAWrite) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The victim's profile p7.ini, there before the other user came.
    const std::string p7 = shared_ + "/p7.ini";
    WriteBytes(p7, kShared);
    ASSERT_EQ(::chown(p7.c_str(), kVictim, kVictim), 0);
    ASSERT_EQ(::chmod(p7.c_str(), 0644), 0);

    const uid_t makerUid = c.maker == Maker::kFolderOwner ? 0
                           : c.maker == Maker::kAnother ? kOtherUser
                                                         : kVictim;
    int status = 0;
    const pid_t maker =
        tez_test::StartHolding(makerUid, [&] { return c.make(shared_, home_); }, status);
    if (status == tez_test::kChildSkipped) GTEST_SKIP() << "cannot act as other users here";
    ASSERT_GT(maker, 0) << "the case could not be made: status " << status;

    const std::string home = tez_test::FolderState(home_);
    const std::vector<std::string> names = tez_test::EntryNames(shared_);
    const std::string profile = shared_ + "/" + c.written;
    char before[64];
    GetPrivateProfileStringA("A", "k", "(none)", before, sizeof before, profile.c_str());
    const int result = VictimWrites(profile, "victim");
    ::kill(maker, SIGKILL);
    tez_test::WaitForChild(maker);
    if (result == tez_test::kChildSkipped) GTEST_SKIP() << "cannot act as other users here";

    char after[64];
    GetPrivateProfileStringA("A", "k", "(none)", after, sizeof after, profile.c_str());
    switch (c.outcome) {
      case Outcome::kRefused:
        EXPECT_EQ(result, 0);
        EXPECT_EQ(tez_test::FolderState(home_), home);
        EXPECT_EQ(tez_test::EntryNames(shared_), names) << "a file was made";
        break;
      case Outcome::kFresh: {
        EXPECT_EQ(result, 1);
        EXPECT_STREQ(before, "(none)") << "the other user's name was read";
        EXPECT_STREQ(after, "victim");
        EXPECT_EQ(tez_test::FolderState(home_), home);
        struct stat info {};
        ASSERT_EQ(::lstat(profile.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_uid, kVictim);
        break;
      }
      case Outcome::kThrough:
        EXPECT_EQ(result, 1);
        EXPECT_EQ(ReadFileBytes(home_ + "/own.INI"), "[A]\nk=victim\n");
        EXPECT_EQ(ReadFileBytes(home_ + "/third.txt"), kThird);
        EXPECT_EQ(tez_test::EntryNames(shared_), names);
        break;
      case Outcome::kExisting:
        EXPECT_EQ(result, 1) << "a lock of the other user's stopped the write";
        EXPECT_EQ(ReadFileBytes(p7), "[A]\nk=victim\n");
        EXPECT_EQ(tez_test::FolderState(home_), home);
        EXPECT_EQ(tez_test::EntryNames(shared_), names);
        break;
    }
    if (c.outcome != Outcome::kExisting) {
      EXPECT_EQ(ReadFileBytes(p7), kShared);
    }
    EXPECT_EQ(ReadFileBytes(home_ + "/third.txt"), kThird);

    // Each case on a clean folder.
    for (const std::string& name : tez_test::EntryNames(shared_)) {
      ASSERT_EQ(::unlink((shared_ + "/" + name).c_str()), 0) << name;
    }
    WriteBytes(home_ + "/own.INI", kOwn);
    ASSERT_EQ(::chown((home_ + "/own.INI").c_str(), kVictim, kVictim), 0);
  }
}

// The other user puts a link at the profile's name whenever it is free, and
// one at a folder's name on the way, in a loop, while the victim writes,
// also in a loop, removing its own file before each write so that the name
// is free as often as can be. Every write goes into a file of the victim's
// at that name or is refused; the victim's private files never change.
TEST_F(SharedFolderTest, ALinkSwappedInALoopNeverRedirectsAWrite) {
  const std::string profile = shared_ + "/p9.INI";
  const std::string theirsFolder = shared_ + "/theirs";
  ASSERT_EQ(::mkdir(theirsFolder.c_str(), 0777), 0);
  ASSERT_EQ(::chown(theirsFolder.c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(::chmod(theirsFolder.c_str(), 0777), 0);
  const std::string home = tez_test::FolderState(home_);

  const tez_test::SharedRaceCounters progress;
  const pid_t other = tez_test::StartAsUser(kOtherUser, [&] {
    for (int round = 0; !progress->stop; ++round) {
      const std::string fresh = shared_ + "/.new" + std::to_string(round % 2);
      ::unlink(fresh.c_str());
      // A link in the profile's place, and at "d" on the way a link now to
      // the victim's home, now to a folder of the other user's own.
      if (Link(home_ + "/third.txt", fresh) && ::rename(fresh.c_str(), profile.c_str()) == 0) {
        ++progress->planted;
      }
      ::unlink(fresh.c_str());
      if (round % 2 == 0 ? Link(home_, fresh) : Link(theirsFolder, fresh)) {
        if (::rename(fresh.c_str(), (shared_ + "/d").c_str()) == 0) ++progress->planted;
      }
      if (round % 3 == 0) ::unlink(profile.c_str());  // the other user's own link, if it is there
      ++progress->rounds;
    }
    return 0;
  });
  ASSERT_GT(other, 0);
  const int victim = tez_test::RunAsUser(kVictim, [&] {
    ::alarm(240);
    int written = 0;
    for (int round = 0; round < 400 || progress->rounds < 400 || written == 0; ++round) {
      ::unlink(profile.c_str());
      const std::string value = std::to_string(round);
      for (const std::string& path : {profile, shared_ + "/d/own.INI"}) {
        if (WritePrivateProfileStringA("A", "k", value.c_str(), path.c_str()) != 1) continue;
        ++written;
        // What was written is a regular file of the victim's, nowhere near
        // the victim's home.
        struct stat info {};
        if (path == profile && (::lstat(profile.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
                                info.st_uid != kVictim)) {
          return 3;
        }
      }
    }
    return 0;
  });
  progress->stop = true;
  const int status = tez_test::WaitForChild(other);
  const int planted = progress->planted;
  if (victim == tez_test::kChildSkipped || status == tez_test::kChildSkipped) {
    GTEST_SKIP() << "cannot act as other users here";
  }
  EXPECT_EQ(victim, 0) << "3: a write left no file of the victim's; 142: the writes never ended";
  EXPECT_GT(planted, 0) << "the other user never got a link in";
  EXPECT_EQ(tez_test::FolderState(home_), home);
}

}  // namespace
