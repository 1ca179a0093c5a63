// One forward pass over the lines serves both reading and editing; neither
// builds a model of the file, so large files cost one scan and no allocation
// beyond the edited copy.
#include "profile_text.h"

#include <cstddef>

namespace wincompat {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

struct Line {
  std::size_t begin;  // first byte
  std::size_t end;    // one past the last byte before the line ending
  std::size_t next;   // first byte of the next line
};

enum class LineKind { kOther, kSection, kEntry };

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;  // the section's or the key's, trimmed
  std::size_t valueBegin = 0;  // the raw value (trimmed, quotes kept), as offsets into the text
  std::size_t valueEnd = 0;
};

class LineScanner {
 public:
  explicit LineScanner(std::string_view text) : text_(text) {}

  bool Next(Line& line) {
    const std::size_t size = text_.size();
    if (pos_ >= size) return false;
    const char* bytes = text_.data();
    std::size_t i = pos_;
    while (i < size && bytes[i] != '\n' && bytes[i] != '\r') ++i;
    line.begin = pos_;
    line.end = i;
    if (i < size) i += (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n') ? 2 : 1;
    line.next = i;
    pos_ = i;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

ParsedLine Parse(std::string_view text, const Line& line) {
  ParsedLine parsed;
  const std::string_view content = text.substr(line.begin, line.end - line.begin);
  std::size_t first = 0;
  while (first < content.size() && IsBlank(content[first])) ++first;
  if (first == content.size() || content[first] == ';') return parsed;
  if (content[first] == '[') {
    const std::size_t close = content.find(']', first + 1);
    if (close != std::string_view::npos) {
      parsed.kind = LineKind::kSection;
      parsed.name = TrimBlanks(content.substr(first + 1, close - first - 1));
      return parsed;
    }
  }
  const std::size_t equals = content.find('=', first);
  if (equals == std::string_view::npos) return parsed;
  parsed.kind = LineKind::kEntry;
  parsed.name = TrimBlanks(content.substr(first, equals - first));
  std::size_t valueBegin = equals + 1;
  std::size_t valueEnd = content.size();
  while (valueBegin < valueEnd && IsBlank(content[valueBegin])) ++valueBegin;
  while (valueEnd > valueBegin && IsBlank(content[valueEnd - 1])) --valueEnd;
  parsed.valueBegin = line.begin + valueBegin;
  parsed.valueEnd = line.begin + valueEnd;
  return parsed;
}

// The file's own line ending is its first one.
std::string_view LineEnding(std::string_view text) {
  const std::size_t at = text.find_first_of("\r\n");
  if (at == std::string_view::npos || text[at] == '\n') return "\n";
  return (at + 1 < text.size() && text[at + 1] == '\n') ? "\r\n" : "\r";
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::optional<std::string_view> FindProfileValue(std::string_view text, std::string_view section,
                                                 std::string_view key) {
  LineScanner scanner(text);
  Line line;
  bool inSection = false;
  while (scanner.Next(line)) {
    const ParsedLine parsed = Parse(text, line);
    if (parsed.kind == LineKind::kSection) {
      // Later sections of the same name are never read, so the search ends
      // with the first one.
      if (inSection) return std::nullopt;
      inSection = SameName(parsed.name, section);
    } else if (parsed.kind == LineKind::kEntry && inSection && SameName(parsed.name, key)) {
      return Unquote(text.substr(parsed.valueBegin, parsed.valueEnd - parsed.valueBegin));
    }
  }
  return std::nullopt;
}

bool IsWritableEntry(std::string_view section, std::string_view key, std::string_view value) {
  constexpr std::string_view kLineBreaks = "\r\n";
  if (section.find_first_of(kLineBreaks) != std::string_view::npos ||
      key.find_first_of(kLineBreaks) != std::string_view::npos ||
      value.find_first_of(kLineBreaks) != std::string_view::npos) {
    return false;
  }
  if (section.find(']') != std::string_view::npos) return false;
  if (key.find('=') != std::string_view::npos) return false;
  return key.empty() || (key.front() != ';' && key.front() != '[');
}

std::string EditProfile(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value) {
  const std::string_view ending = LineEnding(text);
  LineScanner scanner(text);
  Line line;
  Line anchor{};  // the line the new key goes after: the section's last entry or its header
  bool inSection = false;
  bool sectionFound = false;
  while (scanner.Next(line)) {
    const ParsedLine parsed = Parse(text, line);
    if (parsed.kind == LineKind::kSection) {
      if (inSection) break;
      if (!sectionFound && SameName(parsed.name, section)) {
        inSection = sectionFound = true;
        anchor = line;
      }
    } else if (parsed.kind == LineKind::kEntry && inSection) {
      if (SameName(parsed.name, key)) {
        std::string edited;
        edited.reserve(text.size() - (parsed.valueEnd - parsed.valueBegin) + value.size());
        edited.append(text.substr(0, parsed.valueBegin));
        edited.append(value);
        edited.append(text.substr(parsed.valueEnd));
        return edited;
      }
      anchor = line;
    }
  }

  std::string edited;
  edited.reserve(text.size() + section.size() + key.size() + value.size() + 4 + 3 * ending.size());
  if (sectionFound) {
    const bool anchorEnded = anchor.next > anchor.end;
    edited.append(text.substr(0, anchor.next));
    if (!anchorEnded) edited.append(ending);
    edited.append(key).append("=").append(value).append(ending);
    edited.append(text.substr(anchor.next));
    return edited;
  }
  edited.append(text);
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') edited.append(ending);
  edited.append("[").append(section).append("]").append(ending);
  edited.append(key).append("=").append(value).append(ending);
  return edited;
}

}  // namespace wincompat
