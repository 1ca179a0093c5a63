// The library's string functions beside memcpy of the same bytes, and a
// profile read. Each string figure is in bytes per second so that the ratio
// to memcpy holds on a noisy machine; the closing table prints the ratios
// beside their targets.
//
//   VEKChrTran, VEKAllTrim, VEKPadC  at least 1/2 of memcpy
//   VEKStrTran (one byte to two, one match in 100 bytes)  at least 1/4
//   VEKGetIni of one key from a 200-key file  under 50 microseconds
//
// Run with --benchmark_repetitions=5 on a busy machine: the table takes the
// best of the repetitions. On a shared host whose speed swings within
// milliseconds, every repetition of the default length averages the slow
// stretches in (the loops with more work per byte than memcpy lose most in
// them); many short ones, --benchmark_repetitions=200
// --benchmark_min_time=0.001, let the best catch a quiet stretch. Pin the
// run to one processor with taskset.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "vekapi.h"
#include "wincompat.h"

namespace {

BSTR Make(const std::string& bytes) {
  return SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size()));
}

// Words and spaces, a '.' and a tab every hundred bytes, a few blanks at
// both ends.
std::string SampleText(size_t length) {
  std::string text(length, 'x');
  for (size_t i = 0; i < length; ++i) text[i] = "lorem ipsum dolor sit amet "[i % 27];
  for (size_t i = 50; i < length; i += 100) text[i] = '.';
  for (size_t i = 97; i < length; i += 100) text[i] = '\t';
  for (size_t i = 0; i < 3 && i < length; ++i) text[i] = text[length - 1 - i] = ' ';
  return text;
}

void Memcpy(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::string text = SampleText(n);
  std::vector<char> out(n);
  for (auto _ : state) {
    std::memcpy(out.data(), text.data(), n);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

// The allocator's share of every result: a plain copy into a new string.
void AllocateAndCopy(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::string text = SampleText(n);
  for (auto _ : state) {
    BSTR s = Make(text);
    benchmark::DoNotOptimize(s);
    SysFreeString(s);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

template <typename Call>
void RunText(benchmark::State& state, Call call, size_t bytesPerCall) {
  for (auto _ : state) {
    BSTR result = call();
    benchmark::DoNotOptimize(result);
    SysFreeString(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerCall));
}

void StrTran(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  BSTR text = Make(SampleText(n)), pattern = Make("."), replacement = Make("::");
  RunText(state, [&] { return VEKStrTran(text, pattern, replacement); }, n);
  SysFreeString(text), SysFreeString(pattern), SysFreeString(replacement);
}

void ChrTran(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  BSTR text = Make(SampleText(n)), from = Make("."), to = Make(",");
  RunText(state, [&] { return VEKChrTran(text, from, to); }, n);
  SysFreeString(text), SysFreeString(from), SysFreeString(to);
}

void AllTrim(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  BSTR text = Make(SampleText(n));
  RunText(state, [&] { return VEKAllTrim(text); }, n);
  SysFreeString(text);
}

void TrimCtrl(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  BSTR text = Make(SampleText(n));
  RunText(state, [&] { return VEKTrimCtrl(text); }, n);
  SysFreeString(text);
}

// The pad length is 16-bit, so the long text is cut (to half its length)
// and the short one padded (to one and a half): the bytes counted are those
// of the result.
void PadC(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const int32_t length = static_cast<int32_t>(n > 32767 ? n / 2 : n + n / 2);
  BSTR text = Make(SampleText(n));
  RunText(state, [&] { return VEKPadC(text, length); }, static_cast<size_t>(length));
  SysFreeString(text);
}

// One section of 200 keys; the key read is the last, the longest search.
void GetIni(benchmark::State& state) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "vekapi-bench";
  std::filesystem::create_directories(dir);
  std::filesystem::path file = dir / "bench.ini";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "[Puzle]\n";
    for (int i = 1; i <= 200; ++i) out << "Clave " << i << "=Valor de la clave " << i << "\n";
  }
  BSTR section = Make("Puzle"), key = Make("Clave 200"), path = Make(file.string());
  for (auto _ : state) {
    BSTR value = VEKGetIni(section, key, path);
    if (SysStringByteLen(value) != 21) state.SkipWithError("wrong value");
    SysFreeString(value);
  }
  SysFreeString(section), SysFreeString(key), SysFreeString(path);
  std::filesystem::remove_all(dir);
}

BENCHMARK(Memcpy)->Arg(60000)->Arg(30000)->Arg(1000)->Arg(1500);
BENCHMARK(AllocateAndCopy)->Arg(60000)->Arg(1000);
BENCHMARK(StrTran)->Arg(60000)->Arg(1000);
BENCHMARK(ChrTran)->Arg(60000)->Arg(1000);
BENCHMARK(AllTrim)->Arg(60000)->Arg(1000);
BENCHMARK(PadC)->Arg(60000)->Arg(1000);
BENCHMARK(TrimCtrl)->Arg(60000)->Arg(1000);
BENCHMARK(GetIni)->Unit(benchmark::kMicrosecond);

// Prints as usual, then each string function's speed as a share of memcpy's
// on the same number of bytes, beside its target.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions the best run counts: noise on a shared machine only
    // ever slows a run down.
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      std::string name = run.benchmark_name();
      if (size_t cut = name.find("/repeats:"); cut != std::string::npos) name.resize(cut);
      auto bytes = run.counters.find("bytes_per_second");
      if (bytes != run.counters.end() && bytes->second.value > speed_[name]) {
        speed_[name] = bytes->second.value;
      }
      double micros = run.GetAdjustedRealTime();
      if (name == "GetIni" && (getIniMicros_ == 0 || micros < getIniMicros_)) getIniMicros_ = micros;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-22s %10s %10s\n", "function/bytes", "x memcpy", "target");
    struct Row {
      const char* name;
      int size, copied;
      double target;
    } rows[] = {{"StrTran", 60000, 60000, 0.25},   {"StrTran", 1000, 1000, 0.25},
                {"ChrTran", 60000, 60000, 0.5},    {"ChrTran", 1000, 1000, 0.5},
                {"AllTrim", 60000, 60000, 0.5},    {"AllTrim", 1000, 1000, 0.5},
                {"PadC", 60000, 30000, 0.5},       {"PadC", 1000, 1500, 0.5},
                {"TrimCtrl", 60000, 60000, 0.0},   {"TrimCtrl", 1000, 1000, 0.0},
                {"AllocateAndCopy", 60000, 60000, 0.0}, {"AllocateAndCopy", 1000, 1000, 0.0}};
    for (const Row& row : rows) {
      std::string name = std::string(row.name) + "/" + std::to_string(row.size);
      std::string reference = "Memcpy/" + std::to_string(row.copied);
      if (!speed_.count(name) || !speed_.count(reference)) continue;
      double ratio = speed_[name] / speed_[reference];
      char target[32] = "-";
      if (row.target > 0) {
        std::snprintf(target, sizeof target, ">= %.2f %s", row.target, ratio >= row.target ? "ok" : "MISSED");
      }
      std::printf("%-22s %10.2f %10s\n", name.c_str(), ratio, target);
    }
    if (getIniMicros_ > 0) {
      std::printf("%-22s %8.2f us %s\n", "GetIni (200 keys)", getIniMicros_,
                  getIniMicros_ < 50 ? "< 50 us ok" : "< 50 us MISSED");
    }
  }

 private:
  std::map<std::string, double> speed_;
  double getIniMicros_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
