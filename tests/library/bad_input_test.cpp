// Every export against arguments no caller should send: null, empty, NUL
// bytes only, and texts past 16 bits. Nothing may crash, touch memory outside
// its strings or leak (the sanitizer build checks the last two), and every
// string result must still be a string.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "export_types.h"
#include "loaded_library.h"

namespace {

using vektest::ByteString;
using vektest::Export;
using namespace vektypes;

constexpr size_t kLong = 70000;

std::string NoisyBytes(size_t n) {
  std::string bytes(n, '\0');
  uint32_t x = 12345;
  for (char& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<char>(x >> 24);
  }
  return bytes;
}

// Owns the strings of one sweep; null stands for the null handle.
struct Arguments {
  std::vector<ByteString> owned;
  std::vector<BSTR> handles;
  void Add(const std::string& bytes) {
    owned.emplace_back(bytes);
    handles.push_back(owned.back().get());
  }
};

Arguments Nasty() {
  Arguments a;
  a.owned.reserve(16);
  a.handles.push_back(nullptr);
  for (const std::string& s :
       {std::string(), std::string(1, '\0'), std::string(kLong, '\0'), std::string(kLong, 'a'),
        std::string(kLong, ' '), NoisyBytes(kLong), std::string("12345678Z"),
        std::string("a\0b", 3)}) {
    a.Add(s);
  }
  return a;
}

void ExpectText(BSTR result, const char* what) {
  EXPECT_NE(result, nullptr) << what;
  SysFreeString(result);
}

TEST(LibraryBadInput, StringAndNifFunctionsTakeAnything) {
  Arguments a = Nasty();
  for (BSTR x : a.handles) {
    size_t n = SysStringByteLen(x);
    EXPECT_LE(Export<CountFn>("VEKCountNulls")(x), 65535);
    for (const char* name : {"VEKEsLetraNIF", "VEKEsNIF"}) {
      int16_t flag = Export<FlagFn>(name)(x);
      EXPECT_TRUE(flag == 0 || flag == -1) << name;
    }
    for (const char* name : {"VEKTrimCtrl", "VEKAllTrim"}) {
      BSTR result = Export<Text1Fn>(name)(x);
      EXPECT_LE(SysStringByteLen(result), n) << name;
      ExpectText(result, name);
    }
    BSTR letter = Export<Text1Fn>("VEKLetraNIF")(x);
    EXPECT_LE(SysStringByteLen(letter), 1u);
    ExpectText(letter, "VEKLetraNIF");
    BSTR nif = Export<Text1Fn>("VEKCalculaNIF")(x);
    EXPECT_TRUE(SysStringByteLen(nif) == 0 || SysStringByteLen(nif) == 10);
    ExpectText(nif, "VEKCalculaNIF");
    for (BSTR y : a.handles) {
      for (BSTR z : a.handles) {
        BSTR chr = Export<Text3Fn>("VEKChrTran")(x, y, z);
        EXPECT_EQ(SysStringByteLen(chr), n);
        ExpectText(chr, "VEKChrTran");
        BSTR str = Export<Text3Fn>("VEKStrTran")(x, y, z);
        // Only a result past the allocator's 32-bit length may be missing.
        if (str == nullptr) {
          EXPECT_GT(uint64_t{n} * SysStringByteLen(z), uint64_t{0xFFFFFFFFu} - 8u);
        }
        SysFreeString(str);
      }
    }
  }
}

TEST(LibraryBadInput, PadFunctionsReadOnlyTheLowSixteenBitsOfTheLength) {
  Arguments a = Nasty();
  const struct {
    int32_t slot;
    UINT length;
  } slots[] = {{INT32_MIN, 0},   {-1, 0},           {0, 0},          {1, 1},
               {32767, 32767},   {32768, 0},        {65535, 0},      {65536, 0},
               {65536 + 7, 7},   {INT32_MAX, 0},    {-65536 + 3, 3}, {0x12347FFF, 32767}};
  for (BSTR x : a.handles) {
    for (const char* name : {"VEKPadR", "VEKPadC", "VEKPadL"}) {
      for (const auto& s : slots) {
        BSTR result = Export<PadFn>(name)(x, s.slot);
        EXPECT_EQ(SysStringByteLen(result), s.length) << name << " " << s.slot;
        ExpectText(result, name);
      }
    }
  }
}

TEST(LibraryBadInput, ProfileFunctionsTakeAnything) {
  Arguments a;
  a.handles.push_back(nullptr);
  for (const std::string& s : {std::string(), std::string(1, '\0'), std::string(kLong, 'k'),
                               std::string("k\0k", 3), NoisyBytes(300)}) {
    a.Add(s);
  }
  std::vector<BSTR> files = a.handles;
  ByteString scratchFile(vektest::ScratchDir() + "/bad.ini");
  files.push_back(scratchFile.get());
  for (BSTR section : a.handles) {
    for (BSTR key : a.handles) {
      ExpectText(Export<Text2Fn>("VEKGetWinIni")(section, key), "VEKGetWinIni");
      for (BSTR file : files) {
        ExpectText(Export<Text3Fn>("VEKGetIni")(section, key, file), "VEKGetIni");
        EXPECT_NE(Export<Write4Fn>("VEKSetIni")(section, key, section, file), -1);
      }
      EXPECT_NE(Export<Write3Fn>("VEKSetWinIni")(section, key, key), -1);
    }
  }
}

// A result that would not fit the allocator's 32-bit length cannot be made:
// the call gives the null handle, the empty string, instead of a wrapped size.
TEST(LibraryBadInput, ResultTooLargeToAllocateGivesNull) {
  ByteString text(std::string(65536, 'a')), pattern("a"), replacement(std::string(65536, 'b'));
  BSTR result = Export<Text3Fn>("VEKStrTran")(text.get(), pattern.get(), replacement.get());
  EXPECT_EQ(result, nullptr);
  SysFreeString(result);
}

}  // namespace
