// Profile files no program of ours writes, read and written through the
// library as the saver does. Each gives a defined value on reading, and a
// write either is refused and leaves the file byte for byte, or is done and
// changes nothing but its own entry.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <grp.h>

#include <functional>
#include <string>
#include <vector>

#include "profile_model.h"
#include "robustness_test.h"

namespace {

const std::string kData = std::string(TEZ_TEST_DATA) + "/robustness/";

std::string Fixture(const std::string& name) {
  auto bytes = ReadFileBytes(kData + name);
  EXPECT_TRUE(bytes) << name;
  return bytes.value_or("");
}

struct NastyCase {
  const char* name;
  std::function<void(const std::string& path)> make;
  const char* section;
  const char* key;
  std::string read;  // what VEKGetIni gives
  const char* value;  // written to section and key
  bool written;      // whether VEKSetIni does it
};

void PrintTo(const NastyCase& c, std::ostream* out) { *out << c.name; }

std::function<void(const std::string&)> FromFixture(const char* name) {
  return [name](const std::string& path) { ASSERT_TRUE(tez_test::WriteFileBytes(path, Fixture(name))); };
}
std::function<void(const std::string&)> FromBytes(std::string bytes) {
  return [bytes](const std::string& path) { ASSERT_TRUE(tez_test::WriteFileBytes(path, bytes)); };
}

const NastyCase kCases[] = {
    // A NUL byte makes a file no profile: a read that reaches it gives the
    // default, and no write changes the file.
    {"binary_garbage", FromFixture("garbage_with_nul.bin"), "Puzle", "Ancho", "", "9", false},
    {"nul_inside", FromFixture("nul_inside.ini"), "Puzle", "Ancho", "", "9", false},
    // A read that ends before the NUL byte reads as usual; writes still refuse.
    {"nul_after_the_entry", FromFixture("nul_inside.ini"), "Anagrama", "Velocidad", "25", "9",
     false},
    // Garbage without NUL is lines like any others: nothing found, and the
    // new section goes after every old byte.
    {"garbage_without_nul", FromFixture("garbage_text.bin"), "Puzle", "Ancho", "", "9", true},
    {"megabyte_line",
     FromBytes("[Puzle]\nAncho=" + std::string(1 << 20, 'x') + "\nAlto=7\n"), "Puzle", "Alto",
     "7", "9", true},
    {"megabyte_line_replaced",
     FromBytes("[Puzle]\nAncho=" + std::string(1 << 20, 'x') + "\nAlto=7\n"), "Puzle", "Ancho",
     std::string(4095, 'x'), "9", true},
    {"value_of_5000_bytes", FromBytes("[Puzle]\nAncho=" + std::string(5000, 'v') + "\n"), "Puzle",
     "Ancho", std::string(4095, 'v'), "12", true},
    // One long line: "[Puzle]" opens the section, the rest of the line is
    // ignored, so the key is missing and goes on a line of its own.
    {"no_newline_at_all", FromFixture("no_newline.ini"), "Puzle", "Ancho", "", "9", true},
    {"cr_only", FromFixture("cr_only.ini"), "Puzle", "Alto", "7", "9", true},
    {"cr_only_new_key", FromFixture("cr_only.ini"), "Puzle", "Nuevo", "", "1", true},
    {"directory",
     [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); }, "Puzle", "Ancho",
     "", "9", false},
    // No write bit: refused even for the superuser.
    {"read_only",
     [](const std::string& path) {
       ASSERT_TRUE(tez_test::WriteFileBytes(path, "[Puzle]\nAncho=12\n"));
       ::chmod(path.c_str(), 0444);
     },
     "Puzle", "Ancho", "12", "9", false},
};

// What a path holds: its bytes, or a mark for a directory and its entries.
std::string Snapshot(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "<missing>";
  if (S_ISDIR(info.st_mode)) {
    std::string listing = "<directory>";
    for (const std::string& name : tez_test::EntryNames(path)) {
      listing += ' ';
      listing += name;
    }
    return listing;
  }
  return ReadFileBytes(path).value_or("<unreadable>") + "<mode " + std::to_string(info.st_mode) + ">";
}

class NastyProfileTest : public ScratchTest, public ::testing::WithParamInterface<NastyCase> {};

TEST_P(NastyProfileTest, ReadsAsDefinedAndIsNeverDamaged) {
  const NastyCase& c = GetParam();
  const std::string path = Path("tezsaver.INI");
  c.make(path);
  const std::string before = Snapshot(path);
  const std::string original =
      std::filesystem::is_regular_file(path) ? ReadFileBytes(path).value_or("") : "";

  EXPECT_EQ(GetIni(c.section, c.key, path), c.read);
  ASSERT_EQ(Snapshot(path), before) << "reading changed the file";

  const int32_t result = SetIni(c.section, c.key, c.value, path);
  // Nothing but the profile may be left in its folder, written or not.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(root_)) ++entries;
  EXPECT_EQ(entries, 1u) << "a write left a file beside the profile";

  if (!c.written) {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Snapshot(path), before) << "a refused write changed the file";
    return;
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(GetIni(c.section, c.key, path), c.value);
  const std::string after = ReadFileBytes(path).value_or("");
  EXPECT_EQ(profile_model::Locality(original, after, std::string(c.section).size() +
                                                       std::string(c.key).size() +
                                                       std::string(c.value).size()),
            "");
  std::vector<profile_model::Section> want = profile_model::Parse(original);
  profile_model::Store(want, c.section, c.key, c.value);
  const auto got = profile_model::Parse(after);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].name, want[i].name);
    ASSERT_EQ(got[i].entries.size(), want[i].entries.size()) << got[i].name;
    for (std::size_t j = 0; j < got[i].entries.size(); ++j) {
      EXPECT_EQ(got[i].entries[j].key, want[i].entries[j].key);
      EXPECT_EQ(got[i].entries[j].value, want[i].entries[j].value) << got[i].entries[j].key;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, NastyProfileTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

// A file its reader may not open. The superuser opens any file, so when the
// test runs as root a child gives up root first; where it cannot, the test
// says so.
class UnreadableProfileTest : public ScratchTest {};

TEST_F(UnreadableProfileTest, ReadsAsMissingAndIsNeverWritten) {
  const std::filesystem::path folder = root_ / "shared";
  std::filesystem::create_directory(folder);
  ::chmod(root_.c_str(), 0755);
  ::chmod(folder.c_str(), 0777);
  const std::string path = (folder / "tezsaver.INI").string();
  WriteBytes(path, "[Puzle]\nAncho=12\n");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  const std::string before = Snapshot(path);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(77);
    if (!GetIni("Puzle", "Ancho", path).empty()) ::_exit(1);
    if (SetIni("Puzle", "Ancho", "9", path) != 0) ::_exit(2);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot give up root here to make a file unreadable";
  EXPECT_NE(WEXITSTATUS(status), 1) << "an unreadable file gave a value";
  EXPECT_NE(WEXITSTATUS(status), 2) << "an unreadable file was written";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Snapshot(path), before);
}

}  // namespace
