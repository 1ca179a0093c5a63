// A profile write may be cut short at any moment: by a kill, or by a disk
// that fills up. Either way the file must hold, key by key, the old value or
// the new one, and parse as before.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "profile_model.h"
#include "robustness_test.h"

namespace {

using Key = std::pair<std::string, std::string>;  // section, key

const std::vector<Key> kKeys = {{"Anagrama", "Velocidad"},
                                {"Puzle", "Ancho"},
                                {"Puzle", "Alto"},
                                {"Puzle", "Velocidad Horizontal"},
                                {"Puzle", "Nueva"}};  // missing at first: the first write adds it

const std::string kStart =
    "; saver settings\r\n[Anagrama]\r\nVelocidad=10\r\n\r\n[Puzle]\r\nAncho=8\r\nAlto=5\r\n"
    "Velocidad Horizontal=4\r\n[Otra]\r\nclave=valor\r\n";

// Write i of round r: lengths from 6 to about 300 bytes, so a value cut
// short or mixed with another shows.
std::string ValueFor(int round, int i) {
  std::string value = "r";
  value += std::to_string(round);
  value += 'w';
  value += std::to_string(i);
  value += ':';
  value.append(static_cast<std::size_t>((round * 7 + i * 13) % 290), static_cast<char>('a' + i % 26));
  value += ';';
  return value;
}

struct Progress {
  std::atomic<int> started;
  std::atomic<int> done;
};

// The child: a thousand writes, each announced before and after.
[[noreturn]] void WriteLoop(const std::string& path, int round, Progress* progress) {
  for (int i = 0; i < 1000; ++i) {
    progress->started.store(i);
    const Key& k = kKeys[static_cast<std::size_t>(i) % kKeys.size()];
    if (!WritePrivateProfileStringA(k.first.c_str(), k.second.c_str(), ValueFor(round, i).c_str(),
                                    path.c_str()))
      ::_exit(3);
    progress->done.store(i);
  }
  ::_exit(0);
}

std::map<Key, std::string> ValuesOf(const std::string& file) {
  std::map<Key, std::string> values;
  for (const Key& k : kKeys)
    if (auto v = profile_model::Lookup(profile_model::Parse(file), k.first, k.second)) values[k] = *v;
  return values;
}

class CrashSafetyTest : public ScratchTest {};

TEST_F(CrashSafetyTest, KilledWritesLeaveEachKeyOldOrNew) {
  constexpr int kKills = 250;
  const std::string path = Path("t.ini");
  WriteBytes(path, kStart);

  // Kills are spread over the time a few dozen writes take on this disk.
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i)
    WritePrivateProfileStringA("Otra", "medida", std::to_string(i).c_str(), path.c_str());
  const auto perWrite = (std::chrono::steady_clock::now() - t0) / 20;
  const long maxDelayUs = std::clamp<long>(
      std::chrono::duration_cast<std::chrono::microseconds>(perWrite * 40).count(), 200, 40000);
  WritePrivateProfileStringA("Otra", "medida", "fin", path.c_str());

  auto* progress = static_cast<Progress*>(
      ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(progress, MAP_FAILED);
  std::mt19937 random(20261220);
  std::map<Key, std::string> values = ValuesOf(*ReadFileBytes(path));

  int kills = 0, checked = 0, damaged = 0, inFlight = 0;
  long writes = 0;
  for (int round = 0; round < kKills; ++round) {
    progress->started.store(-1);
    progress->done.store(-1);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) WriteLoop(path, round, progress);
    ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<long>(0, maxDelayUs)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "a write failed";
    if (WIFSIGNALED(status)) ++kills;

    // Every write announced as done has happened; the one started after it
    // may or may not have.
    const int done = progress->done.load();
    const int started = progress->started.load();
    writes += done + 1;
    for (int i = 0; i <= done; ++i) values[kKeys[static_cast<std::size_t>(i) % kKeys.size()]] = ValueFor(round, i);
    std::optional<std::pair<Key, std::string>> maybe;
    if (started > done) {
      ++inFlight;
      maybe.emplace(kKeys[static_cast<std::size_t>(started) % kKeys.size()], ValueFor(round, started));
    }

    ++checked;
    const std::optional<std::string> file = ReadFileBytes(path);
    bool whole = file.has_value() && file->rfind("; saver settings\r\n[Anagrama]\r\n", 0) == 0 &&
                 file->find("\r\n[Otra]\r\nclave=valor\r\nmedida=fin\r\n") != std::string::npos;
    const std::map<Key, std::string> now = file ? ValuesOf(*file) : std::map<Key, std::string>{};
    for (const Key& k : kKeys) {
      const auto it = now.find(k);
      const auto expected = values.find(k);
      const bool asBefore = (it == now.end()) == (expected == values.end()) &&
                            (it == now.end() || it->second == expected->second);
      const bool asNew = maybe && maybe->first == k && it != now.end() && it->second == maybe->second;
      if (asNew) values[k] = maybe->second;
      if (!asBefore && !asNew) {
        whole = false;
        ADD_FAILURE() << "round " << round << ", " << k.first << "/" << k.second << " holds \""
                      << (it == now.end() ? "<missing>" : it->second) << "\"";
      }
    }
    // The library reads the same as the model.
    for (const Key& k : kKeys) {
      if (now.count(k) && GetIni(k.first, k.second, path) != now.at(k)) whole = false;
    }
    if (!whole) ++damaged;
  }
  ::munmap(progress, sizeof(Progress));

  std::size_t leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root_))
    if (entry.path().filename() != "t.ini") ++leftovers;
  std::printf("kills %d, files checked %d, damaged %d, writes completed %ld, kills during a write "
              "%d, temporary files left by kills %zu\n",
              kills, checked, damaged, writes, inFlight, leftovers);
  RecordProperty("kills", kills);
  RecordProperty("damaged", damaged);
  EXPECT_EQ(damaged, 0);
  EXPECT_GE(kills, kKills * 9 / 10) << "too few children were killed mid-run";
}

// Runs body in a child that has a 64 KB memory file system at mountPoint, in
// a mount namespace of its own, which needs root (or the capability). The
// child's status, or kChildSkipped where mounting is not allowed.
int WithSmallDisk(const std::string& mountPoint, const std::function<int()>& body) {
  std::filesystem::create_directory(mountPoint);
  return tez_test::RunInChild([&] {
    if (::unshare(CLONE_NEWNS) != 0) return tez_test::kChildSkipped;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return tez_test::kChildSkipped;
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
      return tez_test::kChildSkipped;
    }
    const int status = body();
    ::umount2(mountPoint.c_str(), MNT_DETACH);
    return status;
  });
}

// Writes to fd until the disk refuses another byte.
void FillDisk(int fd) {
  const std::string block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, "f", 1) > 0) {
  }
}

// Fails the child with a message unless ok.
void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s\n", what);
    ::_exit(1);
  }
}

void ExpectDiskTestPassed(int status) {
  if (status == tez_test::kChildSkipped) {
    GTEST_SKIP() << "mounting a small tmpfs is not allowed here (needs root or CAP_SYS_ADMIN "
                    "in a private mount namespace): full-disk write not tested";
  }
  EXPECT_EQ(status, 0);
}

// A write that cannot be finished for want of space fails and leaves the old
// file: on a full disk, and on one with room for a smaller file only.
TEST_F(CrashSafetyTest, AWriteOntoAFullDiskFailsAndKeepsTheOldFile) {
  const std::string mountPoint = Path("small");
  ExpectDiskTestPassed(WithSmallDisk(mountPoint, [&] {
    const std::string path = mountPoint + "/tezsaver.INI";
    Check(tez_test::WriteFileBytes(path, kStart), "cannot write the profile");
    Check(SetIni("Puzle", "Ancho", "12", path) == 1, "a write with room failed");
    const std::string old = *ReadFileBytes(path);
    // One page kept aside, then every page that is left filled.
    const std::string spare = mountPoint + "/spare";
    Check(tez_test::WriteFileBytes(spare, std::string(4096, 's')), "no spare page");
    const int filler = ::open((mountPoint + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    Check(filler >= 0, "no filler");
    FillDisk(filler);

    Check(SetIni("Puzle", "Ancho", std::string(3000, '9'), path) == 0,
          "a write onto a full disk reported success");
    Check(SetIni("Puzle", "Nueva", "1", path) == 0, "a new key on a full disk reported success");
    Check(ReadFileBytes(path) == old, "a failed write changed the file");
    Check(GetIni("Puzle", "Ancho", path) == "12", "the old value is gone");
    Check(tez_test::EntryCount(mountPoint) == 3, "a failed write left a file behind");

    // Nearly full: a page free, room for a new file of one page but not two.
    Check(::unlink(spare.c_str()) == 0, "cannot free the spare page");
    Check(SetIni("Puzle", "Ancho", std::string(5000, '8'), path) == 0,
          "a write larger than the room left reported success");
    Check(ReadFileBytes(path) == old, "a failed write on a nearly full disk changed the file");
    Check(tez_test::EntryCount(mountPoint) == 2, "a failed write left a file behind");
    Check(SetIni("Puzle", "Ancho", "13", path) == 1, "a write that fits the room left failed");

    // With room again the same write goes through: the space was the cause.
    ::close(filler);
    Check(::unlink((mountPoint + "/filler").c_str()) == 0, "cannot remove the filler");
    Check(SetIni("Puzle", "Ancho", std::string(3000, '9'), path) == 1, "no write once room is back");
    return 0;
  }));
}

// In place (the folder refuses new files), a full disk fails a write that
// needs more room before any byte changes; one that needs none goes through.
TEST_F(CrashSafetyTest, AFullDiskFailsAWriteInPlaceBeforeAByteChanges) {
  const std::string mountPoint = Path("small");
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  ExpectDiskTestPassed(WithSmallDisk(mountPoint, [&] {
    const std::string folder = mountPoint + "/locked";
    const std::string path = folder + "/tezsaver.INI";
    Check(::mkdir(folder.c_str(), 0755) == 0, "no folder");
    Check(tez_test::WriteFileBytes(path, kStart), "cannot write the profile");
    const int filler = ::open((mountPoint + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    Check(filler >= 0, "no filler");
    // The writer may write the profile but make nothing in its folder.
    if (::chown(path.c_str(), 65534, 65534) != 0 || !tez_test::GiveUpRoot()) {
      return tez_test::kChildSkipped;
    }
    FillDisk(filler);

    // The file's one page holds it now; five thousand bytes more need another.
    Check(SetIni("Puzle", "Ancho", std::string(5000, '9'), path) == 0,
          "a longer write in place onto a full disk reported success");
    Check(ReadFileBytes(path) == kStart, "a failed write in place changed the file");
    Check(SetIni("Puzle", "Ancho", "7", path) == 1, "a write in place that needs no room failed");
    Check(GetIni("Puzle", "Ancho", path) == "7", "the value written in place does not read back");
    Check(tez_test::EntryNames(folder) == std::vector<std::string>{"tezsaver.INI"},
          "a write in place left a file behind");
    return 0;
  }));
}

}  // namespace
