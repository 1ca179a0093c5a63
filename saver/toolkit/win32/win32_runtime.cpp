// The C runtime of Tezsaver.scr, over KERNEL32 alone. The program links no
// C or C++ runtime DLL: the C++ library and the compiler's support are linked
// statically, and what they and our code ask of a C library (memory, block
// moves, the standard streams of a message, the end of the process) is here.
// The entry point is here too: it runs main, then the functions given to
// atexit.
//
// No C library header is included, so that the declarations of the system's
// own runtime (dllimport, inline wrappers) cannot clash with these.
#include <windows.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>

extern "C" {

// Gthreads (used by the unwinder and the C++ library) ask whether the program
// runs threads; it runs one.
int _CRT_MT = 0;

// Memory ---------------------------------------------------------------------

void* malloc(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size != 0 ? size : 1); }

void free(void* block) {
  if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

void* calloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  const size_t total = count * size;
  return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, total != 0 ? total : 1);
}

void* realloc(void* block, size_t size) {
  if (block == nullptr) return malloc(size);
  if (size == 0) {
    free(block);
    return nullptr;
  }
  return HeapReAlloc(GetProcessHeap(), 0, block, size);
}

// Block moves: string instructions, so that the compiler cannot turn them
// back into calls to themselves, and the rows of the saver's block copies
// move four bytes a step.
void* memcpy(void* destination, const void* source, size_t count) {
  void* to = destination;
  const void* from = source;
  size_t words = count / 4;
  size_t bytes = count % 4;
  __asm__ volatile("rep movsl\n\tmovl %3, %%ecx\n\trep movsb"
                   : "+D"(to), "+S"(from), "+c"(words)
                   : "r"(bytes)
                   : "memory");
  return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
  auto* to = static_cast<unsigned char*>(destination);
  const auto* from = static_cast<const unsigned char*>(source);
  if (to <= from || to >= from + count) return memcpy(destination, source, count);
  // Overlapping, towards higher addresses: from the end, backwards; the odd
  // bytes at the end first, then the words below them.
  const void* lastFrom = from + count - 1;
  void* lastTo = to + count - 1;
  size_t bytes = count % 4;
  size_t words = count / 4;
  __asm__ volatile(
      "std\n\t"
      "rep movsb\n\t"
      "subl $3, %%esi\n\t"
      "subl $3, %%edi\n\t"
      "movl %3, %%ecx\n\t"
      "rep movsl\n\t"
      "cld"
      : "+D"(lastTo), "+S"(lastFrom), "+c"(bytes)
      : "r"(words)
      : "memory");
  return destination;
}

void* memset(void* destination, int value, size_t count) {
  void* to = destination;
  const std::uint32_t byte = static_cast<unsigned char>(value);
  size_t words = count / 4;
  size_t bytes = count % 4;
  __asm__ volatile("rep stosl\n\tmovl %2, %%ecx\n\trep stosb"
                   : "+D"(to), "+c"(words)
                   : "r"(bytes), "a"(byte * 0x01010101u)
                   : "memory");
  return destination;
}

int memcmp(const void* left, const void* right, size_t count) {
  const auto* a = static_cast<const unsigned char*>(left);
  const auto* b = static_cast<const unsigned char*>(right);
  for (; count != 0; --count, ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
  }
  return 0;
}

size_t strlen(const char* text) {
  const char* end = text;
  while (*end != '\0') ++end;
  return static_cast<size_t>(end - text);
}

int strcmp(const char* left, const char* right) {
  const auto* a = reinterpret_cast<const unsigned char*>(left);
  const auto* b = reinterpret_cast<const unsigned char*>(right);
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a < *b ? -1 : *a > *b ? 1 : 0;
}

int strncmp(const char* left, const char* right, size_t count) {
  const auto* a = reinterpret_cast<const unsigned char*>(left);
  const auto* b = reinterpret_cast<const unsigned char*>(right);
  for (; count != 0; --count, ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (*a == 0) break;
  }
  return 0;
}

void* memchr(const void* block, int value, size_t count) {
  const auto* p = static_cast<const unsigned char*>(block);
  for (; count != 0; --count, ++p) {
    if (*p == static_cast<unsigned char>(value)) return const_cast<unsigned char*>(p);
  }
  return nullptr;
}

// Arithmetic ---------------------------------------------------------------------

// Nearest integer, halves away from zero.
long lround(double value) {
  const double whole = __builtin_trunc(value);
  double rounded = whole;
  if (value - whole >= 0.5) rounded = whole + 1.0;
  if (value - whole <= -0.5) rounded = whole - 1.0;
  return static_cast<long>(rounded);
}

// Nearest integer, halves to even: adding and taking away 2^52 leaves no
// fraction bits, and the addition rounds as the arithmetic does (SSE2, to
// nearest even). The sign stays, as for -0.3.
double nearbyint(double value) {
  if (!(__builtin_fabs(value) < 0x1p52)) return value;
  const double big = value >= 0 ? 0x1p52 : -0x1p52;
  volatile double sum = value + big;
  return __builtin_copysign(sum - big, value);
}

// The remainder of x / y with the sign of x, exact: y is subtracted in
// halving powers of two, as long division does.
double fmod(double x, double y) {
  if (y == 0 || x != x || y != y || __builtin_isinf(x)) return __builtin_nan("");
  const double ay = __builtin_fabs(y);
  double r = __builtin_fabs(x);
  if (r < ay || __builtin_isinf(y)) return x;
  double step = ay;
  while (step <= r / 2) step *= 2;
  for (; step >= ay; step /= 2) {
    if (r >= step) r -= step;
  }
  return x < 0 ? -r : r;
}

// The environment ----------------------------------------------------------------

// A variable's value, in a buffer that the next call may overwrite, as the C
// library allows; null when the variable is not set.
char* getenv(const char* name) {
  static char value[32768];  // the longest value Windows keeps
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length == 0 || length >= sizeof value ? nullptr : value;
}

// The end of the process -------------------------------------------------------

namespace {

// Static destructors and the unwinder's clean-up; a handful at most.
constexpr int kExitFunctions = 64;
void (*exitFunctions[kExitFunctions])();
int exitFunctionCount = 0;

}  // namespace

int atexit(void (*function)()) {
  if (exitFunctionCount == kExitFunctions) return -1;
  exitFunctions[exitFunctionCount++] = function;
  return 0;
}

[[noreturn]] void exit(int status) {
  while (exitFunctionCount > 0) exitFunctions[--exitFunctionCount]();
  ExitProcess(static_cast<UINT>(status));
}

[[noreturn]] void _exit(int status) { ExitProcess(static_cast<UINT>(status)); }

// A fault that nothing handled (std::terminate): the status of a fault of the
// program, at once, with nothing more run.
[[noreturn]] void abort() {
  TerminateProcess(GetCurrentProcess(), 3);
  ExitProcess(3);
}

// Threads: one, so nothing is kept per thread that would need clearing when
// one ends.
int __mingwthr_key_dtor(DWORD, void (*)(void*)) { return 0; }

// Time and chance ------------------------------------------------------------------

struct timeval {
  long tv_sec;
  long tv_usec;
};

// The clocks of the C++ library: the system time since 1970.
int gettimeofday(timeval* now, void*) {
  FILETIME time;
  GetSystemTimeAsFileTime(&time);
  ULARGE_INTEGER ticks;  // 100 ns since 1601
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = time.dwHighDateTime;
  const unsigned long long micro = (ticks.QuadPart - 116444736000000000ull) / 10;
  now->tv_sec = static_cast<long>(micro / 1000000);
  now->tv_usec = static_cast<long>(micro % 1000000);
  return 0;
}

// The C++ library's random_device asks the runtime for rand_s. It seeds the
// saver's sequence beside the clock, and nothing here needs more than a
// number that differs from run to run: the performance counter, the process
// and the address space, mixed (splitmix64). Not for secrets.
namespace {

unsigned long long Mix(unsigned long long x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

unsigned long long randomState = 0;

}  // namespace

int RuntimeRandS(unsigned* value) {
  if (randomState == 0) {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    static int here;
    randomState = Mix(static_cast<unsigned long long>(counter.QuadPart) ^
                      (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                      reinterpret_cast<std::uintptr_t>(&here));
  }
  randomState = Mix(randomState);
  *value = static_cast<unsigned>(randomState >> 32);
  return 0;
}
extern int (*const runtimeRandSImport)(unsigned*) __asm__("__imp__rand_s");
__attribute__((used)) int (*const runtimeRandSImport)(unsigned*) = RuntimeRandS;

// random_device can also read a device file, which Windows has not: such a
// read fails.
namespace {
int runtimeErrno = 0;
}
int* RuntimeErrno() { return &runtimeErrno; }
extern int* (*const runtimeErrnoImport)() __asm__("__imp___errno");
__attribute__((used)) int* (*const runtimeErrnoImport)() = RuntimeErrno;
int read(int, void*, unsigned) {
  runtimeErrno = 9;  // EBADF
  return -1;
}
int close(int) { return 0; }

// The standard streams -----------------------------------------------------------

// What the C library's FILE pointers stand for here: only which stream.
struct RuntimeStream {
  DWORD handle;
};

namespace {

RuntimeStream streams[3] = {{STD_INPUT_HANDLE}, {STD_OUTPUT_HANDLE}, {STD_ERROR_HANDLE}};

RuntimeStream* StreamAt(unsigned index) { return &streams[index < 3 ? index : 2]; }

// A GUI program may have no console: then the text goes nowhere.
void Write(RuntimeStream* stream, const char* text, size_t length) {
  HANDLE handle = GetStdHandle(stream->handle);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || length == 0) return;
  DWORD written = 0;
  WriteFile(handle, text, static_cast<DWORD>(length), &written, nullptr);
}

// A line is written whole, so that messages of two processes never mix.
class LineBuffer {
 public:
  explicit LineBuffer(RuntimeStream* stream) : stream_(stream) {}
  ~LineBuffer() { Flush(); }
  void Put(char c) {
    if (length_ == sizeof text_) Flush();
    text_[length_++] = c;
    ++count_;
  }
  void Put(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) Put(text[i]);
  }
  void Flush() {
    Write(stream_, text_, length_);
    length_ = 0;
  }
  int Count() const { return count_; }

 private:
  RuntimeStream* stream_;
  char text_[512];
  size_t length_ = 0;
  int count_ = 0;
};

void PutNumber(LineBuffer& out, unsigned long long value, unsigned base, bool upper,
               bool negative, int width, bool zeroPad) {
  char digits[24];
  int n = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  do {
    digits[n++] = set[value % base];
    value /= base;
  } while (value != 0);
  int length = n + (negative ? 1 : 0);
  if (negative && zeroPad) out.Put('-');
  for (; length < width; ++length) out.Put(zeroPad ? '0' : ' ');
  if (negative && !zeroPad) out.Put('-');
  while (n > 0) out.Put(digits[--n]);
}

}  // namespace

RuntimeStream* RuntimeStreamAt(unsigned index) { return StreamAt(index); }

// The import slot through which the headers' stdin, stdout and stderr reach
// the streams (they call a dllimport function of the system's runtime).
extern RuntimeStream* (*const runtimeStreamImport)(unsigned) __asm__("__imp____acrt_iob_func");
__attribute__((used)) RuntimeStream* (*const runtimeStreamImport)(unsigned) = RuntimeStreamAt;

int fflush(RuntimeStream*) { return 0; }

int fputs(const char* text, RuntimeStream* stream) {
  Write(stream, text, strlen(text));
  return 0;
}

int puts(const char* text) {
  LineBuffer out(StreamAt(1));
  out.Put(text, strlen(text));
  out.Put('\n');
  return out.Count();
}

size_t fwrite(const void* data, size_t size, size_t count, RuntimeStream* stream) {
  Write(stream, static_cast<const char*>(data), size * count);
  return count;
}

// The conversions our messages use: %s %c %d %i %u %x %X %p %%, with a width,
// a zero fill, a precision for %s, and the l and ll sizes.
int __mingw_vfprintf(RuntimeStream* stream, const char* format, va_list args) {
  LineBuffer out(stream);
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      out.Put(*p);
      continue;
    }
    const char* start = p++;
    bool zeroPad = false;
    if (*p == '0') {
      zeroPad = true;
      ++p;
    }
    int width = 0;
    if (*p == '*') {
      width = va_arg(args, int);
      ++p;
    }
    while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    int precision = -1;
    if (*p == '.') {
      ++p;
      precision = 0;
      if (*p == '*') {
        precision = va_arg(args, int);
        ++p;
      }
      while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
    }
    int longs = 0;
    while (*p == 'l') {
      ++longs;
      ++p;
    }
    switch (*p) {
      case 's': {
        const char* text = va_arg(args, const char*);
        if (text == nullptr) text = "(null)";
        size_t length = strlen(text);
        if (precision >= 0 && static_cast<size_t>(precision) < length) length = precision;
        for (size_t n = length; n < static_cast<size_t>(width); ++n) out.Put(' ');
        out.Put(text, length);
        break;
      }
      case 'c':
        out.Put(static_cast<char>(va_arg(args, int)));
        break;
      case 'd':
      case 'i': {
        long long value = longs >= 2 ? va_arg(args, long long) : va_arg(args, long);
        const bool negative = value < 0;
        const unsigned long long magnitude =
            negative ? 0ull - static_cast<unsigned long long>(value) : value;
        PutNumber(out, magnitude, 10, false, negative, width, zeroPad);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        unsigned long long value =
            longs >= 2 ? va_arg(args, unsigned long long) : va_arg(args, unsigned long);
        PutNumber(out, value, *p == 'u' ? 10 : 16, *p == 'X', false, width, zeroPad);
        break;
      }
      case 'p':
        out.Put("0x", 2);
        PutNumber(out, reinterpret_cast<std::uintptr_t>(va_arg(args, void*)), 16, false, false,
                  8, true);
        break;
      case '%':
        out.Put('%');
        break;
      default:
        // Not ours: shown as written.
        out.Put(start, static_cast<size_t>(p - start) + (*p != '\0' ? 1 : 0));
        if (*p == '\0') --p;
        break;
    }
  }
  return out.Count();
}

// The entry point -----------------------------------------------------------------

int main(int argc, char** argv);

// The compiler starts main with a call of __main (libgcc), which runs the
// static constructors: crtend.o's among them registers the unwind tables that
// crtbegin.o and crtend.o enclose.
[[noreturn]] void ProgramStart() {
  static char path[MAX_PATH + 1];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  // The program reads its command line from the system, as it was given.
  char* argv[] = {path, nullptr};
  exit(main(1, argv));
}

}  // extern "C"

// What std::terminate does when nothing else was set: the C++ library's own
// handler would print the exception with a demangler and the C streams; here
// the fault ends the program as abort does.
namespace __gnu_cxx {
void __verbose_terminate_handler() { abort(); }
}  // namespace __gnu_cxx
