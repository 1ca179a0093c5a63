// Reading profiles: every fixture under data/platform/read is read through
// both read functions and checked against the table beside it; then the
// arguments and files that are not what a caller should pass.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform_test.h"
#include "wincompat.h"

namespace {

const std::string kReadData = std::string(TEZ_TEST_DATA) + "/platform/read/";
constexpr const char* kDefault = "(default)";

// Expected tables separate fields with raw tabs and rows with newlines, so such bytes inside a
// field are written as escapes. "a\sb\x0D" becomes "a b" followed by a carriage return. A
// backslash before another character gives that character, which is how a backslash itself is
// written; a lone one at the end stays.
std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char code = text[++i];
    if (code == 's') {
      out += ' ';
    } else if (code == 't') {
      // The two digits after 'x' must both be there. With fewer, as in "\x4", the branch below
      // applies and the result is "x4".
      out += '\t';
    } else if (code == 'x' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      // Skips the two digits just used; the loop's own step then moves past the second one.
      i += 2;
    } else {
      out += code;
    }
  }
  return out;
}

// One row of a table. The line counts from 1 and includes comments and blank rows, so a failure
// message points at the row as an editor shows it.
struct ExpectedRead {
  std::string section, key, value;
  int line;
};

// Each row is section, tab, key, tab, value. Rows are split before they are unescaped, so an
// escaped tab never splits a field, and a third raw tab stays in the value. An unreadable table
// gives an empty vector, which the caller asserts against. The checks here are EXPECT because
// ASSERT needs a function returning void.
std::vector<ExpectedRead> LoadExpected(const std::string& path) {
  std::vector<ExpectedRead> reads;
  const std::optional<std::string> text = ReadFileBytes(path);
  EXPECT_TRUE(text.has_value()) << path;
  std::size_t at = 0;
  int line = 0;
  while (text && at < text->size()) {
    std::size_t end = text->find('\n', at);
    if (end == std::string::npos) end = text->size();
    const std::string row = text->substr(at, end - at);
    // For a last row without a newline, end is the text's size, so this steps beyond it and ends
    // the loop.
    at = end + 1;
    ++line;
    if (row.empty() || row[0] == '#') continue;
    const std::size_t tab1 = row.find('\t');
    const std::size_t tab2 = tab1 == std::string::npos ? tab1 : row.find('\t', tab1 + 1);
    EXPECT_NE(tab2, std::string::npos) << path << ":" << line;
    if (tab2 == std::string::npos) continue;
    reads.push_back({Unescape(row.substr(0, tab1)), Unescape(row.substr(tab1 + 1, tab2 - tab1 - 1)),
                     Unescape(row.substr(tab2 + 1)), line});
  }
  return reads;
}

class ProfileFixtureTest : public PlatformTest, public ::testing::WithParamInterface<const char*> {};

// Puts the same bytes into a profile named by its full path and into win.ini, so one table checks
// both read functions.
TEST_P(ProfileFixtureTest, ReadsAsTabled) {
  const std::string name = GetParam();
  const std::optional<std::string> original = ReadFileBytes(kReadData + name + ".ini");
  ASSERT_TRUE(original.has_value());
  const std::string file = Path(name + ".ini");
  WriteBytes(file, *original);
  ASSERT_TRUE(std::filesystem::create_directories(WindowsDir()));
  WriteBytes(WindowsDir() + "/win.ini", *original);

  const std::vector<ExpectedRead> reads = LoadExpected(kReadData + name + ".expected");
  ASSERT_FALSE(reads.empty());
  for (const ExpectedRead& read : reads) {
    SCOPED_TRACE(name + ".expected:" + std::to_string(read.line));
    char buf[4096];
    // Without this fill, a first call that wrote nothing could pass on bytes that happened to be
    // zero.
    std::memset(buf, 'X', sizeof buf);
    DWORD count = GetPrivateProfileStringA(read.section.c_str(), read.key.c_str(), kDefault, buf,
                                           sizeof buf, file.c_str());
    EXPECT_EQ(std::string(buf), read.value);
    // The count returned leaves out the terminating zero.
    EXPECT_EQ(count, read.value.size());
    count = GetProfileStringA(read.section.c_str(), read.key.c_str(), kDefault, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), read.value) << "through win.ini";
    EXPECT_EQ(count, read.value.size());
  }
  EXPECT_EQ(ReadFileBytes(file), original) << "reading changed the file";
}

// Each name stands for a pair of files, NAME.ini and NAME.expected; a new fixture needs both and
// its name here.
INSTANTIATE_TEST_SUITE_P(Fixtures, ProfileFixtureTest,
                         ::testing::Values("layout", "line_endings", "cr_only", "no_newline",
                                           "binary", "empty", "utf8_mark", "utf16_mark"));

// Starts from a profile with one value of ten characters. Read fills the whole buffer with '#'
// before the call, so a test can see which bytes were left alone. The size passed may be smaller
// than the real buffer but must not exceed its 64 bytes.
class ProfileReadTest : public PlatformTest {
 protected:
  void SetUp() override {
    // An override does not run the base's set-up by itself, so it is called here, before Path is
    // used.
    PlatformTest::SetUp();
    file_ = Path("small.ini");
    WriteBytes(file_, "[S]\nk=0123456789\n");
  }
  DWORD Read(LPCSTR section, LPCSTR key, LPCSTR deflt, DWORD size, LPCSTR file) {
    std::memset(buf_, '#', sizeof buf_);
    return GetPrivateProfileStringA(section, key, deflt, buf_, size, file);
  }
  std::string file_;
  char buf_[64];
};

// One byte always goes to the terminator: size 11 holds all ten digits, size 10 only "012345678",
// and size 1 just the empty string with a count of 0. The key "x" is missing, so its rows cut
// "default" in the same way.
TEST_F(ProfileReadTest, ValuesAndDefaultsAreCutToTheBufferLessOne) {
  struct Case {
    const char* key;
    DWORD size;
    const char* expected;
  } const cases[] = {
      {"k", 11, "0123456789"}, {"k", 10, "012345678"}, {"k", 2, "0"},
      {"k", 1, ""},            {"x", 4, "def"},        {"x", 3, "de"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " size " + std::to_string(c.size));
    const DWORD count = Read("S", c.key, "default", c.size, file_.c_str());
    EXPECT_STREQ(buf_, c.expected);
    EXPECT_EQ(count, std::strlen(c.expected));
    // The byte at index size is the first one outside the buffer as the call was told of it.
    EXPECT_EQ(buf_[c.size], '#') << "wrote past the buffer";
  }
}

// As on Windows: "x  " gives "x". Only spaces go, and only at the end.
TEST_F(ProfileReadTest, TheDefaultLosesItsTrailingSpaces) {
  // In "x \t" the tab is last, so the space before it stays too.
  const struct {
    const char* deflt;
    const char* expected;
  } cases[] = {
      {"x  ", "x"}, {"  a  ", "  a"}, {"x\t", "x\t"}, {"x \t", "x \t"}, {"   ", ""}, {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.deflt + "\"");
    EXPECT_EQ(Read("S", "missing", c.deflt, 64, file_.c_str()), std::strlen(c.expected));
    EXPECT_STREQ(buf_, c.expected);
    EXPECT_EQ(GetProfileStringA("S", "missing", c.deflt, buf_, 64), std::strlen(c.expected));
    EXPECT_STREQ(buf_, c.expected);
  }
  // A value found is never cut.
  WriteBytes(file_, "[S]\nk=\"v  \"\n");
  // The quotes go but the two spaces inside them stay, hence 3.
  EXPECT_EQ(Read("S", "k", "d", 64, file_.c_str()), 3u);
  EXPECT_STREQ(buf_, "v  ");
}

// A program moved from Windows names its profile in any letter case, and
// with '\\' between folders.
TEST_F(ProfileReadTest, FileNamesAsWindowsTakesThem) {
  // Each profile holds a different value, so the value read tells which file was opened; "d" means
  // none was.
  ASSERT_TRUE(std::filesystem::create_directories(WindowsDir()));
  WriteBytes(WindowsDir() + "/CaseTest.ini", "[S]\nk=windows\n");
  ASSERT_EQ(::mkdir(Path("sub").c_str(), 0700), 0);
  WriteBytes(Path("sub/CaseTest.ini"), "[S]\nk=sub\n");
  WriteBytes(Path("rel.ini"), "[S]\nk=current\n");
  const std::string saved = std::filesystem::current_path();
  // The current directory belongs to the whole process. Until it is restored below, use EXPECT
  // only: a failed ASSERT would return and leave later tests in this folder.
  std::filesystem::current_path(root_);
  const struct {
    std::string file;
    const char* expected;
  } cases[] = {
      {"CASETEST.INI", "windows"},
      {"casetest.ini", "windows"},
      {Path("sub/CASETEST.ini"), "sub"},
      {".\\rel.ini", "current"},
      {".\\REL.INI", "current"},
      {"sub\\casetest.ini", "sub"},
      {root_.string() + "\\sub\\CaseTest.ini", "sub"},
      {"CASETEST.INI.bak", "d"},
      {"SUB/casetest.ini", "d"},  // folders are matched exactly
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Read("S", "k", "d", 64, c.file.c_str());
    EXPECT_STREQ(buf_, c.expected);
  }
  std::filesystem::current_path(saved);
  // The backslash makes this a name with a folder, so it must not turn up as a literal file name
  // in the Windows directory.
  EXPECT_FALSE(PathExists(WindowsDir() + "/.\\rel.ini"));
}

TEST_F(ProfileReadTest, OfSeveralNamesInOtherCasesTheFirstInByteOrderIsRead) {
  WriteBytes(Path("caseTest.ini"), "[S]\nk=lower\n");
  WriteBytes(Path("CaseTest.ini"), "[S]\nk=upper\n");
  WriteBytes(Path("CASETEST.ini"), "[S]\nk=exact\n");
  EXPECT_EQ(Read("S", "k", "d", 64, Path("CASETEST.ini").c_str()), 5u) << "the exact name first";
  EXPECT_STREQ(buf_, "exact");
  // No file has exactly this name, so byte order decides: 'A' (65) sorts before 'a' (97) in the
  // second place, and 'C' before 'c' in the first.
  Read("S", "k", "d", 64, Path("casetest.INI").c_str());
  EXPECT_STREQ(buf_, "exact") << "\"CASETEST.ini\" sorts before \"CaseTest.ini\"";
  ASSERT_EQ(::unlink(Path("CASETEST.ini").c_str()), 0);
  Read("S", "k", "d", 64, Path("casetest.INI").c_str());
  EXPECT_STREQ(buf_, "upper");
}

TEST_F(ProfileReadTest, SizeZeroAndNullBufferWriteNothing) {
  // Size 0 leaves no room even for the terminator, so the '#' must survive.
  EXPECT_EQ(Read("S", "k", "d", 0, file_.c_str()), 0u);
  EXPECT_EQ(buf_[0], '#');
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "d", nullptr, 100, file_.c_str()), 0u);
  EXPECT_EQ(GetProfileStringA("S", "k", "d", nullptr, 100), 0u);
}

// Windows answers a null section or key with a list of names; here it gives the default, as a null
// or empty file name does. A null default counts as the empty string.
TEST_F(ProfileReadTest, NullArgumentsGiveTheDefault) {
  EXPECT_EQ(Read(nullptr, "k", "d", 64, file_.c_str()), 1u);
  EXPECT_STREQ(buf_, "d");
  EXPECT_EQ(Read("S", nullptr, "d", 64, file_.c_str()), 1u);
  EXPECT_STREQ(buf_, "d");
  EXPECT_EQ(Read("S", "k", "d", 64, nullptr), 1u);
  EXPECT_STREQ(buf_, "d");
  EXPECT_EQ(Read("S", "k", "d", 64, ""), 1u);
  EXPECT_STREQ(buf_, "d");
  EXPECT_EQ(Read("S", "x", nullptr, 64, file_.c_str()), 0u);
  EXPECT_STREQ(buf_, "");
}

TEST_F(ProfileReadTest, TheBufferMayAlsoHoldTheDefault) {
  std::strcpy(buf_, "own default");
  // Called directly, since Read would first overwrite the default with '#'. The default must
  // survive being written onto itself.
  EXPECT_EQ(GetPrivateProfileStringA("S", "x", buf_, buf_, 4, file_.c_str()), 3u);
  EXPECT_STREQ(buf_, "own");
}

TEST_F(ProfileReadTest, HugeNamesAreReadSafely) {
  const std::string huge(1 << 20, 'k');
  EXPECT_EQ(Read(huge.c_str(), huge.c_str(), "d", 64, file_.c_str()), 1u);
  EXPECT_STREQ(buf_, "d");
  // A file name far beyond PATH_MAX, with and without '/'.
  EXPECT_EQ(Read("S", "k", "d", 64, huge.c_str()), 1u);
  EXPECT_EQ(Read("S", "k", "d", 64, ("/" + huge).c_str()), 1u);
}

TEST_F(ProfileReadTest, FilesThatAreNoProfileGiveTheDefaultAndStayAsTheyWere) {
  const std::string directory = Path("dir.ini");
  ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
  const std::string fifo = Path("fifo.ini");  // opening it blocking would hang
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string missing = Path("missing.ini");
  // Uses a regular file as if it were a folder, so the path cannot be opened.
  const std::string underFile = file_ + "/under.ini";
  for (const std::string& path : {directory, fifo, missing, underFile}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Read("S", "k", "d", 64, path.c_str()), 1u);
    EXPECT_STREQ(buf_, "d");
  }
  EXPECT_FALSE(PathExists(missing)) << "reading created the file";
}

TEST_F(ProfileReadTest, ANameWithoutSlashIsInTheWindowsDirectoryWhichReadingNeverCreates) {
  const std::string cwdCopy = "small.ini";  // not the current directory's
  EXPECT_EQ(Read("S", "k", "d", 64, cwdCopy.c_str()), 1u);
  EXPECT_FALSE(PathExists(WindowsDir()));
  ASSERT_TRUE(std::filesystem::create_directories(WindowsDir()));
  WriteBytes(WindowsDir() + "/small.ini", "[S]\nk=windows\n");
  // 7 is the length of "windows"; the file of the same name in the scratch folder would have given
  // 10.
  EXPECT_EQ(Read("S", "k", "d", 64, cwdCopy.c_str()), 7u);
  EXPECT_STREQ(buf_, "windows");
  EXPECT_EQ(GetProfileStringA("S", "k", "d", buf_, 64), 1u) << "no win.ini yet";
}

TEST_F(ProfileReadTest, AMegabyteLineIsReadWholeOrCut) {
  const std::string big(1 << 20, 'v');
  WriteBytes(file_, "[S]\nbig=" + big + "\nafter=1");
  // Room for the value and its terminator exactly, so nothing may be cut.
  std::vector<char> large(big.size() + 1);
  EXPECT_EQ(GetPrivateProfileStringA("S", "big", "", large.data(), static_cast<DWORD>(large.size()),
                                     file_.c_str()),
            big.size());
  EXPECT_EQ(std::string(large.data()), big);
  std::vector<char> value(4096);
  EXPECT_EQ(GetPrivateProfileStringA("S", "big", "", value.data(), 4096, file_.c_str()), 4095u);
  // The key after the long line must still be found, though its own line has no ending.
  EXPECT_EQ(Read("S", "after", "", 64, file_.c_str()), 1u);
  EXPECT_STREQ(buf_, "1");
  // The same line without any line ending in the file.
  WriteBytes(file_, "[S]\nbig=" + big);
  EXPECT_EQ(GetPrivateProfileStringA("S", "big", "", value.data(), 4096, file_.c_str()), 4095u);
}

}  // namespace
