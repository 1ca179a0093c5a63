// A folder of a test's own under the system's temporary folder, removed with
// all it holds when the object goes, and the few file operations the tests
// check profiles and temporary files with. POSIX only.
#ifndef TESTS_SUPPORT_SCRATCH_FOLDER_H
#define TESTS_SUPPORT_SCRATCH_FOLDER_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tez_test {

class ScratchFolder {
 public:
  // A new folder named prefix + six random characters, in base (by default
  // the system's temporary folder). Aborts when none can be made.
  explicit ScratchFolder(const std::string& prefix, const std::string& base = {});
  // The same in memory (/dev/shm) where the machine has it, for tests that
  // write many files: each write is flushed, and a disk would make a run
  // a hundred times slower.
  static std::string MemoryBacked();
  // Removes the folder and everything below it, first giving back the
  // permissions that a test took away.
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  // The path of name inside the folder.
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

  // Points XDG_CONFIG_HOME at Path(config) (the folder itself when config is
  // empty) and HOME at Path("home"), so that nothing reaches the real home.
  // Returns the Windows directory that follows: XDG_CONFIG_HOME + "/vekapi".
  std::string UseAsConfigHome(const std::string& config = "config") const;

 private:
  std::string path_;
};

bool WriteFileBytes(const std::string& path, const std::string& bytes);
// The bytes of a file, or nothing when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::string& path);
// Whether anything (a link included, dangling or not) has this name.
bool PathExists(const std::string& path);
// The names in a folder, sorted; empty when it cannot be listed.
std::vector<std::string> EntryNames(const std::string& directory);
inline std::size_t EntryCount(const std::string& directory) {
  return EntryNames(directory).size();
}

}  // namespace tez_test

#endif
