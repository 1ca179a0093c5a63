// Calls one of the 19 exports of libvekapi.so per input, with byte strings
// made by the platform layer as any caller makes them, and checks what holds
// for every input: results are new, terminated strings; arguments are never
// changed; each string function equals a plain reference written here; the
// profile functions stay inside a scratch folder.
//
// Input: byte 0 picks the export, byte 1 holds flags (null arguments, a long
// text), then the arguments, each a length-prefixed chunk, and for the pad
// functions a 32-bit length.
#include <dirent.h>
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plain_strings.h"
#include "scratch_folder.h"
#include "vekapi.h"
#include "wincompat.h"

namespace {

using Bytes = std::string;

std::string gScratch;   // XDG_CONFIG_HOME of this process
std::string gWinDir;    // gScratch + "/vekapi"
std::string gTempDir;   // current directory, where VEKGetTempFile creates

[[noreturn]] void Fail(const char* what, const Bytes& detail = {}) {
  std::fprintf(stderr, "invariant broken: %s", what);
  if (!detail.empty()) {
    std::fprintf(stderr, " [");
    for (unsigned char c : detail.substr(0, 64)) std::fprintf(stderr, "%02x", c);
    std::fprintf(stderr, "%s]", detail.size() > 64 ? "..." : "");
  }
  std::fprintf(stderr, "\n");
  std::abort();
}
// CHECK(condition, what[, the input that broke it])
#define CHECK(cond, ...)      \
  do {                        \
    if (!(cond)) Fail(__VA_ARGS__); \
  } while (0)

// An argument as a caller holds it: the handle and a copy of its bytes to
// prove afterwards that the library left it alone.
struct Arg {
  BSTR handle = nullptr;
  Bytes bytes;
  bool null = false;

  Arg(const Bytes& b, bool asNull) : bytes(asNull ? Bytes{} : b), null(asNull) {
    if (!asNull) {
      handle = SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size()));
      if (handle == nullptr) std::abort();
    }
  }
  Arg(const Arg&) = delete;
  Arg& operator=(const Arg&) = delete;
  ~Arg() {
    if (!null) {
      CHECK(SysStringByteLen(handle) == bytes.size(), "argument length changed");
      CHECK(std::memcmp(handle, bytes.data(), bytes.size()) == 0, "argument bytes changed");
      const auto* end = reinterpret_cast<const unsigned char*>(handle) + bytes.size();
      CHECK(end[0] == 0 && end[1] == 0, "argument terminator changed");
    }
    SysFreeString(handle);
  }
};

// Takes over a string result: checks it is present and terminated, copies it
// out and frees it.
Bytes Take(BSTR result) {
  CHECK(result != nullptr, "string result is null");
  const UINT len = SysStringByteLen(result);
  const auto* p = reinterpret_cast<const unsigned char*>(result);
  CHECK(p[len] == 0 && p[len + 1] == 0, "result not terminated by two NUL bytes");
  Bytes out(reinterpret_cast<const char*>(p), len);
  SysFreeString(result);
  return out;
}

Bytes UpToNul(const Bytes& b) { return b.substr(0, b.find('\0')); }

// References, written from the functions' rules (the string functions' are
// in plain_strings.h). They take no part in steering the fuzzer, so they
// carry no coverage counters.
#define REFERENCE __attribute__((no_sanitize("coverage")))

using tez_test::PadSide;

const char kUpper[] = "TRWAGMYFPDXBNJZSQVHLCKE";
const char kLower[] = "trwagmyfpdxbnjzsqvhlcke";

bool IsControlLetter(char c) {
  return c != '\0' && (std::strchr(kUpper, c) != nullptr || std::strchr(kLower, c) != nullptr);
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The control letter of a text up to its first NUL, or 0 when it is not
// valid: 1 to 9 digits, optionally followed by one control letter.
REFERENCE char RefLetra(const Bytes& arg) {
  const Bytes t = UpToNul(arg);
  std::size_t digits = 0;
  while (digits < t.size() && IsDigit(t[digits])) ++digits;
  if (digits == 0 || digits > 9) return 0;
  if (digits != t.size() && !(digits + 1 == t.size() && IsControlLetter(t[digits]))) return 0;
  long number = std::strtol(t.substr(0, digits).c_str(), nullptr, 10);
  return kUpper[number % 23];
}

void CheckNif(int which, const Bytes& text, bool null) {
  Arg a(text, null);
  const Bytes t = UpToNul(a.bytes);
  const char letter = RefLetra(a.bytes);
  switch (which) {
    case 0: {
      const int16_t r = VEKEsLetraNIF(a.handle);
      const char first = a.bytes.empty() ? '\0' : a.bytes[0];
      CHECK(r == (IsControlLetter(first) ? -1 : 0), "VEKEsLetraNIF", a.bytes);
      break;
    }
    case 1: {
      const Bytes r = Take(VEKLetraNIF(a.handle));
      CHECK(r == (letter ? Bytes(1, letter) : Bytes{}), "VEKLetraNIF", a.bytes);
      break;
    }
    case 2: {
      const Bytes r = Take(VEKCalculaNIF(a.handle));
      if (!letter) {
        CHECK(r.empty(), "VEKCalculaNIF of an invalid text", a.bytes);
        break;
      }
      Bytes digits = t;
      if (!IsDigit(digits.back())) digits.pop_back();
      const Bytes want = Bytes(9 - digits.size(), '0') + digits + letter;
      CHECK(r == want, "VEKCalculaNIF", a.bytes);
      Arg back(r, false);
      CHECK(VEKEsNIF(back.handle) == -1, "VEKEsNIF of a VEKCalculaNIF result", r);
      break;
    }
    case 3: {
      const int16_t r = VEKEsNIF(a.handle);
      CHECK(r == 0 || r == -1, "VEKEsNIF is a Boolean", a.bytes);
      const bool want = t.size() == 10 && IsControlLetter(t[9]) && letter != 0 &&
                        (t[9] == letter || t[9] == letter + 32);
      CHECK((r == -1) == want, "VEKEsNIF", a.bytes);
      if (r == -1) CHECK(t.size() == 10, "VEKEsNIF true for a text not ten bytes long", a.bytes);
      break;
    }
  }
}

// Keeps every file the profile functions may touch inside the scratch
// folder: a '/' or a '\\' (which separates folders as '/' does) would let
// the fuzzer name any file of the machine, the current folder's first.
Bytes ScratchFileName(Bytes name) {
  std::replace(name.begin(), name.end(), '/', '_');
  std::replace(name.begin(), name.end(), '\\', '_');
  return name;
}

// The Windows directory fills up with one file per distinct name; empty it
// now and then so a long run does not slow down.
void TidyScratch() {
  static unsigned calls = 0;
  if (++calls % 512 != 0) return;
  for (const std::string& dir : {gWinDir, gTempDir}) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) continue;
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
  }
}

// Names and values that a profile can hold and give back as written: no line
// breaks, no NUL, no blanks at the ends, no quotes around, names without the
// bytes that end them.
bool RoundTrips(const Bytes& section, const Bytes& key, const Bytes& value) {
  auto plain = [](const Bytes& s) {
    if (s.find_first_of(Bytes("\r\n\0", 3)) != Bytes::npos) return false;
    if (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.back() == ' ' || s.back() == '\t'))
      return false;
    return true;
  };
  if (section.empty() || key.empty()) return false;
  if (!plain(section) || !plain(key) || !plain(value)) return false;
  if (section.find(']') != Bytes::npos || key.find('=') != Bytes::npos) return false;
  if (key.front() == ';' || key.front() == '[') return false;
  if (value.size() >= 2 && value.front() == value.back() &&
      (value.front() == '"' || value.front() == '\''))
    return false;
  return value.size() <= 4095;
}

void CheckProfile(int which, FuzzedDataProvider& in, uint8_t flags) {
  Arg section(in.ConsumeRandomLengthString(64), flags & 1);
  Arg key(in.ConsumeRandomLengthString(64), flags & 2);
  Arg value(in.ConsumeRandomLengthString(256), flags & 4);
  Arg file(ScratchFileName(in.ConsumeRandomLengthString(32)), flags & 8);
  const bool anyEmpty = section.bytes.empty() || key.bytes.empty() || value.bytes.empty();
  switch (which) {
    case 0: {  // VEKGetWinIni
      const Bytes r = Take(VEKGetWinIni(section.handle, key.handle));
      CHECK(r.size() <= 4095, "VEKGetWinIni longer than its buffer");
      if (section.bytes.empty() || key.bytes.empty()) CHECK(r.empty(), "VEKGetWinIni of empty");
      break;
    }
    case 1: {  // VEKSetWinIni, then read back
      const int32_t r = VEKSetWinIni(section.handle, key.handle, value.handle);
      CHECK(r != -1, "VEKSetWinIni returned -1");
      if (anyEmpty) CHECK(r == 0, "VEKSetWinIni wrote with an empty argument");
      const Bytes s = UpToNul(section.bytes), k = UpToNul(key.bytes), v = UpToNul(value.bytes);
      if (r != 0 && RoundTrips(s, k, v)) {
        const Bytes got = Take(VEKGetWinIni(section.handle, key.handle));
        CHECK(got == v, "VEKGetWinIni after VEKSetWinIni", v);
      }
      break;
    }
    case 2: {  // VEKGetIni
      const Bytes r = Take(VEKGetIni(section.handle, key.handle, file.handle));
      CHECK(r.size() <= 4095, "VEKGetIni longer than its buffer");
      if (section.bytes.empty() || key.bytes.empty() || file.bytes.empty())
        CHECK(r.empty(), "VEKGetIni of empty");
      break;
    }
    case 3: {  // VEKSetIni, then read back
      const int32_t r = VEKSetIni(section.handle, key.handle, value.handle, file.handle);
      CHECK(r != -1, "VEKSetIni returned -1");
      if (anyEmpty || file.bytes.empty()) CHECK(r == 0, "VEKSetIni wrote with an empty argument");
      const Bytes s = UpToNul(section.bytes), k = UpToNul(key.bytes), v = UpToNul(value.bytes);
      if (r != 0 && RoundTrips(s, k, v)) {
        const Bytes got = Take(VEKGetIni(section.handle, key.handle, file.handle));
        CHECK(got == v, "VEKGetIni after VEKSetIni", v);
      }
      break;
    }
  }
  TidyScratch();
}

void CheckDirs(int which) {
  switch (which) {
    case 0: CHECK(Take(VEKWinDir()) == gWinDir, "VEKWinDir"); break;
    case 1: {
      const Bytes d = Take(VEKSysDir());
      struct stat st;
      CHECK(!d.empty() && stat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode), "VEKSysDir", d);
      break;
    }
    case 2: {
      // The file lands in the current directory: the scratch folder for the
      // length of the call only, so libFuzzer's relative paths keep working.
      const int home = open(".", O_RDONLY | O_DIRECTORY);
      if (home < 0 || chdir(gTempDir.c_str()) != 0) std::abort();
      const Bytes name = Take(VEKGetTempFile());
      CHECK(name.rfind("./VEK", 0) == 0, "VEKGetTempFile prefix", name);
      struct stat st;
      CHECK(stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0,
            "VEKGetTempFile made no empty file", name);
      unlink(name.c_str());
      if (fchdir(home) != 0) std::abort();
      close(home);
      break;
    }
  }
}


}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const tez_test::ScratchFolder scratch("fuzz_vekapi.",
                                               tez_test::ScratchFolder::MemoryBacked());
  gScratch = scratch.path();
  gWinDir = gScratch + "/vekapi";
  gTempDir = gScratch + "/cwd";
  mkdir(gTempDir.c_str(), 0700);
  setenv("XDG_CONFIG_HOME", gScratch.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int fn = in.ConsumeIntegralInRange<int>(0, 18);
  const uint8_t flags = in.ConsumeIntegral<uint8_t>();

  // Export order as in the export list: ordinal fn + 1.
  if (fn <= 2) {
    CheckDirs(fn);
    return 0;
  }
  if (fn <= 6) {
    CheckProfile(fn - 3, in, flags);
    return 0;
  }
  if (fn <= 10) {
    CheckNif(fn - 7, in.ConsumeRandomLengthString(24), flags & 1);
    return 0;
  }

  const int32_t padLength = in.ConsumeIntegral<int32_t>();
  Bytes text = in.ConsumeRandomLengthString(8192);
  Bytes second = in.ConsumeRandomLengthString(64);
  Bytes third = in.ConsumeRandomLengthString(64);
  // Now and then a long text made by repeating the input: past the 16-bit
  // counters, so lengths that wrap at 65,536 show, or around the 32,000
  // bytes at which VEKStrTran caps its scratch string.
  if ((flags & 0xE0) == 0xE0 && !text.empty()) {
    const std::size_t target =
        (flags & 0x10) ? 65536 + (flags & 0x0F) * 37 : 16000 + (flags & 0x0F) * 1500;
    while (text.size() < target) text += text;
    text.resize(target);
  }
  Arg a(text, flags & 1);
  Arg b(second, flags & 2);
  Arg c(third, flags & 4);
  const Bytes& t = a.bytes;

  switch (fn) {
    case 11: {
      const std::size_t nulls = std::count(t.begin(), t.end(), '\0');
      CHECK(VEKCountNulls(a.handle) == std::min<std::size_t>(nulls, 65535), "VEKCountNulls");
      break;
    }
    case 12: {
      const Bytes r = Take(VEKTrimCtrl(a.handle));
      CHECK(r.size() <= t.size(), "VEKTrimCtrl grew");
      CHECK(r == tez_test::PlainTrimCtrl(t), "VEKTrimCtrl", t);
      break;
    }
    case 13: {
      const Bytes r = Take(VEKAllTrim(a.handle));
      CHECK(r.empty() || (static_cast<unsigned char>(r.front()) > 32 &&
                          static_cast<unsigned char>(r.back()) > 32),
            "VEKAllTrim left a blank at an end", r);
      CHECK(r == tez_test::PlainAllTrim(t), "VEKAllTrim", t);
      break;
    }
    case 14: {
      const Bytes r = Take(VEKChrTran(a.handle, b.handle, c.handle));
      CHECK(r.size() == t.size(), "VEKChrTran changed the length");
      CHECK(r == tez_test::PlainChrTran(t, b.bytes, c.bytes), "VEKChrTran", t);
      break;
    }
    case 15: {
      const Bytes r = Take(VEKStrTran(a.handle, b.handle, c.handle));
      if (c.bytes.size() <= b.bytes.size())
        CHECK(r.size() <= t.size(), "VEKStrTran longer than its text", t);
      CHECK(r == tez_test::PlainStrTran(t, b.bytes, c.bytes), "VEKStrTran", t);
      break;
    }
    case 16:
    case 17:
    case 18: {
      const PadSide how = fn == 16 ? PadSide::kRight : fn == 17 ? PadSide::kCentre : PadSide::kLeft;
      BSTR raw = fn == 16   ? VEKPadR(a.handle, padLength)
                 : fn == 17 ? VEKPadC(a.handle, padLength)
                            : VEKPadL(a.handle, padLength);
      const Bytes r = Take(raw);
      const int16_t length16 = static_cast<int16_t>(static_cast<uint32_t>(padLength) & 0xFFFFu);
      CHECK(r.size() == static_cast<std::size_t>(std::max<int>(0, length16)), "pad length");
      CHECK(r == tez_test::PlainPad(t, padLength, how), "pad result", t);
      break;
    }
  }
  return 0;
}
