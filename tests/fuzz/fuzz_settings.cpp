// The saver's settings reader on arbitrary input: the number reader on any
// text, and LoadSettings on any profile file, read through the real library
// and platform layer, which the saver's core binds at run time from beside
// the fuzzer, as it does beside the program. Every setting must come out inside its range, whatever
// the file holds, and the number reader must agree with a plain strtod of
// the number the rules pick out of the text.
//
// Input: the last byte picks the mode. 0: the rest is UTF-16 text for the
// number reader. 1: the rest is the profile file. 2: the rest is six values,
// put under the saver's keys in a well-formed file.
#include <ftw.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "number_reader.h"
#include "settings.h"
#include "toolkit/toolkit.h"

namespace {

std::string gDir;
std::string gPath;

int RemoveOne(const char* path, const struct stat*, int, FTW*) { return remove(path); }
void RemoveScratch() { nftw(gDir.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS); }

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The number the rules read, as text strtod takes: blanks dropped
// everywhere, then sign, digits with at most one point, and an exponent
// (E or D) only when digits follow it.
std::string NumberPrefix(std::u16string_view text) {
  std::u16string t;
  for (char16_t c : text)
    if (c != u' ' && c != u'\t' && c != u'\n') t += c;
  std::string out;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) out += static_cast<char>(t[i++]);
  bool digits = false, point = false;
  for (; i < t.size(); ++i) {
    if (IsDigit(t[i])) {
      digits = true;
    } else if (t[i] == u'.' && !point) {
      point = true;
    } else {
      break;
    }
    out += static_cast<char>(t[i]);
  }
  if (!digits) return "0";
  if (i < t.size() && (t[i] == u'E' || t[i] == u'e' || t[i] == u'D' || t[i] == u'd')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < t.size() && (t[j] == u'+' || t[j] == u'-')) exponent += static_cast<char>(t[j++]);
    const std::size_t first = j;
    for (; j < t.size() && IsDigit(t[j]); ++j) exponent += static_cast<char>(t[j]);
    if (j > first) out += exponent;
  }
  return out;
}

void CheckNumber(std::u16string_view text) {
  const double got = ReadNumber(text);
  const double want = std::strtod(NumberPrefix(text).c_str(), nullptr);
  // Below the normal range strtod and the reader may round differently;
  // either way the setting is 0.
  if (!(got == want || (std::fabs(want) < 1e-300 && std::fabs(got) < 1e-300)))
    Fail("ReadNumber disagrees with strtod");
  const std::int16_t n = ReadInt16(text);
  const std::int64_t rounded = toolkit::RoundHalfEven(want);
  const std::int16_t expected = rounded < -32768 || rounded > 32767 ? 0 : static_cast<std::int16_t>(rounded);
  if (n != expected) Fail("ReadInt16 disagrees with the rounded number");
  // Away from the halves, the plain nearest integer; this does not lean on
  // the saver's own rounding.
  if (std::fabs(want) < 32000 && std::fabs(want - std::trunc(want)) != 0.5 &&
      n != static_cast<std::int16_t>(std::lround(want)))
    Fail("ReadInt16 is not the nearest integer");
}

void CheckLoad(const std::string& file) {
  FILE* f = std::fopen(gPath.c_str(), "wb");
  if (f == nullptr || std::fwrite(file.data(), 1, file.size(), f) != file.size()) std::abort();
  std::fclose(f);

  SaverSettings = SaverSettingsRecord{};
  SaverSettings.IniPath = std::u16string(gPath.begin(), gPath.end());
  LoadSettings();
  const SaverSettingsRecord& s = SaverSettings;
  if (s.TimerInterval < 1) Fail("TimerInterval below 1");
  if (s.Columns < 2 || s.Columns > 20) Fail("Columns outside 2..20");
  if (s.Rows < 2 || s.Rows > 20) Fail("Rows outside 2..20");
  if (s.StepX < 1 || s.StepX > 50) Fail("StepX outside 1..50");
  if (s.StepY < 1 || s.StepY > 50) Fail("StepY outside 1..50");
  if (s.Moves < 1) Fail("Moves below 1");
  if (s.IniPath != std::u16string(gPath.begin(), gPath.end())) Fail("IniPath changed");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string tmpl = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                     "/fuzz_settings.XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) std::abort();
  gDir = tmpl;
  gPath = gDir + "/tezsaver.INI";
  std::atexit(RemoveScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: {
      const std::string bytes = in.ConsumeRemainingBytesAsString();
      std::u16string text(bytes.size() / 2, u'\0');
      std::memcpy(text.data(), bytes.data(), text.size() * 2);
      // Mostly ASCII, so the fuzzer reaches the grammar rather than wide
      // characters that end the number at once.
      if (!text.empty() && text.back() == 0) {
        for (char16_t& c : text) c &= 0x7F;
      }
      CheckNumber(text);
      break;
    }
    case 1:
      CheckLoad(in.ConsumeRemainingBytesAsString());
      break;
    case 2: {
      static const char* const kLines[] = {
          "[Anagrama]\nVelocidad=", "\n[Puzle]\nVelocidad Horizontal=", "\nVelocidad Vertical=",
          "\nAncho=", "\nAlto=", "\nN\xfamero de Movimientos="};
      std::string file;
      for (const char* line : kLines) file += line + in.ConsumeRandomLengthString(24);
      CheckLoad(file + "\n");
      break;
    }
  }
  return 0;
}
