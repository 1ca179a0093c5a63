// The table of cases, run against the shared object through dlsym.
#include <gtest/gtest.h>

#include "case_runner.h"
#include "loaded_library.h"

namespace {

TEST(LibraryCases, EveryCaseOfTheTablePasses) {
  vekcases::CaseRunner runner([](const char* name) { return vektest::FindExport(name); },
                              vektest::ScratchDir());
  vekcases::Report report = runner.RunFile(TEZ_TEST_DATA "/library/cases.txt");
  ASSERT_GT(report.cases.size(), 100u);
  for (const vekcases::CaseResult& c : report.cases) {
    if (!c.passed) ADD_FAILURE() << "cases.txt:" << c.line << ": " << c.source << "\n  " << c.message;
  }
}

// The runner itself must tell a wrong result from a right one, or a green
// table would prove nothing.
TEST(LibraryCases, RunnerReportsWrongResultsAndBadLines) {
  vekcases::CaseRunner runner([](const char* name) { return vektest::FindExport(name); },
                              vektest::ScratchDir());
  vekcases::Report report = runner.RunText(
      "VEKPadR \"abc\" 5 => \"abc \"\n"
      "VEKCountNulls \"\\x00\" => 2\n"
      "VEKNoSuchThing \"a\" => \"a\"\n"
      "VEKAllTrim \"a => \"a\"\n"
      "VEKAllTrim \"a\" \"b\" => \"a\"\n"
      "holds \"never-written.ini\" \"\"\n"
      "lists \"never-made\"\n"
      "VEKAllTrim \" a \" => \"a\"\n");
  ASSERT_EQ(report.cases.size(), 8u);
  EXPECT_EQ(report.Failed(), 7);
  EXPECT_TRUE(report.cases[7].passed);
}

}  // namespace
