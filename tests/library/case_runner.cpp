/*
 * Reads the table line by line and turns each case into a pass or a failure with a message.
 * RunText enters the scratch folder and hands the lines that hold cases to RunLine, which reads
 * them through a LineParser. A directive then works on files in that folder; any other name is
 * looked up in kSignatures, and its arguments are checked against the shape before the address is
 * cast and called. Cases share the folder's files and run in table order, so a `write` must come
 * before the lines that need its file. The current directory belongs to the whole process, so
 * other threads see the change during a run.
 */
#include "case_runner.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "byte_strings.h"
#include "export_types.h"
#include "vekapi.h"

namespace vekcases {
namespace {

// How each export is called: its arguments and its kind of result.
enum class Shape { kText1, kText2, kText3, kWrite3, kWrite4, kFlag, kCount, kPad };

// The shape picks the function pointer type for the call, so a row with the wrong shape would call
// the export with the wrong arguments.
struct Signature {
  const char* name;
  Shape shape;
};

// A new export needs a row here. A new shape also needs an entry in kArity and a case in RunLine's
// switch.
constexpr Signature kSignatures[] = {
    {"VEKGetWinIni", Shape::kText2},  {"VEKSetWinIni", Shape::kWrite3},
    {"VEKGetIni", Shape::kText3},     {"VEKSetIni", Shape::kWrite4},
    {"VEKEsLetraNIF", Shape::kFlag},  {"VEKLetraNIF", Shape::kText1},
    {"VEKCalculaNIF", Shape::kText1}, {"VEKEsNIF", Shape::kFlag},
    {"VEKCountNulls", Shape::kCount}, {"VEKTrimCtrl", Shape::kText1},
    {"VEKAllTrim", Shape::kText1},    {"VEKChrTran", Shape::kText3},
    {"VEKStrTran", Shape::kText3},    {"VEKPadR", Shape::kPad},
    {"VEKPadC", Shape::kPad},         {"VEKPadL", Shape::kPad},
};

using namespace vektypes;

// `bytes` has meaning for kBytes and `number` for kNumber; the other two kinds carry no data.
struct Value {
  enum class Kind { kBytes, kNull, kNumber, kNonzero } kind = Kind::kBytes;
  std::string bytes;
  long long number = 0;
};

// Makes bytes printable for a message, cut after 60 input bytes; escapes can make the output
// longer than that.
std::string Show(const std::string& bytes) {
  std::string out = "\"";
  size_t shown = bytes.size() > 60 ? 60 : bytes.size();
  for (size_t i = 0; i < shown; ++i) {
    // Unsigned, so that byte 0xFF prints as \xFF; a negative char would be widened to int and
    // print eight digits.
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b >= 32 && b < 127) {
      out += static_cast<char>(b);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  out += '"';
  if (shown < bytes.size()) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

// Show hides what lies past byte 60, so long texts also get their lengths and the zero-based place
// where they part. If one text is the start of the other, that place is the shorter length.
std::string Mismatch(const std::string& want, const std::string& got) {
  std::string message = "expected " + Show(want) + ", got " + Show(got);
  size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  if (want.size() > 60 || got.size() > 60) {
    message += "; lengths " + std::to_string(want.size()) + " and " + std::to_string(got.size()) +
               ", first difference at byte " + std::to_string(at);
  }
  return message;
}

// Reads the values of one line, left to right.
class LineParser {
 public:
  LineParser(const std::string& line, const std::string& scratchDir)
      : line_(line), scratchDir_(scratchDir) {}

  // Empty until a read fails; reaching the end or finding no arrow is not a failure.
  const std::string& Error() const { return error_; }

  void SkipSpace() {
    while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
  }
  bool AtEnd() {
    SkipSpace();
    return pos_ >= line_.size();
  }
  // Moves on only when the arrow is there, so after false the next value can be read from the same
  // place. At the end of the line the comparison is with an empty rest and gives false.
  bool TakeArrow() {
    SkipSpace();
    if (line_.compare(pos_, 2, "=>") != 0) return false;
    pos_ += 2;
    return true;
  }
  // Gives an empty string, without an error, when the next character cannot belong to a word.
  std::string Word() {
    SkipSpace();
    size_t start = pos_;
    while (pos_ < line_.size() && (std::isalnum(static_cast<unsigned char>(line_[pos_])) ||
                                   line_[pos_] == '_' || line_[pos_] == '-')) {
      ++pos_;
    }
    return line_.substr(start, pos_ - start);
  }

  // The first character decides the kind: a digit or '-' starts a number, a letter starts a word,
  // and anything else must be a quoted piece. Only quoted pieces can be joined, so in `5 + "a"`
  // the '+' is left over and fails as the start of the next value.
  bool ReadValue(Value& value) {
    SkipSpace();
    if (pos_ >= line_.size()) return Fail("a value is missing");
    char c = line_[pos_];
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
      value.kind = Value::Kind::kNumber;
      return ReadNumber(value.number);
    }
    if (std::isalpha(static_cast<unsigned char>(c))) {
      std::string word = Word();
      if (word == "null") {
        value.kind = Value::Kind::kNull;
      } else if (word == "nonzero") {
        value.kind = Value::Kind::kNonzero;
      } else {
        return Fail("unknown word '" + word + "'");
      }
      return true;
    }
    value.kind = Value::Kind::kBytes;
    value.bytes.clear();
    // A repeat count belongs to its own piece: `"a" + "b"*2` gives abb. A '+' with nothing after
    // it fails in ReadPiece.
    for (;;) {
      if (!ReadPiece(value.bytes)) return false;
      SkipSpace();
      if (pos_ >= line_.size() || line_[pos_] != '+') return true;
      ++pos_;
      SkipSpace();
    }
  }

  // For places where null and numbers make no sense, such as file names. On failure `bytes` keeps
  // its old content.
  bool ReadBytes(std::string& bytes) {
    Value value;
    if (!ReadValue(value)) return false;
    if (value.kind != Value::Kind::kBytes) return Fail("a quoted text is needed here");
    bytes = value.bytes;
    return true;
  }

 private:
  // Keeps the first error, which is the most exact one: when ReadNumber has already failed, the
  // repeat-count message of ReadPiece does not replace it. Returns false so that callers can
  // return the call itself.
  bool Fail(const std::string& why) {
    if (error_.empty()) error_ = why + " (at column " + std::to_string(pos_ + 1) + ")";
    return false;
  }

  bool ReadNumber(long long& number) {
    size_t start = pos_;
    if (line_[pos_] == '-') ++pos_;
    while (pos_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[pos_]))) ++pos_;
    // Refuses both no digits at all and a '-' standing alone, neither of which std::stoll could
    // convert.
    if (pos_ == start || (pos_ == start + 1 && line_[start] == '-')) return Fail("a number is expected");
    number = std::stoll(line_.substr(start, pos_ - start));
    return true;
  }

  // Adds to `out` only once the whole piece has been read. The '*' must follow the closing quote
  // directly, since no space is skipped before it.
  bool ReadPiece(std::string& out) {
    bool path = false;
    if (pos_ < line_.size() && line_[pos_] == '@') {
      path = true;
      ++pos_;
    }
    if (pos_ >= line_.size() || line_[pos_] != '"') return Fail("a quoted text is expected");
    ++pos_;
    std::string piece;
    for (;;) {
      if (pos_ >= line_.size()) return Fail("the quoted text is not closed");
      char c = line_[pos_++];
      // This quote is a real end: an escaped one is taken together with its backslash further
      // down.
      if (c == '"') break;
      if (c != '\\') {
        piece += c;
        continue;
      }
      if (pos_ >= line_.size()) return Fail("an escape is cut short");
      char e = line_[pos_++];
      switch (e) {
        case '\\': piece += '\\'; break;
        case '"': piece += '"'; break;
        case 'n': piece += '\n'; break;
        case 'r': piece += '\r'; break;
        case 't': piece += '\t'; break;
        // Takes exactly two digits, unlike a C++ literal: \x412 is the byte 0x41 followed by the
        // character 2. The digits are checked first because std::stoi throws on text it cannot
        // convert.
        case 'x': {
          if (pos_ + 2 > line_.size() || !std::isxdigit(static_cast<unsigned char>(line_[pos_])) ||
              !std::isxdigit(static_cast<unsigned char>(line_[pos_ + 1]))) {
            return Fail("\\x needs two hex digits");
          }
          piece += static_cast<char>(std::stoi(line_.substr(pos_, 2), nullptr, 16));
          pos_ += 2;
          break;
        }
        default: return Fail(std::string("unknown escape \\") + e);
      }
    }
    // The folder is put in front before any repeat, so `@"a"*2` repeats the full path.
    if (path) piece = scratchDir_ + "/" + piece;
    if (pos_ < line_.size() && line_[pos_] == '*') {
      ++pos_;
      long long times = 0;
      // A count of 0 is accepted and gives an empty piece; ReadNumber lets a minus sign through,
      // so negative counts are refused here.
      if (pos_ >= line_.size() || !ReadNumber(times) || times < 0) return Fail("a repeat count is expected");
      std::string repeated;
      repeated.reserve(piece.size() * static_cast<size_t>(times));
      for (long long i = 0; i < times; ++i) repeated += piece;
      piece = std::move(repeated);
    }
    out += piece;
    return true;
  }

  // References, not copies: the line and the folder name must outlive the parser.
  const std::string& line_;
  const std::string& scratchDir_;
  size_t pos_ = 0;
  std::string error_;
};

// Byte strings made for one call and freed after it.
class Arguments {
 public:
  // Null gives a null handle, while an empty text still gets a string of its own, so a case can
  // test the two separately.
  BSTR Make(const Value& value) {
    if (value.kind == Value::Kind::kNull) return nullptr;
    strings_.emplace_back(value.bytes);
    return strings_.back().get();
  }

 private:
  std::vector<tez_test::ByteString> strings_;
};

// Binary mode keeps "\r\n" as it stands on Windows. An empty file gives true and no bytes; false
// means that the file could not be opened, and `bytes` is then left alone.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  bytes = all.str();
  return true;
}

}  // namespace

const std::vector<std::string>& CallableExports() {
  // Built on the first call and kept until exit, so the returned reference stays valid.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const Signature& s : kSignatures) list.emplace_back(s.name);
    return list;
  }();
  return names;
}

int Report::Passed() const {
  int n = 0;
  for (const CaseResult& c : cases) n += c.passed ? 1 : 0;
  return n;
}

int Report::Failed() const { return static_cast<int>(cases.size()) - Passed(); }

CaseRunner::CaseRunner(std::function<void*(const char*)> resolve, std::string scratchDir)
    : resolve_(std::move(resolve)), scratchDir_(std::move(scratchDir)) {}

Report CaseRunner::RunFile(const std::string& path) const {
  std::string text;
  if (!ReadWholeFile(path, text)) {
    Report report;
    report.cases.push_back({0, path, false, "the table cannot be read"});
    return report;
  }
  return RunText(text);
}

Report CaseRunner::RunText(const std::string& text) const {
  Report report;
  std::error_code error;
  const std::filesystem::path saved = std::filesystem::current_path(error);
  // The error_code form reports a missing folder instead of throwing. Without this check the cases
  // would use relative names in the caller's directory.
  std::filesystem::current_path(scratchDir_, error);
  if (error) {
    report.cases.push_back({0, scratchDir_, false, "cannot enter the scratch folder"});
    return report;
  }
  std::istringstream lines(text);
  std::string source;
  int line = 0;
  while (std::getline(lines, source)) {
    // Counts blank and comment lines too, so the number matches the table as an editor shows it.
    ++line;
    // A table with Windows line ends leaves a '\r' that the parser would take for the start of a
    // value.
    if (!source.empty() && source.back() == '\r') source.pop_back();
    size_t first = source.find_first_not_of(" \t");
    if (first == std::string::npos || source[first] == '#') continue;
    report.cases.push_back(RunLine(line, source));
  }
  std::filesystem::current_path(saved, error);
  return report;
}

CaseResult CaseRunner::RunLine(int line, const std::string& source) const {
  // Starts as failed, so a branch that returns with only a message set counts as a failure.
  CaseResult result{line, source, false, ""};
  LineParser parser(source, scratchDir_);
  std::string name = parser.Word();
  // The parser has no error of its own when a line is complete but has text left over, as in
  // `absent "a.ini" "x"`; the fallback covers that.
  auto malformed = [&]() {
    result.message = "cannot read the line: " +
                     (parser.Error().empty() ? std::string("unexpected text") : parser.Error());
    return result;
  };

  if (name == "lists") {
    std::string folder, entry;
    if (!parser.ReadBytes(folder)) return malformed();
    std::vector<std::string> want;
    while (!parser.AtEnd()) {
      if (!parser.ReadBytes(entry)) return malformed();
      want.push_back(entry);
    }
    std::vector<std::string> found;
    std::error_code error;
    // A missing folder sets `error` and yields no entries. The check of `error` below keeps `lists
    // "never-made"` from passing as an empty folder.
    for (const auto& item : std::filesystem::directory_iterator(scratchDir_ + "/" + folder, error)) {
      found.push_back(item.path().filename().string());
    }
    // Directory order is unspecified, so both sides are sorted. Repeats are kept: a name listed
    // twice does not match one file.
    std::sort(want.begin(), want.end());
    std::sort(found.begin(), found.end());
    result.passed = !error && found == want;
    if (!result.passed) {
      result.message = "the folder holds:";
      for (const std::string& item : found) {
        result.message += ' ';
        result.message += Show(item);
      }
    }
    return result;
  }

  if (name == "write" || name == "holds" || name == "absent") {
    std::string file, bytes;
    if (!parser.ReadBytes(file)) return malformed();
    if (name != "absent" && !parser.ReadBytes(bytes)) return malformed();
    if (!parser.AtEnd()) return malformed();
    std::string path = scratchDir_ + "/" + file;
    std::string found;
    bool exists = ReadWholeFile(path, found);
    if (name == "write") {
      std::error_code ignored;
      // The error can be ignored because opening the file fails without its folder, and the flush
      // below then reports it.
      std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << bytes;
      // Flushing here brings a failed write into the result; left to the destructor, it would go
      // unnoticed.
      result.passed = static_cast<bool>(out.flush());
      if (!result.passed) result.message = "cannot write " + path;
    } else if (name == "holds") {
      // `found` is also empty for a missing file, so without `exists` the line `holds "a.ini" ""`
      // would pass.
      result.passed = exists && found == bytes;
      if (!exists) result.message = path + " does not exist";
      else if (!result.passed) result.message = "the file: " + Mismatch(bytes, found);
    } else {
      result.passed = !exists;
      if (exists) result.message = path + " exists";
    }
    return result;
  }

  const Signature* signature = nullptr;
  for (const Signature& s : kSignatures) {
    if (name == s.name) signature = &s;
  }
  if (signature == nullptr) {
    result.message = "no such function or directive: '" + name + "'";
    return result;
  }
  void* address = resolve_(signature->name);
  if (address == nullptr) {
    result.message = std::string("the library does not export ") + signature->name;
    return result;
  }

  std::vector<Value> args;
  // In `VEKPadR "abc" 5 => "abc  "` two values are read, then the arrow is taken and the loop
  // ends. Without an arrow the loop runs to the end of the line, and reading the expected value
  // fails.
  while (!parser.AtEnd() && !parser.TakeArrow()) {
    Value value;
    if (!parser.ReadValue(value)) return malformed();
    args.push_back(std::move(value));
  }
  Value want;
  if (!parser.ReadValue(want) || !parser.AtEnd()) return malformed();

  // Indexed by Shape, so it must keep the order of that enum: kPad is 7 and finds 2. The switch
  // below indexes `args` without a check and relies on this test.
  static constexpr int kArity[] = {1, 2, 3, 3, 4, 1, 1, 2};
  size_t arity = static_cast<size_t>(kArity[static_cast<int>(signature->shape)]);
  if (args.size() != arity) {
    result.message = name + " takes " + std::to_string(arity) + " arguments";
    return result;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    // Only the second argument of a pad call is a number, and there it must be one. Null counts as
    // a text; nonzero describes a result and is refused.
    bool isLength = signature->shape == Shape::kPad && i == 1;
    bool isNumber = args[i].kind == Value::Kind::kNumber;
    if (isLength != isNumber || args[i].kind == Value::Kind::kNonzero) {
      result.message = "argument " + std::to_string(i + 1) + " is of the wrong kind";
      return result;
    }
  }

  // Lives until RunLine returns, so the handles outlast the call and the comparison.
  Arguments strings;
  auto arg = [&](size_t i) { return strings.Make(args[i]); };
  auto compareText = [&](BSTR got) {
    if (want.kind != Value::Kind::kBytes) {
      result.message = "the expected result must be a text";
    } else if (got == nullptr) {
      result.message = "null result";
    } else {
      // Compared as whole byte strings, so NUL bytes and length count.
      std::string bytes = tez_test::TakeBytes(got);
      result.passed = bytes == want.bytes;
      if (!result.passed) result.message = Mismatch(want.bytes, bytes);
    }
  };
  // Results arrive widened with their own sign: an int16_t of -1 stays -1, while a uint16_t with
  // the same bits becomes 65535.
  auto compareNumber = [&](long long got) {
    if (want.kind == Value::Kind::kNonzero) {
      result.passed = got != 0 && got != -1;
    } else if (want.kind == Value::Kind::kNumber) {
      result.passed = got == want.number;
    } else {
      result.message = "the expected result must be a number or nonzero";
      return;
    }
    if (!result.passed) result.message = "got " + std::to_string(got);
  };

  switch (signature->shape) {
    case Shape::kText1: compareText(reinterpret_cast<Text1Fn>(address)(arg(0))); break;
    case Shape::kText2: {
      // Separate variables fix the order in which the strings are made; C++ leaves the order of
      // call arguments open.
      BSTR a = arg(0), b = arg(1);
      compareText(reinterpret_cast<Text2Fn>(address)(a, b));
      break;
    }
    case Shape::kText3: {
      BSTR a = arg(0), b = arg(1), c = arg(2);
      compareText(reinterpret_cast<Text3Fn>(address)(a, b, c));
      break;
    }
    case Shape::kWrite3: {
      BSTR a = arg(0), b = arg(1), c = arg(2);
      compareNumber(reinterpret_cast<Write3Fn>(address)(a, b, c));
      break;
    }
    case Shape::kWrite4: {
      BSTR a = arg(0), b = arg(1), c = arg(2), d = arg(3);
      compareNumber(reinterpret_cast<Write4Fn>(address)(a, b, c, d));
      break;
    }
    case Shape::kFlag: compareNumber(reinterpret_cast<FlagFn>(address)(arg(0))); break;
    case Shape::kCount: compareNumber(reinterpret_cast<CountFn>(address)(arg(0))); break;
    // The cast wraps modulo 2^32: 65541 passes unchanged and has 5 in its low half, while
    // 4294967301 becomes 5 before the call.
    case Shape::kPad: {
      // The slot carries all 32 bits; the library reads the low 16.
      auto slot = static_cast<int32_t>(static_cast<uint32_t>(args[1].number));
      compareText(reinterpret_cast<PadFn>(address)(arg(0), slot));
      break;
    }
  }
  return result;
}

}  // namespace vekcases
