// A profile far larger than any settings file, as a broken or hostile
// desktop may leave one: reading it must cost neither time nor memory, and
// nothing writes it. The cost is counted, not timed (a loaded machine
// stretches any time): the bytes the read took from files (the kernel's
// count, /proc/self/io) and the growth of its peak resident memory. Each read
// runs in a child of its own, so that both figures are its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "child_process.h"
#include "robustness_test.h"

namespace {

// Under AddressSanitizer the resident memory is mostly the sanitizer's (its
// allocator's quarantine and bookkeeping) and varies by megabytes from run to
// run: there the bound on it is not the reader's, and only the bytes read are
// held to one. (TEZ_SANITIZED: the code under test is instrumented, which
// the test's own code is not.)
#if defined(TEZ_SANITIZED)
constexpr bool kMemoryIsTheReaders = false;
#else
constexpr bool kMemoryIsTheReaders = true;
#endif

// The bytes this process has read through system calls so far (rchar), or
// -1 where the kernel does not say.
long long BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string name;
  long long value = 0;
  while (io >> name >> value)
    if (name == "rchar:") return value;
  return -1;
}

// Reads section/key of path in a child; fails unless the value is expected,
// the read takes fewer than maxBytesRead bytes from files and the child's
// memory grows by less than maxGrowthKb.
void ExpectCheapRead(const std::string& path, const char* section, const char* key,
                     const std::string& expected, long long maxBytesRead, long maxGrowthKb) {
  const int status = tez_test::RunInChild([&] {
    char buf[64];
    const long before = tez_test::PeakResidentKilobytes();
    const long long readBefore = BytesRead();
    GetPrivateProfileStringA(section, key, "", buf, sizeof buf, path.c_str());
    const long long bytesRead = BytesRead() - readBefore;
    const long growth = tez_test::PeakResidentKilobytes() - before;
    std::printf("%s/%s: read %lld bytes, resident memory grew by %ld kB\n", section, key, bytesRead,
                growth);
    if (std::string(buf) != expected) return 1;
    if (readBefore < 0) return tez_test::kChildSkipped;
    if (bytesRead >= maxBytesRead) return 2;
    if (kMemoryIsTheReaders && growth >= maxGrowthKb) return 3;
    return 0;
  });
  if (status == tez_test::kChildSkipped) GTEST_SKIP() << "the kernel does not count a process's reads";
  EXPECT_NE(status, 1) << section << "/" << key << ": not the value expected";
  EXPECT_NE(status, 2) << section << "/" << key << ": read too much of the file";
  EXPECT_NE(status, 3) << section << "/" << key << ": too much memory";
  EXPECT_EQ(status, 0);
}

class LargeProfileTest : public ScratchTest {};

// 2 GB, sparse: a settings file at its start, then a hole. It is no profile,
// and says so at once.
TEST_F(LargeProfileTest, ATwoGigabyteProfileIsNoProfileAndCostsNothing) {
  const std::string path = Path("tezsaver.INI");
  WriteBytes(path, "[Puzle]\nAncho=12\n");
  ASSERT_EQ(::truncate(path.c_str(), 2'000'000'000L), 0);
  // Refused on its size: next to nothing of it is read.
  ExpectCheapRead(path, "Puzle", "Ancho", "", 64 * 1024, 8 * 1024);
  EXPECT_EQ(SetIni("Puzle", "Ancho", "9", path), 0);
  EXPECT_EQ(tez_test::EntryCount(root_.string()), 1u);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 2'000'000'000L) << "a refused write changed the file";
}

// Just under the bound, in lines of text: a read stops at its answer and
// holds no more than a line or two, wherever the answer lies.
TEST_F(LargeProfileTest, AReadOfAFifteenMegabyteProfileHoldsALineAtATime) {
  const std::string path = Path("tezsaver.INI");
  std::string text = "[Anagrama]\nVelocidad=10\n[Puzle]\n";
  const std::string line = "Relleno=" + std::string(100, 'r') + "\n";
  while (text.size() < 15'000'000) text += line;
  text += "Ancho=12\n";
  WriteBytes(path, text);
  // The first answer is read from the start only; the last once through.
  ExpectCheapRead(path, "Anagrama", "Velocidad", "10", 1024 * 1024, 4 * 1024);
  ExpectCheapRead(path, "Puzle", "Ancho", "12", static_cast<long long>(text.size()) * 3 / 2,
                  4 * 1024);
}

}  // namespace
