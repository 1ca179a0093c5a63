/*
 * Splits profile text into lines and answers questions about it without touching a disk. Read
 * walks the lines only as far as its answer, while Parse takes the whole text into a list of
 * sections that Lookup searches and Store changes. Both go through ForEachLine, Trim and SameName,
 * so they agree on what a line, a header and a name are. Locality stands apart: it compares the
 * bytes of a file before and after a write.
 */
#include "profile_model.h"

#include <algorithm>
#include <cstddef>

namespace profile_model {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Only ASCII letters are folded, whatever the locale, so names that differ in the case of an
// accented letter stay different.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool HasUtf16Mark(const std::string& file) {
  return file.rfind("\xFF\xFE", 0) == 0 || file.rfind("\xFE\xFF", 0) == 0;
}

// Calls take(line) for the lines after a UTF-8 mark, without their
// endings, until it returns true.
template <typename Take>
void ForEachLine(const std::string& whole, Take take) {
  const std::size_t start = whole.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  std::size_t begin = start;
  for (std::size_t i = start; i < whole.size(); ++i) {
    const char c = whole[i];
    if (c != '\n' && c != '\r') continue;
    if (take(whole.substr(begin, i - begin))) return;
    // CRLF is one ending: in "a\r\nb" the break at 1 moves i to 2 and begin to 3. A lone CR or LF
    // ends a line too.
    if (c == '\r' && i + 1 < whole.size() && whole[i + 1] == '\n') ++i;
    begin = i + 1;
  }
  // A last line without an ending still counts, but a final line break adds no empty line.
  if (begin < whole.size()) take(whole.substr(begin));
}

// The pointer goes into the vector, so adding a section may invalidate it.
Section* Find(std::vector<Section>& model, const std::string& name) {
  for (Section& s : model)
    if (SameName(s.name, name)) return &s;
  return nullptr;
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string AsRead(const std::string& value) {
  std::string v = Trim(value);
  // The size test keeps a lone quote as it is. One pair at most is removed, and blanks inside it
  // stay.
  if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\''))
    v = v.substr(1, v.size() - 2);
  return v;
}

bool IsProfile(const std::string& file) {
  return file.find('\0') == std::string::npos && !HasUtf16Mark(file) && file.size() <= (16u << 20);
}

std::optional<std::string> Read(const std::string& file, const std::string& section,
                                const std::string& key) {
  // NUL bytes are left to the line loop, since one after the answer does no harm. Read can
  // therefore give a value from a file that Parse takes as empty.
  if (HasUtf16Mark(file) || file.size() > (16u << 20)) return std::nullopt;
  bool inSection = false;
  std::optional<std::string> value;
  ForEachLine(file, [&](const std::string& raw) {
    if (raw.find('\0') != std::string::npos) return true;
    const std::string line = Trim(raw);
    // A line that starts with "[" but has no "]" is no header and falls through as an entry:
    // "[a=1" has the key "[a".
    if (!line.empty() && line[0] == '[' && line.find(']') != std::string::npos) {
      // The next header ends the search even when it repeats the name, so only the first section
      // of a name counts.
      if (inSection) return true;
      inSection = SameName(Trim(line.substr(1, line.find(']') - 1)), Trim(section));
      return false;
    }
    if (!inSection || line.empty() || line[0] == ';') return false;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || !SameName(Trim(line.substr(0, eq)), Trim(key))) return false;
    value = AsRead(line.substr(eq + 1));
    return true;
  });
  return value;
}

std::vector<Section> Parse(const std::string& file) {
  std::vector<Section> model;
  if (!IsProfile(file)) return model;
  Section* current = nullptr;
  bool currentIsRepeat = false;
  ForEachLine(file, [&](const std::string& raw) {
    const std::string line = Trim(raw);
    if (!line.empty() && line[0] == '[' && line.find(']') != std::string::npos) {
      const std::string name = Trim(line.substr(1, line.find(']') - 1));
      current = Find(model, name);
      // Entries under a repeated header are dropped, because Read never gets past the first
      // section of that name.
      currentIsRepeat = current != nullptr;
      if (current == nullptr) {
        model.push_back({name, {}});
        // Taken afresh after push_back, which may have moved every section.
        current = &model.back();
      }
      return false;
    }
    if (line.empty() || line[0] == ';') return false;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || current == nullptr || currentIsRepeat) return false;
    const std::string key = Trim(line.substr(0, eq));
    bool seen = false;
    for (const Entry& e : current->entries) seen = seen || SameName(e.key, key);
    if (!seen) current->entries.push_back({key, AsRead(line.substr(eq + 1))});
    return false;
  });
  return model;
}

std::optional<std::string> Lookup(const std::vector<Section>& model, const std::string& section,
                                  const std::string& key) {
  for (const Section& s : model) {
    if (!SameName(s.name, Trim(section))) continue;
    for (const Entry& e : s.entries)
      if (SameName(e.key, Trim(key))) return e.value;
    return std::nullopt;
  }
  return std::nullopt;
}

void Store(std::vector<Section>& model, const std::string& section, const std::string& key,
           const std::string& value) {
  Section* s = Find(model, Trim(section));
  if (s == nullptr) {
    model.push_back({Trim(section), {}});
    s = &model.back();
  }
  for (Entry& e : s->entries) {
    if (SameName(e.key, Trim(key))) {
      // The key keeps its place and its first spelling; only the value changes.
      e.value = AsRead(value);
      return;
    }
  }
  s->entries.push_back({Trim(key), AsRead(value)});
}

std::string Locality(const std::string& before, const std::string& after, std::size_t written) {
  const std::size_t shorter = std::min(before.size(), after.size());
  std::size_t p = 0;
  while (p < shorter && before[p] == after[p]) ++p;
  // Stopping at shorter - p keeps the common end from overlapping the common start: for "aa" and
  // "aaa", p is 2 and s stays 0, leaving "" and "a".
  std::size_t s = 0;
  while (s < shorter - p && before[before.size() - 1 - s] == after[after.size() - 1 - s]) ++s;
  const std::string oldPart = before.substr(p, before.size() - s - p);
  const std::string newPart = after.substr(p, after.size() - s - p);
  if (oldPart.find_first_of("\r\n") != std::string::npos) return "a write changed bytes across lines";
  // "[", "]", "=" and up to three CRLF line endings.
  if (newPart.size() > written + 9) return "a write added more than its entry";
  return {};
}

}  // namespace profile_model
