// Every export against arguments no caller should send: null, empty, NUL
// bytes only, and texts past 16 bits. Nothing may crash, touch memory outside
// its strings or leak (the sanitizer build checks the last two), and every
// string result must still be a string.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstring>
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

// A byte string that a caller put together itself, as the layout allows: the
// count, then the bytes, and nothing after them that may be read. The bytes
// end where a page that cannot be read begins, with no NUL behind them, so
// a function that reads past the length faults.
class GuardedString {
 public:
  explicit GuardedString(const std::string& bytes) {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    size_ = (4 + bytes.size() + page - 1) / page * page + page;
    void* base = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) std::abort();
    base_ = static_cast<unsigned char*>(base);
    unsigned char* guard = base_ + size_ - page;
    if (::mprotect(guard, page, PROT_NONE) != 0) std::abort();
    unsigned char* text = guard - bytes.size();
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    std::memcpy(text - 4, &length, 4);
    std::memcpy(text, bytes.data(), bytes.size());
    handle_ = reinterpret_cast<BSTR>(text);
  }
  GuardedString(const GuardedString&) = delete;
  GuardedString& operator=(const GuardedString&) = delete;
  ~GuardedString() { ::munmap(base_, size_); }
  BSTR get() const { return handle_; }

 private:
  unsigned char* base_ = nullptr;
  size_t size_ = 0;
  BSTR handle_ = nullptr;
};

// Each argument of the profile exports in turn given so, plain or with a
// NUL inside its length (which ends the name, as a NUL does in any string):
// the answer is the one the length gives, and nothing faults.
TEST(LibraryBadInput, ProfileFunctionsReadEachArgumentWithinItsLength) {
  const std::string file = vektest::ScratchDir() + "/guarded.ini";
  const std::string winIni = vektest::ScratchDir() + "/vekapi/win.ini";
  const std::string section = "Guardada", key = "Clave", value = "valor";
  enum Slot { kSection, kKey, kValue, kFile };
  for (const bool nulInside : {false, true}) {
    for (const Slot guarded : {kSection, kKey, kValue, kFile}) {
      SCOPED_TRACE(std::string(nulInside ? "with a NUL inside, " : "plain, ") + "argument " +
                   std::to_string(guarded));
      ::unlink(file.c_str());
      ::unlink(winIni.c_str());
      const std::string tail = nulInside ? std::string("\0ignored", 8) : std::string();
      const std::string texts[] = {section, key, value, file};
      // The guarded argument, and ordinary strings for the others.
      GuardedString odd(texts[guarded] + tail);
      std::vector<ByteString> plain;
      std::vector<BSTR> args;
      for (int slot = kSection; slot <= kFile; ++slot) {
        plain.emplace_back(texts[slot]);
        args.push_back(slot == guarded ? odd.get() : plain.back().get());
      }
      EXPECT_EQ(Export<Write4Fn>("VEKSetIni")(args[0], args[1], args[2], args[3]), 1);
      EXPECT_EQ(ByteString::Adopt(Export<Text3Fn>("VEKGetIni")(plain[0], plain[1], plain[3])).bytes(),
                value);
      if (guarded != kValue) {
        EXPECT_EQ(ByteString::Adopt(Export<Text3Fn>("VEKGetIni")(args[0], args[1], args[3])).bytes(),
                  value);
      }
      if (guarded == kFile) continue;
      EXPECT_EQ(Export<Write3Fn>("VEKSetWinIni")(args[0], args[1], args[2]), 1);
      EXPECT_EQ(ByteString::Adopt(Export<Text2Fn>("VEKGetWinIni")(args[0], args[1])).bytes(), value);
    }
  }
}

// The string and NIF exports too: given such strings, each answers as it
// does for the same bytes in a string of the allocator's.
TEST(LibraryBadInput, StringAndNifFunctionsReadEachArgumentWithinItsLength) {
  for (const std::string& bytes : {std::string("12345678"), std::string("  a\tb  "),
                                   std::string("x\0y", 3), std::string(5000, 'z') + "Z"}) {
    const GuardedString odd(bytes);
    const ByteString plain(bytes);
    SCOPED_TRACE(bytes.substr(0, 16));
    EXPECT_EQ(Export<CountFn>("VEKCountNulls")(odd.get()), Export<CountFn>("VEKCountNulls")(plain));
    for (const char* name : {"VEKEsLetraNIF", "VEKEsNIF"}) {
      EXPECT_EQ(Export<FlagFn>(name)(odd.get()), Export<FlagFn>(name)(plain)) << name;
    }
    for (const char* name : {"VEKLetraNIF", "VEKCalculaNIF", "VEKTrimCtrl", "VEKAllTrim"}) {
      EXPECT_EQ(ByteString::Adopt(Export<Text1Fn>(name)(odd.get())).bytes(),
                ByteString::Adopt(Export<Text1Fn>(name)(plain)).bytes())
          << name;
    }
    for (const char* name : {"VEKPadR", "VEKPadC", "VEKPadL"}) {
      EXPECT_EQ(ByteString::Adopt(Export<PadFn>(name)(odd.get(), 7)).bytes(),
                ByteString::Adopt(Export<PadFn>(name)(plain, 7)).bytes())
          << name;
    }
    const GuardedString from("z"), to("y");
    const ByteString plainFrom("z"), plainTo("y");
    for (const char* name : {"VEKChrTran", "VEKStrTran"}) {
      EXPECT_EQ(ByteString::Adopt(Export<Text3Fn>(name)(odd.get(), from.get(), to.get())).bytes(),
                ByteString::Adopt(Export<Text3Fn>(name)(plain, plainFrom, plainTo)).bytes())
          << name;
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
