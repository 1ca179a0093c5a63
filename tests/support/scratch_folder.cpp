/*
 * Makes a uniquely named folder, points the process's home variables into it on request, and
 * deletes the tree in the destructor. Clean-up errors are ignored, while a failed creation ends
 * the process. The variables are not put back, so they still name the folder after it is gone. The
 * free functions work on plain paths and need no folder object.
 */
#include "scratch_folder.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tez_test {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const std::string& prefix, const std::string& base) {
  std::error_code error;
  const std::string parent = base.empty() ? fs::temp_directory_path(error).string() : base;
  std::string pattern = (parent.empty() ? std::string("/tmp") : parent) + "/" + prefix + "XXXXXX";
  // mkdtemp overwrites the six X characters in place, so pattern holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

std::string ScratchFolder::MemoryBacked() {
  // The empty string makes the constructor fall back to the temporary folder.
  return ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "";
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  // Each folder gets its permissions back before the iterator goes into it.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Links are passed over because setting permissions follows them and would change a target
    // outside the folder.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

std::string ScratchFolder::UseAsConfigHome(const std::string& config) const {
  const std::string configHome = config.empty() ? path_ : Path(config);
  ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
  ::setenv("HOME", Path("home").c_str(), 1);
  // Only the path is built; neither this directory nor the two homes are created.
  return configHome + "/vekapi";
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing first lets a failed write show in the result instead of being lost when the
  // destructor closes the file.
  out.flush();
  return out.good();
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // An empty file gives an empty string, not nothing.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool PathExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> EntryNames(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  // The system lists entries in no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tez_test
