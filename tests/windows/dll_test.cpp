// The Windows DLLs as a Basic program meets them, run under Wine: each DLL
// loaded by its file name, every export bound by name and by ordinal, every
// call made with arguments pushed in 32-bit slots, byte strings made with
// SysAllocStringByteLen and passed by value, results freed with SysFreeString.
//
//   dll_test.exe DLL_DIR EXPORTS_TXT CASES_TXT CASES_ON_WINDOWS_TXT
//
// Prints one line per check and exits non-zero when any fails.
#include <windows.h>
#include <oleauto.h>
#include <winver.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "byte_strings.h"
#include "case_runner.h"
#include "export_list.h"
#include "vekapi.h"
#include "vekdes.h"

namespace {

int failures = 0;

void Report(bool ok, const std::string& what) {
  std::printf("[%s] %s\n", ok ? "ok" : "FAIL", what.c_str());
  if (!ok) ++failures;
}

// The test is started by Wine with the paths of the Linux build; Wine shows
// the Linux root as drive Z:.
std::string WindowsPath(const char* path) {
  std::string result = path;
  if (!result.empty() && result[0] == '/') result = "Z:" + result;
  for (char& c : result) {
    if (c == '/') c = '\\';
  }
  return result;
}

// The number of 32-bit argument slots and the result type of an export, taken
// from its declaration in the public header. Every argument of the libraries
// fills one slot.
template <typename F>
struct Signature;
template <typename R, typename... A>
struct Signature<R(WINAPI*)(A...)> {
  static constexpr uint32_t kSlots = sizeof...(A);
  static constexpr bool kReturnsString = std::is_same_v<R, BSTR>;
  static_assert(((sizeof(A) == 4) && ...), "every argument fills one 32-bit slot");
};

// Calls fn with the slots pushed from the last to the first, as a Basic
// caller does, and measures what the callee left on the stack: 0 when it
// removed its arguments itself (stdcall), 4 per slot when it did not. The
// caller's stack pointer is restored either way, so a wrong convention is
// reported instead of crashing the test.
uint32_t CallWithSlots(FARPROC fn, const uint32_t* slots, uint32_t count, uint32_t* bytesLeft) {
  uint32_t result;
  uint32_t left = count;
  asm volatile(
      "movl %%esp, %%edi\n\t"
      "jecxz 2f\n"
      "1:\n\t"
      "pushl -4(%%esi,%%ecx,4)\n\t"
      "loop 1b\n"
      "2:\n\t"
      "call *%%ebx\n\t"
      "movl %%edi, %%ecx\n\t"
      "subl %%esp, %%ecx\n\t"
      "movl %%edi, %%esp\n\t"
      : "=a"(result), "+c"(left)
      : "b"(fn), "S"(slots)
      : "edi", "edx", "memory", "cc");
  *bytesLeft = left;
  return result;
}

struct ExportInfo {
  const char* name;
  uint32_t slots;
  bool returnsString;
};

#define VEK_EXPORT_INFO(fn) \
  ExportInfo{#fn, Signature<decltype(&fn)>::kSlots, Signature<decltype(&fn)>::kReturnsString}

constexpr ExportInfo kVekapiExports[] = {
    VEK_EXPORT_INFO(VEKWinDir),     VEK_EXPORT_INFO(VEKSysDir),     VEK_EXPORT_INFO(VEKGetTempFile),
    VEK_EXPORT_INFO(VEKGetWinIni),  VEK_EXPORT_INFO(VEKSetWinIni),  VEK_EXPORT_INFO(VEKGetIni),
    VEK_EXPORT_INFO(VEKSetIni),     VEK_EXPORT_INFO(VEKEsLetraNIF), VEK_EXPORT_INFO(VEKLetraNIF),
    VEK_EXPORT_INFO(VEKCalculaNIF), VEK_EXPORT_INFO(VEKEsNIF),      VEK_EXPORT_INFO(VEKCountNulls),
    VEK_EXPORT_INFO(VEKTrimCtrl),   VEK_EXPORT_INFO(VEKAllTrim),    VEK_EXPORT_INFO(VEKChrTran),
    VEK_EXPORT_INFO(VEKStrTran),    VEK_EXPORT_INFO(VEKPadR),       VEK_EXPORT_INFO(VEKPadC),
    VEK_EXPORT_INFO(VEKPadL),
};

// A Basic Declare names a file, not a path: the DLL directory is put on the
// search path and the library is loaded by its file name alone.
HMODULE LoadByFileName(const std::string& dir, const char* fileName) {
  HMODULE module = LoadLibraryA(fileName);
  char loaded[MAX_PATH] = {};
  if (module) GetModuleFileNameA(module, loaded, MAX_PATH);
  const std::string expected = dir + "\\" + fileName;
  Report(module && lstrcmpiA(loaded, expected.c_str()) == 0,
         std::string("LoadLibraryA(\"") + fileName + "\") loads " + expected + " (got " +
             (module ? loaded : "nothing") + ")");
  return module;
}

// Every export of the list is found by its name and by its ordinal, both at
// the same address, and the stdcall convention holds for each.
void CheckVekapiExports(HMODULE module, const std::vector<tez_test::ExportEntry>& list) {
  Report(list.size() == std::size(kVekapiExports),
         "exports.txt lists " + std::to_string(list.size()) + " exports");
  for (const tez_test::ExportEntry& entry : list) {
    FARPROC byName = GetProcAddress(module, entry.name.c_str());
    FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(entry.ordinal));
    Report(byName != nullptr && byName == byOrdinal,
           entry.name + " bound by name and by ordinal " + std::to_string(entry.ordinal));
  }
  for (const ExportInfo& info : kVekapiExports) {
    FARPROC fn = GetProcAddress(module, info.name);
    if (!fn) continue;  // reported above
    // Null handles and zero lengths: valid empty arguments for every export,
    // and the profile writes refuse them without touching any file.
    const uint32_t slots[4] = {};
    uint32_t left = 0;
    const uint32_t result = CallWithSlots(fn, slots, info.slots, &left);
    Report(left == 0, std::string(info.name) + " removes its " + std::to_string(info.slots) +
                          " argument slots from the stack (left " + std::to_string(left) +
                          " bytes)");
    if (info.returnsString) {
      BSTR text = reinterpret_cast<BSTR>(result);
      Report(text != nullptr, std::string(info.name) + " returns a string");
      // The temporary file belongs to the caller.
      if (text && std::strcmp(info.name, "VEKGetTempFile") == 0) {
        DeleteFileA(reinterpret_cast<const char*>(text));
      }
      SysFreeString(text);
    }
  }
}

std::string QueryVersionString(const std::vector<char>& data, const char* block, const char* key) {
  char* value = nullptr;
  UINT length = 0;
  const std::string path = std::string("\\StringFileInfo\\") + block + "\\" + key;
  if (!VerQueryValueA(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) ||
      !value)
    return "(none)";
  return std::string(value, length > 0 && value[length - 1] == '\0' ? length - 1 : length);
}

// A library's version resource, made from the project's version as its
// header's version macros are.
struct VersionOf {
  const char* file;          // "VEKAPI.DLL"
  const char* internalName;  // "VEKAPI"
  int major, minor, patch;
};

void CheckVersionResource(const std::string& dllDir, const VersionOf& library) {
  const std::string dllPath = dllDir + "\\" + library.file;
  const std::string file = library.file;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(dllPath.c_str(), &handle);
  std::vector<char> data(size);
  const bool found = size > 0 && GetFileVersionInfoA(dllPath.c_str(), 0, size, data.data());
  Report(found, file + " carries a version resource");
  if (!found) return;

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedLength = 0;
  VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedLength);
  // The resource and the header are both made from the project's version.
  const DWORD high = MAKELONG(library.minor, library.major);
  const DWORD low = MAKELONG(0, library.patch);
  char numbers[32];
  std::snprintf(numbers, sizeof numbers, "%d.%d.%d.0", library.major, library.minor, library.patch);
  Report(fixed && fixed->dwFileVersionMS == high && fixed->dwFileVersionLS == low &&
             fixed->dwProductVersionMS == high && fixed->dwProductVersionLS == low,
         file + ": file and product version " + numbers);
  Report(fixed && fixed->dwFileType == VFT_DLL, file + ": file type DLL");

  // The string block is the one the translation table names.
  struct Translation {
    WORD language;
    WORD codePage;
  }* translation = nullptr;
  UINT translationLength = 0;
  VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                 &translationLength);
  Report(translation && translationLength >= sizeof(Translation) &&
             PRIMARYLANGID(translation->language) == LANG_SPANISH,
         file + ": the version texts are Spanish");
  if (!translation) return;
  char block[9];
  std::snprintf(block, sizeof block, "%04X%04X", translation->language, translation->codePage);

  char shown[16];
  std::snprintf(shown, sizeof shown, "%d.%02d.%02d", library.major, library.minor, library.patch);
  const struct {
    const char* key;
    const char* expected;
  } kTexts[] = {
      {"FileVersion", shown},
      {"ProductVersion", shown},
      {"InternalName", library.internalName},
      {"OriginalFilename", library.file},
  };
  for (const auto& text : kTexts) {
    const std::string value = QueryVersionString(data, block, text.key);
    Report(value == text.expected, file + ": " + text.key + " is \"" + text.expected +
                                       "\" (got \"" + value + "\")");
  }
  for (const char* key : {"FileDescription", "CompanyName", "LegalCopyright"}) {
    const std::string value = QueryVersionString(data, block, key);
    Report(value != "(none)" && !value.empty(), file + ": " + key + " is \"" + value + "\"");
  }
}

template <typename F>
F Bind(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The directory and temporary-file exports, which the table cannot express:
// they give what KERNEL32 gives, and each temporary name is a new, empty file
// left in the current directory.
void CheckDirectoriesAndTemporaryFiles(HMODULE module) {
  auto winDir = Bind<decltype(&VEKWinDir)>(module, "VEKWinDir");
  auto sysDir = Bind<decltype(&VEKSysDir)>(module, "VEKSysDir");
  auto tempFile = Bind<decltype(&VEKGetTempFile)>(module, "VEKGetTempFile");
  if (!winDir || !sysDir || !tempFile) return;  // reported with the exports

  char expected[MAX_PATH];
  const UINT winLength = GetWindowsDirectoryA(expected, MAX_PATH);
  const std::string windows = tez_test::TakeBytes(winDir());
  Report(winLength > 0 && windows == expected, "VEKWinDir gives \"" + windows + "\"");
  const UINT sysLength = GetSystemDirectoryA(expected, MAX_PATH);
  const std::string system = tez_test::TakeBytes(sysDir());
  Report(sysLength > 0 && system == expected, "VEKSysDir gives \"" + system + "\"");

  const std::string first = tez_test::TakeBytes(tempFile());
  const std::string second = tez_test::TakeBytes(tempFile());
  std::error_code error;
  const bool bothNew = !first.empty() && first != second &&
                       std::filesystem::file_size(first, error) == 0 && !error &&
                       std::filesystem::file_size(second, error) == 0 && !error;
  Report(bothNew && first.rfind(".\\VEK", 0) == 0,
         "VEKGetTempFile makes two new empty files: \"" + first + "\", \"" + second + "\"");
  DeleteFileA(first.c_str());
  DeleteFileA(second.c_str());
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The table with the lines that cases_on_windows.txt replaces, line for line,
// so the runner's line numbers stay those of the table.
std::string TableForWindows(const std::string& tablePath, const std::string& differencesPath) {
  std::vector<std::string> table = SplitLines(ReadWholeFile(tablePath));
  std::vector<std::string> pairs;
  for (const std::string& line : SplitLines(ReadWholeFile(differencesPath))) {
    if (!line.empty() && line[0] != '#') pairs.push_back(line);
  }
  Report(pairs.size() % 2 == 0, "cases_on_windows.txt holds pairs of lines");
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    int matches = 0;
    for (std::string& line : table) {
      if (line == pairs[i]) {
        line = pairs[i + 1];
        ++matches;
      }
    }
    Report(matches == 1, "cases.txt holds the line that differs on Windows: " + pairs[i]);
  }
  std::string text;
  for (const std::string& line : table) text += line + "\n";
  return text;
}

// The Linux tests' table of cases, through the same runner, so the two builds
// give the same results or a test says where not. The table's files live in
// a folder made afresh for each run.
void RunCaseTable(HMODULE module, const std::string& tablePath, const std::string& differencesPath) {
  const std::filesystem::path scratch = std::filesystem::current_path() / "cases";
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  std::filesystem::create_directory(scratch);

  vekcases::CaseRunner runner(
      [module](const char* name) { return reinterpret_cast<void*>(GetProcAddress(module, name)); },
      scratch.string());
  const vekcases::Report report = runner.RunText(TableForWindows(tablePath, differencesPath));
  for (const vekcases::CaseResult& c : report.cases) {
    if (!c.passed) {
      Report(false, "cases.txt:" + std::to_string(c.line) + ": " + c.source + "\n  " + c.message);
    }
  }
  Report(report.cases.size() > 100 && report.Failed() == 0,
         std::to_string(report.Passed()) + " of " + std::to_string(report.cases.size()) +
             " cases of cases.txt pass");
}

// A pair made from the cipher's definition in vekdes.h: leading and trailing
// blanks, a NUL byte (which passes through) and a byte above 127.
void CheckVekdes(HMODULE module) {
  constexpr ExportInfo kInfo = VEK_EXPORT_INFO(VEKUnDes);
  FARPROC byName = GetProcAddress(module, kInfo.name);
  Report(byName != nullptr && byName == GetProcAddress(module, MAKEINTRESOURCEA(1)),
         "VEKUnDes bound by name and by ordinal 1");
  if (!byName) return;

  const char kKey[] = "QRS789";
  const char kPlain[] = " Protector de pantalla da TEZ\0\xFA ";
  const char kCipher[] =
      "\xCB\x8B\x8B\x89\xAA\xDA\x3E\xD0\x7C\x2C\xA7\x85\x99\x86\xE1\x2F"
      "\xA7\x44\x03\xEA\xF0\xEC\xC5\x01\x6E\xB8\x55\xE3\xA5\x00\xB5\xAE";
  const UINT length = sizeof kCipher - 1;
  BSTR key = SysAllocStringByteLen(kKey, sizeof kKey - 1);
  BSTR text = SysAllocStringByteLen(kCipher, length);

  static_assert(kInfo.slots == 2 && kInfo.returnsString);
  const uint32_t slots[2] = {reinterpret_cast<uint32_t>(key), reinterpret_cast<uint32_t>(text)};
  uint32_t left = 0;
  BSTR plain = reinterpret_cast<BSTR>(CallWithSlots(byName, slots, 2, &left));
  Report(left == 0, "VEKUnDes removes its 2 argument slots from the stack");
  Report(plain && SysStringByteLen(plain) == length && std::memcmp(plain, kPlain, length) == 0,
         "VEKUnDes deciphers the known pair");
  Report(SysStringByteLen(text) == length && std::memcmp(text, kCipher, length) == 0 &&
             std::memcmp(key, kKey, sizeof kKey) == 0,
         "VEKUnDes leaves its arguments unchanged");
  SysFreeString(plain);
  SysFreeString(text);
  SysFreeString(key);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: dll_test DLL_DIR EXPORTS_TXT CASES_TXT CASES_ON_WINDOWS_TXT\n");
    return 2;
  }
  // The table's bytes above 127 are Windows-1252 text, the ANSI code page
  // of every system the library serves.
  Report(GetACP() == 1252, "the ANSI code page is 1252 (got " + std::to_string(GetACP()) + ")");
  const std::string dllDir = WindowsPath(argv[1]);
  SetDllDirectoryA(dllDir.c_str());

  HMODULE vekapi = LoadByFileName(dllDir, "VEKAPI.DLL");
  if (vekapi) {
    CheckVekapiExports(vekapi, tez_test::ReadExportList(WindowsPath(argv[2])));
    CheckVersionResource(dllDir, {"VEKAPI.DLL", "VEKAPI", VEKAPI_VERSION_MAJOR,
                                  VEKAPI_VERSION_MINOR, VEKAPI_VERSION_PATCH});
    CheckDirectoriesAndTemporaryFiles(vekapi);
    RunCaseTable(vekapi, WindowsPath(argv[3]), WindowsPath(argv[4]));
  }
  HMODULE vekdes = LoadByFileName(dllDir, "vekdes.dll");
  if (vekdes) {
    CheckVekdes(vekdes);
    CheckVersionResource(dllDir, {"vekdes.dll", "vekdes", VEKDES_VERSION_MAJOR,
                                  VEKDES_VERSION_MINOR, VEKDES_VERSION_PATCH});
  }

  std::printf("%d failure(s)\n", failures);
  return failures == 0 ? 0 : 1;
}
