// Runs the library's table of cases (tests/data/library/cases.txt) against
// the exported functions, reached through addresses that the caller looks up
// by name: dlsym on Linux, GetProcAddress on Windows. Portable C++ only, so
// the same runner drives the shared object here and the DLL under Wine.
//
// The table, one case per line ('#' starts a comment line):
//   VEKPadR "abc" 5 => "abc  "          a call and its expected result
//   write "a.ini" "[S]\nk=v\n"           puts a file in the scratch folder
//                                        (making the folders it names)
//   holds "a.ini" "[S]\nk=v\n"           the file holds exactly these bytes
//   absent "a.ini"                       the file does not exist
//   lists "sub" "a.ini" "b.ini"          the folder holds these names alone
//                                        (in any order)
// A value is one or more pieces joined by '+':
//   "bytes"    with the escapes \\ \" \n \r \t \xHH (\x00 is a NUL byte)
//   "bytes"*N  the bytes repeated N times
//   @"name"    the path of name in the scratch folder
//   null       the null handle (as an argument only)
// Numbers are pad lengths as arguments and counts or Booleans as results;
// the result `nonzero` accepts anything but 0 and -1 (a profile write).
#ifndef TESTS_LIBRARY_CASE_RUNNER_H
#define TESTS_LIBRARY_CASE_RUNNER_H

#include <functional>
#include <string>
#include <vector>

namespace vekcases {

// The exports the table can call, for the caller to look up.
const std::vector<std::string>& CallableExports();

struct CaseResult {
  int line = 0;
  std::string source;  // the line as written
  bool passed = false;
  std::string message;  // why it failed
};

struct Report {
  std::vector<CaseResult> cases;
  int Passed() const;
  int Failed() const;
};

class CaseRunner {
 public:
  // resolve gives the address of an export by name, or null. scratchDir is an
  // existing folder for the table's files, given without a trailing separator;
  // it is also the current directory while the table runs, so that its
  // relative file names (".\\rel.ini") name its files.
  CaseRunner(std::function<void*(const char*)> resolve, std::string scratchDir);

  Report RunFile(const std::string& path) const;
  Report RunText(const std::string& text) const;

 private:
  CaseResult RunLine(int line, const std::string& source) const;

  std::function<void*(const char*)> resolve_;
  std::string scratchDir_;
};

}  // namespace vekcases

#endif
