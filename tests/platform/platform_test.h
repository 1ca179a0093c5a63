// What the platform layer's tests share: a scratch folder per test (see
// scratch_test.h) and the file helpers of the test support.
#ifndef TESTS_PLATFORM_PLATFORM_TEST_H
#define TESTS_PLATFORM_PLATFORM_TEST_H

#include "scratch_folder.h"
#include "scratch_test.h"

using PlatformTest = tez_test::ScratchTest;
using tez_test::EntryCount;
using tez_test::PathExists;
using tez_test::ReadFileBytes;

#endif
