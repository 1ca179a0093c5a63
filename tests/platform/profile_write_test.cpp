// Writing profiles: byte-exact results of the fixtures under
// data/platform/write, then the writes that must fail and leave every file
// as it was.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform_test.h"
#include "wincompat.h"

namespace {

const std::string kWriteData = std::string(TEZ_TEST_DATA) + "/platform/write/";

// The arguments of one write call. Any of them may be null, which the test of refused writes uses.
struct Write {
  const char* section;
  const char* key;
  const char* value;
};

// The writes of a case run in order on one file, so a later one meets what an earlier one left.
// Without a NAME.before the first write has to create the profile.
struct WriteCase {
  const char* name;  // NAME.before (when there is one) becomes NAME.after
  std::vector<Write> writes;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of WriteCase. Without
// it a failing parameter would be printed as the raw bytes of the struct.
void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

const WriteCase kWriteCases[] = {
    {"replace_in_place", {{"ANAGRAMA", "Velocidad", "25"}}},
    {"new_key_after_last_entry", {{"Anagrama", "Nueva", "1"}}},
    {"new_key_in_empty_section", {{"A", "k", "v"}}},
    {"new_section_without_final_newline", {{"B", "k", "v"}}},
    {"new_key_after_last_line_without_newline", {{"B", "z", "3"}}},
    {"cr_only_new_section", {{"C", "k", "v"}}},
    {"repeated_section", {{"A", "y", "3"}, {"a", "X", "9"}}},
    {"empty_value_filled", {{"A", "k", "v"}, {"A", "blank", "w"}}},
    {"last_value_without_newline", {{"A", "k", "new"}}},
    {"names_given_with_blanks", {{"\tA ", "  k\t", " v "}}},
    {"utf8_mark_kept", {{"Anagrama", "Velocidad", "25"}, {"Puzle", "Ancho", "8"}}},
    {"utf8_mark_only", {{"A", "k", "v"}}},
    {"saver_settings",
     {{"Anagrama", "Velocidad", "10"},
      {"Puzle", "Velocidad Horizontal", "4"},
      {"Puzle", "Velocidad Vertical", "1"},
      {"Puzle", "Ancho", "8"},
      {"Puzle", "Alto", "5"},
      {"Puzle", "N\xFAmero de Movimientos", "40"}}},
    {"saver_settings_rewritten",
     {{"Anagrama", "Velocidad", "10"},
      {"Puzle", "Velocidad Horizontal", "4"},
      {"Puzle", "Velocidad Vertical", "1"},
      {"Puzle", "Ancho", "8"},
      {"Puzle", "Alto", "5"},
      {"Puzle", "N\xFAmero de Movimientos", "25"}}},
};

class ProfileWriteFixtureTest : public PlatformTest,
                                public ::testing::WithParamInterface<WriteCase> {};

// Compares the whole file rather than single values, so line endings, comments, blanks and the
// order of untouched lines count too.
TEST_P(ProfileWriteFixtureTest, GivesTheExpectedBytes) {
  const WriteCase& c = GetParam();
  const std::string file = Path("profile.ini");
  if (const auto before = ReadFileBytes(kWriteData + c.name + ".before")) WriteBytes(file, *before);
  for (const Write& w : c.writes) {
    EXPECT_NE(WritePrivateProfileStringA(w.section, w.key, w.value, file.c_str()), 0)
        << w.section << "/" << w.key;
  }
  EXPECT_EQ(ReadFileBytes(file), ReadFileBytes(kWriteData + c.name + ".after"));
  // The one entry is the profile itself.
  EXPECT_EQ(EntryCount(root_.string()), 1u) << "a temporary file was left behind";
}

// The case name becomes part of the test's name, so it may hold only letters, digits and
// underscores and must not repeat.
INSTANTIATE_TEST_SUITE_P(Fixtures, ProfileWriteFixtureTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Every test starts with p.ini holding kOriginal as the scratch folder's only entry; the entry
// counts below rely on that. ReadBack gives "(default)" for a missing key, which keeps it apart
// from an empty value, and cuts values at 255 characters.
class ProfileWriteTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    file_ = Path("p.ini");
    WriteBytes(file_, kOriginal);
  }
  std::string ReadBack(const char* section, const char* key) {
    char buf[256];
    GetPrivateProfileStringA(section, key, "(default)", buf, sizeof buf, file_.c_str());
    return buf;
  }
  static constexpr const char* kOriginal = "[A]\nk=old\n";
  std::string file_;
};

// Each row would change meaning once in the file. Key "k=x" with value "v" would make the line
// "k=x=v", which reads back as key "k"; a line break would start a new line, a leading ';' a
// comment, a leading '[' a section, and a ']' would end the section name early. Null arguments,
// which on Windows delete entries, are refused as well.
TEST_F(ProfileWriteTest, WritesThatCouldNotReadBackAreRefused) {
  const Write refused[] = {
      {"A", "k", "two\nlines"}, {"A", "k", "cr\rinside"}, {"A", "k=x", "v"},  {"A", "k\n", "v"},
      {"A", ";k", "v"},         {"A", " [k", "v"},        {"a]b", "k", "v"}, {"A\r\n[B", "k", "v"},
      {nullptr, "k", "v"},      {"A", nullptr, "v"},      {"A", "k", nullptr},
  };
  for (const Write& w : refused) {
    // Building a std::string from a null pointer is undefined, so nulls are replaced for the
    // trace.
    SCOPED_TRACE(std::string(w.section ? w.section : "(null)") + "/" + (w.key ? w.key : "(null)"));
    EXPECT_EQ(WritePrivateProfileStringA(w.section, w.key, w.value, file_.c_str()), 0);
    EXPECT_EQ(ReadFileBytes(file_), kOriginal);
  }
  EXPECT_EQ(WritePrivateProfileStringA("A", "k", "v", nullptr), 0);
  EXPECT_EQ(WritePrivateProfileStringA("A", "k", "v", ""), 0);
  EXPECT_EQ(WriteProfileStringA("A", "k", nullptr), 0);
  // The refusal has to come before the Windows directory is made, or a bad call would leave an
  // empty folder behind.
  EXPECT_FALSE(PathExists(WindowsDir()));
  EXPECT_EQ(EntryCount(root_.string()), 1u);
}

TEST_F(ProfileWriteTest, FilesThatAreNoProfileAreNeverWritten) {
  const std::string binary = Path("binary.ini");
  // The length is given because the text holds a zero byte, at which the string would otherwise
  // end: 8 bytes of profile, 2 control bytes and 7 letters make 17.
  const std::string garbage("[A]\nk=v\n\0\x01garbage", 17);
  WriteBytes(binary, garbage);
  const std::string readOnly = Path("readonly.ini");
  WriteBytes(readOnly, kOriginal);
  // Replacing a file by a rename needs no write permission on the file itself, so the refusal must
  // come from its own permission bits.
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  const std::string directory = Path("dir.ini");
  ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
  const std::string fifo = Path("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string noFolder = Path("missing/p.ini");
  const std::string underFile = file_ + "/p.ini";
  const std::string dangling = Path("dangling.ini");
  // The link's target does not exist; a write that followed the link and created it would show up
  // as nowhere.ini.
  ASSERT_EQ(::symlink(Path("nowhere.ini").c_str(), dangling.c_str()), 0);
  const std::string utf16 = Path("utf16.ini");
  const std::string utf16Bytes("\xFF\xFE[\0A\0]\0\n\0", 10);
  WriteBytes(utf16, utf16Bytes);

  for (const std::string& path :
       {binary, readOnly, directory, fifo, noFolder, underFile, dangling, utf16}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(WritePrivateProfileStringA("A", "k", "new", path.c_str()), 0);
  }
  EXPECT_EQ(ReadFileBytes(binary), garbage);
  EXPECT_EQ(ReadFileBytes(readOnly), kOriginal);
  EXPECT_FALSE(PathExists(Path("missing")));
  EXPECT_FALSE(PathExists(Path("nowhere.ini")));
  EXPECT_EQ(ReadFileBytes(utf16), utf16Bytes);
  // The seven are p.ini, binary.ini, readonly.ini, dir.ini, fifo.ini, dangling.ini and utf16.ini.
  // The two paths below missing or unusable folders add none.
  EXPECT_EQ(EntryCount(root_.string()), 7u) << "something was created";
  EXPECT_EQ(EntryCount(directory), 0u);
}

TEST_F(ProfileWriteTest, AWriteThatFailsHalfwayLeavesTheOldFile) {
  // The file size limit makes the new file's write fail after the first
  // bytes, as a full disk would.
  const std::string old = "[A]\nk=" + std::string(3000, 'o') + "\n";
  WriteBytes(file_, old);
  struct sigaction ignore {}, saved {};
  // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write call fail with an error instead.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &saved), 0);
  rlimit limit{}, savedLimit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &savedLimit), 0);
  limit = savedLimit;
  // Only the soft limit is lowered, so an ordinary user can raise it again afterwards. The old
  // file is 3007 bytes and fits under 4096; the new one would need 8007.
  limit.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const std::string longValue(8000, 'n');
  const BOOL result = WritePrivateProfileStringA("A", "k", longValue.c_str(), file_.c_str());
  // The limit holds for the whole process, so it is lifted before the checks, whose output may
  // itself go to a file.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &savedLimit), 0);
  ASSERT_EQ(::sigaction(SIGXFSZ, &saved, nullptr), 0);

  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFileBytes(file_), old);
  EXPECT_EQ(EntryCount(root_.string()), 1u) << "the temporary file was left behind";
}

TEST_F(ProfileWriteTest, KeepsPermissionBitsAndLinks) {
  // Under the common umask 022 a new file would get 0644, so 0640 shows that the bits were carried
  // over from the old file.
  ASSERT_EQ(::chmod(file_.c_str(), 0640), 0);
  ASSERT_NE(WritePrivateProfileStringA("A", "k", "v1", file_.c_str()), 0);
  struct stat info {};
  ASSERT_EQ(::stat(file_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  const std::string link = Path("link.ini");
  ASSERT_EQ(::symlink(file_.c_str(), link.c_str()), 0);
  ASSERT_NE(WritePrivateProfileStringA("A", "k", "v2", link.c_str()), 0);
  // lstat looks at the link itself, where stat would follow it. Renaming a new file onto the
  // link's path would have turned the link into a regular file.
  ASSERT_EQ(::lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced";
  EXPECT_EQ(ReadFileBytes(file_), "[A]\nk=v2\n");

  // The umask belongs to the process, so it is put back before the ASSERT below can return. With
  // 022 the usual 0666 becomes 0644.
  const mode_t savedMask = ::umask(022);
  const std::string fresh = Path("fresh.ini");
  const BOOL created = WritePrivateProfileStringA("A", "k", "v", fresh.c_str());
  ::umask(savedMask);
  ASSERT_NE(created, 0);
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u) << "a new file follows the umask";
}

TEST_F(ProfileWriteTest, WritesTheWindowsDirectoryCreatingIt) {
  ASSERT_FALSE(PathExists(Path("config")));
  EXPECT_EQ(WriteProfileStringA("Win", "k", "system"), 1);
  EXPECT_EQ(ReadFileBytes(WindowsDir() + "/win.ini"), "[Win]\nk=system\n");
  struct stat info {};
  ASSERT_EQ(::stat(WindowsDir().c_str(), &info), 0);
  // The folder is made for its owner alone, whatever wider bits the umask would allow.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  char buf[16];
  // Section and key are given in other letter cases than they were written in; 6 is the length of
  // "system".
  EXPECT_EQ(GetProfileStringA("win", "K", "", buf, sizeof buf), 6u);
  EXPECT_STREQ(buf, "system");

  // A bare file name means the Windows directory for writing just as it does for reading.
  EXPECT_EQ(WritePrivateProfileStringA("A", "k", "private", "own.ini"), 1);
  EXPECT_EQ(ReadFileBytes(WindowsDir() + "/own.ini"), "[A]\nk=private\n");
  EXPECT_FALSE(PathExists("own.ini")) << "written in the current directory";
}

TEST_F(ProfileWriteTest, AMegabyteLineSurvivesWritesAroundIt) {
  const std::string big(1 << 20, 'b');
  WriteBytes(file_, "[A]\nbig=" + big);
  // The file ends without a newline, so one has to be added after the long line before the new key
  // can follow it.
  ASSERT_EQ(WritePrivateProfileStringA("A", "k", "1", file_.c_str()), 1);
  ASSERT_EQ(WritePrivateProfileStringA("B", "k", "2", file_.c_str()), 1);
  EXPECT_EQ(ReadFileBytes(file_), "[A]\nbig=" + big + "\nk=1\n[B]\nk=2\n");
  // Shortening a line at the front moves everything behind it; the later key and section must
  // arrive unchanged.
  ASSERT_EQ(WritePrivateProfileStringA("A", "big", "small", file_.c_str()), 1);
  EXPECT_EQ(ReadFileBytes(file_), "[A]\nbig=small\nk=1\n[B]\nk=2\n");
}

TEST_F(ProfileWriteTest, HugeNamesAndValuesRoundTrip) {
  const std::string section(100000, 's'), key(100000, 'k'), value(100000, 'v');
  ASSERT_EQ(WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file_.c_str()),
            1);
  // One byte more than the value, for the terminator, so a full read returns the value's size.
  std::vector<char> buf(value.size() + 1);
  EXPECT_EQ(GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buf.data(),
                                     static_cast<DWORD>(buf.size()), file_.c_str()),
            value.size());
  EXPECT_EQ(ReadBack("A", "k"), "old");
}

// Gives each pair of numbers a name of its own. The letters between them keep child 1, key 12
// ("c1k12") apart from child 11, key 2 ("c11k2").
std::string ChildKey(int child, int key) {
  std::string name = "c";
  name += std::to_string(child);
  name += 'k';
  name += std::to_string(key);
  return name;
}

TEST_F(ProfileWriteTest, WritersAtTheSameTimeKeepEveryChange) {
  // Each child writes keys of its own into one profile; without turns, a
  // rename from an older copy would drop another child's keys.
  constexpr int kChildren = 4;
  constexpr int kKeys = 40;
  // A busy machine: spinning processes beside the writers, so that a writer
  // holding the lock is often not running.
  struct Spinners {
    std::vector<pid_t> pids;
    // Runs on every way out of the test, a failed ASSERT included, so no spinning process outlives
    // it. Each one is waited for after the kill so that it does not stay as a zombie.
    ~Spinners() {
      for (const pid_t pid : pids) {
        ::kill(pid, SIGKILL);
        tez_test::WaitForChild(pid);
      }
    }
  } spinners;
  for (int i = 0; i < 4; ++i) {
    spinners.pids.push_back(tez_test::StartChild([] {
      // The volatile variable makes each round an observable access, so the endless loop cannot be
      // optimised away; unsigned arithmetic may wrap.
      volatile unsigned n = 0;
      for (;;) n = n + 1;
      return 0;
    }));
  }
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child must leave through _exit. Returning would carry on with the rest of the test in a
    // second process, and its copy of the spinners would kill the processes the parent still
    // needs.
    if (pid == 0) {
      for (int k = 0; k < kKeys; ++k) {
        const std::string key = ChildKey(c, k);
        if (WritePrivateProfileStringA("A", key.c_str(), "v", file_.c_str()) == 0) ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // All 160 keys, 40 from each of four children, must be there; a lost update shows as
  // "(default)".
  int missing = 0;
  for (int c = 0; c < kChildren; ++c) {
    for (int k = 0; k < kKeys; ++k) {
      const std::string key = ChildKey(c, k);
      if (ReadBack("A", key.c_str()) != "v") ++missing;
    }
  }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(ReadBack("A", "k"), "old");
  // By now the writers' lock file must be gone as well as their temporary files.
  EXPECT_EQ(EntryCount(root_.string()), 1u) << "a temporary file was left behind";
}

// The profile in another letter case is the one written, never a second
// file beside it; a new file keeps the caller's spelling. '\\' separates
// folders.
TEST_F(ProfileWriteTest, FileNamesAsWindowsTakesThem) {
  WriteBytes(Path("CaseTest.ini"), kOriginal);
  EXPECT_EQ(WritePrivateProfileStringA("A", "k", "new", Path("CASETEST.INI").c_str()), 1);
  EXPECT_EQ(ReadFileBytes(Path("CaseTest.ini")), "[A]\nk=new\n");
  EXPECT_EQ(tez_test::EntryNames(root_.string()),
            (std::vector<std::string>{"CaseTest.ini", "p.ini"}));

  const std::string saved = std::filesystem::current_path();
  std::filesystem::current_path(root_);
  // The results are only stored while the current directory is changed and are checked once it is
  // restored.
  const BOOL relative = WritePrivateProfileStringA("A", "k", "rel", ".\\Fresh.INI");
  const BOOL inWindows = WritePrivateProfileStringA("A", "k", "win", "Win.Fresh.INI");
  // Differs from the call before only in letter case, so it must add to that file: one entry with
  // both keys, under the spelling given first.
  const BOOL again = WritePrivateProfileStringA("A", "j", "2", "win.fresh.ini");
  std::filesystem::current_path(saved);
  EXPECT_EQ(relative, 1);
  EXPECT_EQ(ReadFileBytes(Path("Fresh.INI")), "[A]\nk=rel\n");
  EXPECT_EQ(inWindows, 1);
  EXPECT_EQ(again, 1);
  EXPECT_EQ(tez_test::EntryNames(WindowsDir()), std::vector<std::string>{"Win.Fresh.INI"});
  EXPECT_EQ(ReadFileBytes(WindowsDir() + "/Win.Fresh.INI"), "[A]\nk=win\nj=2\n");
}

// Writers in place take turns too: the lock on the profile itself keeps
// every change of four writers at once.
TEST_F(ProfileWriteTest, WritersInPlaceAtTheSameTimeKeepEveryChange) {
  const std::string folder = Path("locked");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  // The children run as another user and need to pass through the scratch folder to reach the
  // profile.
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  const std::string file = folder + "/p.ini";
  WriteBytes(file, kOriginal);
  // The profile now belongs to the user the children become, while the folder does not. They can
  // write the file but cannot create one beside it, which forces the write in place.
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  constexpr int kChildren = 4;
  constexpr int kKeys = 25;
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    children.push_back(tez_test::StartChild([&, c] {
      if (!tez_test::GiveUpRoot()) return tez_test::kChildSkipped;
      for (int k = 0; k < kKeys; ++k) {
        if (WritePrivateProfileStringA("A", ChildKey(c, k).c_str(), "v", file.c_str()) == 0) return 1;
      }
      return 0;
    }));
  }
  bool skipped = false;
  for (const pid_t pid : children) {
    const int status = tez_test::WaitForChild(pid);
    // Once one child could not change its user, the statuses of the others no longer count as
    // failures. All children are still waited for before the skip below returns.
    skipped = skipped || status == tez_test::kChildSkipped;
    EXPECT_TRUE(skipped || status == 0) << "a writer failed: status " << status;
  }
  if (skipped) GTEST_SKIP() << "cannot give up root here";
  int missing = 0;
  char value[8];
  for (int c = 0; c < kChildren; ++c) {
    for (int k = 0; k < kKeys; ++k) {
      GetPrivateProfileStringA("A", ChildKey(c, k).c_str(), "", value, sizeof value, file.c_str());
      if (std::string(value) != "v") ++missing;
    }
  }
  EXPECT_EQ(missing, 0);
  // A temporary or lock file in this folder would mean that the children were able to create files
  // and did not write in place.
  EXPECT_EQ(tez_test::EntryNames(folder), std::vector<std::string>{"p.ini"});
}

// Where the folder refuses new files but the profile may be written, the
// write goes into the file itself, as on Windows: same file, exact bytes.
// Permission bits bind only a process that is not root, so a child that
// gives up root does the writes.
TEST_F(ProfileWriteTest, AFolderThatRefusesNewFilesIsWrittenInPlace) {
  const std::string folder = Path("locked");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string file = folder + "/p.ini";
  const std::string start = "[A]\nk=old\nrest=" + std::string(5000, 'r') + "\n";
  WriteBytes(file, start);
  // Set explicitly, because the umask may have removed bits when the file was created.
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  // For root, the folder's 0755 already keeps out the user the child becomes. Otherwise this
  // process owns the folder and must take away its own right to write there.
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  }
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);

  // Each step returns a number of its own, so the status tells which write went wrong.
  const int status = tez_test::RunInChild([&] {
    if (!tez_test::GiveUpRoot()) return tez_test::kChildSkipped;
    // Longer, then shorter than the file was, then a new section at its end.
    if (WritePrivateProfileStringA("A", "k", "a much longer value", file.c_str()) != 1) return 1;
    // The file shrinks by almost 5000 bytes here; if it were not cut to its new length, the old
    // tail would remain and the comparison below would fail.
    if (WritePrivateProfileStringA("A", "rest", "x", file.c_str()) != 1) return 2;
    if (WritePrivateProfileStringA("B", "n", "1", file.c_str()) != 1) return 3;
    // No profile yet: nothing to write in place, and nothing is made.
    if (WritePrivateProfileStringA("A", "k", "v", (folder + "/new.ini").c_str()) != 0) return 4;
    return 0;
  });
  if (status == tez_test::kChildSkipped) GTEST_SKIP() << "cannot give up root here";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFileBytes(file), "[A]\nk=a much longer value\nrest=x\n[B]\nn=1\n");
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // The same inode shows that the bytes went into the existing file; a rename would have brought
  // in another one.
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  EXPECT_EQ(tez_test::EntryNames(folder), std::vector<std::string>{"p.ini"});
}

// In place too: a write that a file-size limit stops halfway (as a full disk
// would, on a file system that cannot reserve room) puts the old bytes back,
// and one that the limit lets through leaves exactly the new file. The
// longer value grows the file past the limit; the shorter one is written
// padded to the old length, which the limit below it stops.
TEST_F(ProfileWriteTest, AnInPlaceWriteThatFailsHalfwayPutsTheOldBytesBack) {
  const std::string folder = Path("locked");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  const std::string file = folder + "/p.ini";
  // 6011 bytes in all. The longer value makes 9011, which passes the old end and stops at 8192.
  // The shorter one makes 16 and is padded back to 6011, which stops at 4096.
  const std::string old = "[A]\nk=" + std::string(6000, 'o') + "\nz=1\n";
  struct Case {
    const char* name;
    std::string value;
    rlim_t limit;  // bytes any file may reach
    bool written;
  } cases[] = {
      {"longer, stopped past the old end", std::string(9000, 'n'), 8192, false},
      {"shorter, stopped in the padding", "short", 4096, false},
      {"shorter, let through", "short", 1 << 20, true},
      {"longer, let through", std::string(9000, 'n'), 1 << 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::chmod(folder.c_str(), 0755);
    WriteBytes(file, old);
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    const int status = tez_test::RunInChild([&] {
      if (!tez_test::GiveUpRoot()) return tez_test::kChildSkipped;
      ::signal(SIGXFSZ, SIG_IGN);
      // Both limits are lowered without being restored, since they end with the child.
      const rlimit limit{c.limit, c.limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
      return WritePrivateProfileStringA("A", "k", c.value.c_str(), file.c_str()) == 1 ? 0 : 1;
    });
    if (status == tez_test::kChildSkipped) GTEST_SKIP() << "cannot give up root here";
    // 1 is the refused write and 2 a limit that could not be set, so a failed set-up is not
    // mistaken for the expected refusal.
    EXPECT_EQ(status, c.written ? 0 : 1);
    EXPECT_EQ(ReadFileBytes(file), c.written ? "[A]\nk=" + c.value + "\nz=1\n" : old);
    EXPECT_EQ(tez_test::EntryNames(folder), std::vector<std::string>{"p.ini"});
  }
}

// The lock of a writer that never lets go makes another write fail, once
// the profile has not changed for the stuck holder's bound, changing
// nothing; once it is gone, writes go through. The writers' lock is a write
// lock on the profile's first byte, which the kernel drops with its holder.
TEST_F(ProfileWriteTest, AWriterThatNeverLetsGoMakesOthersGiveUp) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = tez_test::StartChild([&] {
    const int fd = ::open(file_.c_str(), O_RDWR);
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_len = 1;
    if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &range) != 0) return 1;
    (void)!::write(ready[1], "x", 1);
    ::sleep(120);
    return 0;
  });
  ASSERT_GT(holder, 0);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  const auto start = std::chrono::steady_clock::now();
  const BOOL result = WritePrivateProfileStringA("A", "k", "new", file_.c_str());
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::kill(holder, SIGKILL);
  tez_test::WaitForChild(holder);
  ::close(ready[0]);
  ::close(ready[1]);
  std::printf("a write waited %.2f s for a lock that was never let go\n", waited);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFileBytes(file_), kOriginal);
  EXPECT_EQ(WritePrivateProfileStringA("A", "k", "new", file_.c_str()), 1);
  EXPECT_EQ(tez_test::EntryNames(root_.string()), std::vector<std::string>{"p.ini"});
}

// Whatever lock a user who may only read the folder and the profile takes,
// a write goes through: the writers' lock is a file such a user cannot open.
TEST_F(ProfileWriteTest, NoReadersLockStopsAWrite) {
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  // Other users may read the profile but not write it, which is all the reader below gets.
  ASSERT_EQ(::chmod(file_.c_str(), 0644), 0);
  struct Case {
    const char* name;
    // Runs in the child after it has given up root. The descriptor stays open on purpose: closing
    // it would drop the lock, which has to last until the child is killed.
    std::function<bool(const std::string& folder, const std::string& file)> take;
  } cases[] = {
      {"the folder's flock",
       [](const std::string& folder, const std::string&) {
         const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
         return fd >= 0 && ::flock(fd, LOCK_EX) == 0;
       }},
      {"the profile's flock",
       [](const std::string&, const std::string& file) {
         const int fd = ::open(file.c_str(), O_RDONLY);
         return fd >= 0 && ::flock(fd, LOCK_EX) == 0;
       }},
      {"a read lock on the whole profile",
       [](const std::string&, const std::string& file) {
         const int fd = ::open(file.c_str(), O_RDONLY);
         // Start and length stay zero, and a zero length reaches to the end of the file however
         // far it grows. A read lock needs no more than a descriptor open for reading.
         struct flock range {};
         range.l_type = F_RDLCK;
         range.l_whence = SEEK_SET;
         return fd >= 0 && ::fcntl(fd, F_SETLK, &range) == 0;
       }},
  };
  const std::string folder = root_.string();
  int value = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t reader = tez_test::StartChild([&] {
      if (!tez_test::GiveUpRoot()) return tez_test::kChildSkipped;
      if (!c.take(folder, file_)) return 1;
      (void)!::write(ready[1], "x", 1);
      ::sleep(120);
      return 0;
    });
    ASSERT_GT(reader, 0);
    ::close(ready[1]);
    char byte = 0;
    // This process has closed its own writing end, so a child that leaves without sending the byte
    // makes read return 0 instead of blocking.
    const bool locked = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!locked) {
      const int status = tez_test::WaitForChild(reader);
      if (status == tez_test::kChildSkipped) GTEST_SKIP() << "cannot give up root here";
      FAIL() << "the reader took no lock: status " << status;
    }
    // Counts up with each case, so reading it back proves that this write went through and not an
    // earlier one.
    const std::string text = std::to_string(++value);
    const BOOL result = WritePrivateProfileStringA("A", "k", text.c_str(), file_.c_str());
    ::kill(reader, SIGKILL);
    tez_test::WaitForChild(reader);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadBack("A", "k"), text);
  }
}

// The same where the folder refuses new files and the write goes in place:
// the profile, a reader's (uid 65533) to read, is the writer's (uid 65534)
// to write, and no lock the reader takes on it or its folder stops a write.
TEST_F(ProfileWriteTest, NoReadersLockStopsAWriteInPlace) {
  const std::string folder = Path("locked");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  const std::string file = folder + "/p.ini";
  WriteBytes(file, kOriginal);
  // Only the owner may write the profile and only root the folder, so the writer has to work in
  // place while the reader can open both for reading.
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  struct Case {
    const char* name;
    int kind;  // 0 the folder's flock, 1 the profile's flock, 2 a read lock on it
  } cases[] = {{"the folder's flock", 0}, {"the profile's flock", 1}, {"a read lock", 2}};
  int value = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t reader = tez_test::StartChild([&] {
      // The order matters: groups first and the user last, because after setuid the process no
      // longer has the right to change its groups.
      if (::setgroups(0, nullptr) != 0 || ::setgid(65533) != 0 || ::setuid(65533) != 0) {
        return tez_test::kChildSkipped;
      }
      // A folder can be opened this way too, and flock accepts a descriptor that is open only for
      // reading.
      const int fd = ::open(c.kind == 0 ? folder.c_str() : file.c_str(), O_RDONLY);
      if (fd < 0) return 1;
      struct flock range {};
      range.l_type = F_RDLCK;
      range.l_whence = SEEK_SET;
      const bool taken =
          c.kind == 2 ? ::fcntl(fd, F_SETLK, &range) == 0 : ::flock(fd, LOCK_EX) == 0;
      if (!taken) return 2;
      (void)!::write(ready[1], "x", 1);
      ::sleep(120);
      return 0;
    });
    ASSERT_GT(reader, 0);
    ::close(ready[1]);
    char byte = 0;
    const bool locked = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!locked) {
      const int status = tez_test::WaitForChild(reader);
      if (status == tez_test::kChildSkipped) GTEST_SKIP() << "cannot act as other users here";
      FAIL() << "the reader took no lock: status " << status;
    }
    const std::string text = std::to_string(++value);
    // The writer needs a child of its own, because giving up root cannot be undone and this
    // process still has to kill the reader.
    const int status = tez_test::RunInChild([&] {
      if (!tez_test::GiveUpRoot()) return tez_test::kChildSkipped;
      return WritePrivateProfileStringA("A", "k", text.c_str(), file.c_str()) == 1 ? 0 : 1;
    });
    ::kill(reader, SIGKILL);
    // The reader is ended before any check can return, so a skip does not leave it sleeping.
    tez_test::WaitForChild(reader);
    if (status == tez_test::kChildSkipped) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFileBytes(file), "[A]\nk=" + text + "\n");
    EXPECT_EQ(tez_test::EntryNames(folder), std::vector<std::string>{"p.ini"});
  }
}

// What killed writers left is removed by the next write of the profile, by
// the one rule of scratch files: this user's regular files of the
// temporary files' names whose process is gone (a pid above any the kernel
// gives), or a day old for the earlier names that tell no process. Nothing
// else goes: a live writer's file, another user's, names of another look.
TEST_F(ProfileWriteTest, TheNextWriteRemovesWhatAKilledWriterLeft) {
  const std::string gone = ".p.ini.2147483646-0A1B2C3D.tmp";
  const std::string oldForm = ".p.ini.0A1B2C3D.tmp";
  const std::string mine = ".p.ini." + std::to_string(::getpid()) + "-0A1B2C3D.tmp";
  const std::string freshOldForm = ".p.ini.1A1B2C3D.tmp";
  const std::string lookalikes[] = {".p.ini.0a1b2c3d.tmp", ".p.ini.bak", ".q.ini.0A1B2C3D.tmp",
                                    ".p.ini.0A1B2C3.tmp", ".p.ini.2147483646-0A1B2C3D.tmp.x"};
  for (const std::string& name : {gone, oldForm, mine, freshOldForm}) WriteBytes(Path(name), "[A]\nk=half");
  for (const std::string& other : lookalikes) WriteBytes(Path(other), "keep");
  const timespec dayAndMore[2] = {{::time(nullptr) - 2 * 24 * 3600, 0},
                                  {::time(nullptr) - 2 * 24 * 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Path(oldForm).c_str(), dayAndMore, 0), 0);
  const std::string othersGone = ".p.ini.2147483645-0A1B2C3D.tmp";
  const bool root = ::geteuid() == 0;
  if (root) {
    WriteBytes(Path(othersGone), "theirs");
    ASSERT_EQ(::chown(Path(othersGone).c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(WritePrivateProfileStringA("A", "k", "new", file_.c_str()), 1);
  EXPECT_FALSE(PathExists(Path(gone)));
  EXPECT_FALSE(PathExists(Path(oldForm)));
  for (const std::string& kept : {mine, freshOldForm}) EXPECT_TRUE(PathExists(Path(kept))) << kept;
  for (const std::string& other : lookalikes) EXPECT_TRUE(PathExists(Path(other))) << other;
  if (root) {
    EXPECT_TRUE(PathExists(Path(othersGone))) << "another user's file was removed";
  }
  EXPECT_EQ(ReadBack("A", "k"), "new");
}

}  // namespace
