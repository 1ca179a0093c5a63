// A GoogleTest fixture with a scratch folder of each test's own, and
// XDG_CONFIG_HOME and HOME pointed into it so that no test can reach the
// real home: the Windows directory is WindowsDir(), which does not exist yet.
#ifndef TESTS_SUPPORT_SCRATCH_TEST_H
#define TESTS_SUPPORT_SCRATCH_TEST_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scratch_folder.h"

namespace tez_test {

class ScratchTest : public ::testing::Test {
 protected:
  ScratchTest() : windowsDir_(folder_.UseAsConfigHome()), root_(folder_.path()) {}

  // A path inside the scratch folder.
  std::string Path(const std::string& name) const { return folder_.Path(name); }
  const std::string& WindowsDir() const { return windowsDir_; }

  static void WriteBytes(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(WriteFileBytes(path, bytes)) << path;
  }

 private:
  ScratchFolder folder_{"tez-test-"};
  std::string windowsDir_;

 protected:
  const std::filesystem::path root_;
};

}  // namespace tez_test

#endif
