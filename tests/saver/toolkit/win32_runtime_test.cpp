// The C runtime of Tezsaver.scr (toolkit/win32/win32_runtime.cpp), in a
// program linked as the saver is: no runtime DLL, the C++ library static. It
// checks the block moves against plain loops, the arithmetic the saver asks
// of it, exceptions through the C++ library, and prints the formats the
// messages use; the Wine test compares the output. The exit status counts
// the faults.
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

int faults = 0;

// A failed check is counted and printed but does not stop the run, so later faults still show; a
// and b carry the numbers of the case, such as length and shift.
void Check(bool ok, const char* what, long a = 0, long b = 0) {
  if (ok) return;
  ++faults;
  std::printf("FAIL %s (%ld, %ld)\n", what, a, b);
}

// Opaque to the optimiser, so that the calls reach the runtime's functions.
template <typename T>
T Opaque(T value) {
  // The operand counts as both read and written, so the compiler must assume a new value and
  // cannot work out the call from a known argument.
  asm volatile("" : "+m"(value));
  return value;
}

void BlockMoves() {
  unsigned char base[160];
  unsigned char expected[160];
  unsigned char actual[160];
  // 7 shares no factor with 256, so the 160 bytes are all different and a byte moved to a wrong
  // place shows. None of them is 0 or 0xA5, which the memset and memcpy checks below rely on.
  for (int i = 0; i < 160; ++i) base[i] = static_cast<unsigned char>(i * 7 + 3);
  // Every length up to 67 and every shift up to 9 either way, from several
  // alignments: the words and the odd bytes of both directions.
  for (int length = 0; length <= 67; ++length) {
    for (int shift = -9; shift <= 9; ++shift) {
      for (int from = 10; from < 14; ++from) {
        std::memcpy(expected, base, sizeof base);
        unsigned char copy[80];
        // The expected bytes go through a separate copy, so overlap cannot spoil them: with shift
        // 1, a forward loop in place would repeat the first byte.
        for (int i = 0; i < length; ++i) copy[i] = base[from + i];
        for (int i = 0; i < length; ++i) expected[from + shift + i] = copy[i];
        std::memcpy(actual, base, sizeof base);
        void* result = std::memmove(Opaque(actual + from + shift), Opaque(actual + from),
                                    Opaque(static_cast<std::size_t>(length)));
        Check(result == actual + from + shift, "memmove result", length, shift);
        // The whole buffer is compared, so a write outside the target shows too.
        Check(std::memcmp(expected, actual, sizeof actual) == 0, "memmove", length, shift);
      }
    }
  }
  for (int length = 0; length <= 40; ++length) {
    for (int at = 0; at < 4; ++at) {
      std::memcpy(actual, base, sizeof base);
      std::memset(Opaque(actual + at), Opaque(0xA5), Opaque(static_cast<std::size_t>(length)));
      // The fill ends at index 42 at the latest, so checking 60 bytes also finds writes past its
      // end.
      for (int i = 0; i < 60; ++i) {
        const bool inside = i >= at && i < at + length;
        Check(actual[i] == (inside ? 0xA5 : base[i]), "memset", length, i);
      }
      std::memset(actual, 0, sizeof actual);
      std::memcpy(Opaque(actual + at), Opaque(base + 3), Opaque(static_cast<std::size_t>(length)));
      for (int i = 0; i < 60; ++i) {
        const bool inside = i >= at && i < at + length;
        Check(actual[i] == (inside ? base[3 + i - at] : 0), "memcpy", length, i);
      }
    }
  }
  Check(std::memcmp(Opaque("abcd"), Opaque("abce"), 4) < 0, "memcmp less");
  Check(std::memcmp(Opaque("abd"), Opaque("abc"), 3) > 0, "memcmp greater");
  // Bytes compare as unsigned: 0xFF is 255 and above 1, where a signed char would make it -1 and
  // below.
  Check(std::memcmp(Opaque("\xff"), Opaque("\x01"), 1) > 0, "memcmp unsigned");
  Check(std::strcmp(Opaque("abc"), Opaque("abc")) == 0, "strcmp equal");
  Check(std::strcmp(Opaque("ab"), Opaque("abc")) < 0, "strcmp shorter");
  Check(std::strncmp(Opaque("abcx"), Opaque("abcy"), 3) == 0, "strncmp prefix");
  Check(std::strlen(Opaque("saver")) == 5, "strlen");
  Check(std::memchr(Opaque("saver"), 'v', 5) != nullptr, "memchr found");
  Check(std::memchr(Opaque("saver"), 'z', 5) == nullptr, "memchr missing");
}

void Memory() {
  auto* block = static_cast<unsigned char*>(std::calloc(1000, 1000));
  Check(block != nullptr, "calloc");
  long nonZero = 0;
  for (int i = 0; i < 1000000; ++i) nonZero += block[i] != 0;
  Check(nonZero == 0, "calloc zeroes", nonZero);
  for (int i = 0; i < 1000; ++i) block[i] = static_cast<unsigned char>(i);
  block = static_cast<unsigned char*>(std::realloc(block, 4000000));
  // After a failed realloc kept starts false, and the loop does not read the null block.
  bool kept = block != nullptr;
  for (int i = 0; kept && i < 1000; ++i) kept = block[i] == static_cast<unsigned char>(i);
  Check(kept, "realloc keeps");
  std::free(block);
  std::free(nullptr);
}

void Arithmetic() {
  // lround takes halves away from zero, nearbyint to the even neighbour in the default rounding
  // mode: 84.5 gives 85 and 84, but 105.5 gives 106 from both.
  const struct {
    double value;
    long rounded;
    double even;
  } cases[] = {{84.5, 85, 84}, {105.5, 106, 106}, {-2.5, -3, -2}, {2.4999, 2, 2},
               {-0.4, 0, -0.0}, {1e9 + 0.5, 1000000001, 1e9}, {0.0, 0, 0}};
  for (const auto& c : cases) {
    Check(std::lround(Opaque(c.value)) == c.rounded, "lround", static_cast<long>(c.value * 10));
    const double even = std::nearbyint(Opaque(c.value));
    // -0.4 must give -0.0, which == cannot tell from 0.0, so the sign bits are compared as well.
    Check(even == c.even && std::signbit(even) == std::signbit(c.even), "nearbyint",
          static_cast<long>(c.value * 10));
  }
  Check(std::fmod(Opaque(85.0), 2.0) == 1.0, "fmod odd");
  // The remainder takes the sign of the dividend: -7.5 is -3 * 2 - 1.5.
  Check(std::fmod(Opaque(-7.5), 2.0) == -1.5, "fmod negative");
  Check(std::fmod(Opaque(1e300), 3.0) == std::fmod(1e300, 3.0), "fmod large");
  Check(std::isnan(std::fmod(Opaque(1.0), 0.0)), "fmod by zero");
  double parsed = 0;
  const char text[] = "7.25e1";
  Check(std::from_chars(text, text + 6, parsed).ec == std::errc() && parsed == 72.5, "from_chars");
  Check(std::to_string(Opaque(-32768)) == "-32768", "to_string");
}

struct Failure {
  int status;
};

[[noreturn]] void Throw(int status) { throw Failure{status}; }

void Exceptions() {
  // Each case below sets its own number, so a handler that did not run leaves the one before and
  // the check fails.
  int caught = 0;
  std::function<void()> deep = [] { Throw(7); };
  try {
    deep();
  } catch (const Failure& failure) {
    caught = failure.status;
  }
  Check(caught == 7, "throw through std::function", caught);
  try {
    std::map<int, std::string> texts;
    texts[1] = "uno";
    (void)texts.at(2);
  } catch (const std::out_of_range&) {
    caught = 8;
  }
  Check(caught == 8, "std::out_of_range from the C++ library", caught);
  try {
    throw std::logic_error("faltou");
  } catch (const std::exception& fault) {
    Check(std::string(fault.what()) == "faltou", "what()");
    caught = 9;
  }
  Check(caught == 9, "catch by base", caught);
}

void Chance() {
  std::random_device device;
  const unsigned first = device();
  bool differs = false;
  // Equal draws can happen by chance, so up to eight more are taken and one that differs is
  // enough.
  for (int i = 0; i < 8 && !differs; ++i) differs = device() != first;
  Check(differs, "random_device differs");
  const auto t0 = std::chrono::steady_clock::now().time_since_epoch().count();
  Check(t0 > 0, "clock");
}

int exitOrder[1];
int exitCount = 0;

}  // namespace

int main() {
  BlockMoves();
  Memory();
  Arithmetic();
  Exceptions();
  Chance();
  // The formats of the program's messages, compared by the Wine test.
  std::printf("tezsaver: %s\n", "No se puede cargar la biblioteca VEKAPI.DLL");
  // The values strain the conversions: 4000000000 is negative if read as signed, the two long ones
  // need 64 bits, %05d counts the sign in its width (-0042), and %.3s stops at "abc".
  std::printf("[%d|%5d|%05d|%i|%u|%x|%X|%lld|%llu|%c|%.3s|%8s|%%]\n", -42, 42, -42, 7,
              4000000000u, 0xbeefu, 0xbeefu, -1234567890123ll, 18446744073709551615ull, 'z',
              "abcdef", "ab");
  std::fprintf(stderr, "stderr %d\n", 2);
  std::puts("puts");
  // Run in the reverse order of their registration.
  std::atexit([] { std::printf("atexit after %d\n", exitOrder[0]); });
  // Registered last, so it runs first and stores 2 in exitOrder[0]; the other handler then prints
  // "atexit after 2". In the wrong order it would print 0.
  std::atexit([] { exitOrder[exitCount++] = 2; });
  std::printf("faults %d\n", faults);
  return faults;
}
