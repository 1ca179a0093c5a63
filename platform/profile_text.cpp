// One line parser serves both reading and editing; neither builds a model
// of the file: a search looks at one line at a time and stops at its answer,
// and an edit costs one scan and the edited copy.
#include "profile_text.h"

#include <cstddef>

namespace wincompat {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Takes off one pair at most: "" becomes the empty value, while a lone quote or a mismatched pair
// such as "a' stays as it is. The size test keeps a single quote from matching itself as both
// ends.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Offsets into the scanned text. end equals next only for a last line that has no line ending,
// which EditProfile tests before it inserts after a line.
struct Line {
  std::size_t begin;  // first byte
  std::size_t end;    // one past the last byte before the line ending
  std::size_t next;   // first byte of the next line
};

enum class LineKind { kOther, kSection, kEntry };

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;   // the section's or the key's, trimmed
  std::string_view value;  // the raw value: trimmed, quotes kept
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
    // CRLF counts as one ending, so "a\r\nb" gives end 1 and next 3; a CR followed by another
    // byte, or by the end of the text, is an ending alone.
    if (i < size) i += (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n') ? 2 : 1;
    line.next = i;
    pos_ = i;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// A line's content, without its line ending.
ParsedLine Parse(std::string_view content) {
  ParsedLine parsed;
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
  // A '[' line with no ']' also arrives here, so "[a=b" is an entry whose key is "[a".
  const std::size_t equals = content.find('=', first);
  if (equals == std::string_view::npos) return parsed;
  parsed.kind = LineKind::kEntry;
  parsed.name = TrimBlanks(content.substr(first, equals - first));
  // Still a view into content, even when empty: EditProfile turns its data pointer into an offset
  // in the text.
  parsed.value = TrimBlanks(content.substr(equals + 1));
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
  // Taken with substr even when nothing is left, so that blank text gives an empty view whose
  // pointer lies just past the blanks, within the caller's bytes.
  return text.substr(begin, end - begin);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

bool HasUtf16Mark(std::string_view text) {
  return text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') ||
                              (text[0] == '\xFE' && text[1] == '\xFF'));
}

bool ProfileSearch::Feed(std::string_view line) {
  const ParsedLine parsed = Parse(line);
  if (parsed.kind == LineKind::kSection) {
    // A section line after the matching one ends the search with no value, even when it repeats
    // the same name.
    if (inSection_) return true;
    inSection_ = SameName(parsed.name, section_);
  } else if (parsed.kind == LineKind::kEntry && inSection_ && SameName(parsed.name, key_)) {
    value_ = Unquote(parsed.value);
    return true;
  }
  return false;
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
  // The key stands at the start of its line, where a ';' or '[' could change the kind of line
  // Parse sees.
  return key.empty() || (key.front() != ';' && key.front() != '[');
}

std::string EditProfile(std::string_view file, std::string_view section, std::string_view key,
                        std::string_view value) {
  // The mark is no part of the first line; it stays where it is.
  const std::string_view mark =
      file.substr(0, file.substr(0, kUtf8Mark.size()) == kUtf8Mark ? kUtf8Mark.size() : 0);
  const std::string_view text = file.substr(mark.size());
  const std::string_view ending = LineEnding(text);
  LineScanner scanner(text);
  Line line;
  Line anchor{};  // the line the new key goes after: the section's last entry or its header
  bool inSection = false;
  bool sectionFound = false;
  std::string edited(mark);
  while (scanner.Next(line)) {
    const ParsedLine parsed = Parse(text.substr(line.begin, line.end - line.begin));
    if (parsed.kind == LineKind::kSection) {
      // The anchor is final here: the section has ended and the key was not in it.
      if (inSection) break;
      if (!sectionFound && SameName(parsed.name, section)) {
        inSection = sectionFound = true;
        anchor = line;
      }
    } else if (parsed.kind == LineKind::kEntry && inSection) {
      if (SameName(parsed.name, key)) {
        // parsed.value points into text, so the difference of the pointers is its offset: in "a =
        // 1" it is 4, and the one byte there is replaced while the blanks before it stay.
        const std::size_t valueBegin = static_cast<std::size_t>(parsed.value.data() - text.data());
        edited.reserve(file.size() - parsed.value.size() + value.size());
        edited.append(text.substr(0, valueBegin));
        edited.append(value);
        edited.append(text.substr(valueBegin + parsed.value.size()));
        return edited;
      }
      anchor = line;
    }
  }

  // Room for the larger case, a new section: its brackets and the '=', and three endings, for an
  // unended last line, the section line and the entry.
  edited.reserve(file.size() + section.size() + key.size() + value.size() + 4 + 3 * ending.size());
  if (sectionFound) {
    const bool anchorEnded = anchor.next > anchor.end;
    // Going in right after the anchor leaves comments and blank lines that trail the section below
    // the new key. An unended anchor is the last line of the text: adding b=2 to "[s]\na=1" gives
    // "[s]\na=1\nb=2\n".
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
