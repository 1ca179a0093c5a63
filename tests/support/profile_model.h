// A small, separate reading of the profile layout, written from the rules in
// wincompat.h, against which the fuzzer and the robustness tests check the
// platform layer's reader and writer: the entries a file holds, in order, and
// what one read gives.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace profile_model {

struct Entry {
  std::string key;    // trimmed, as spelt in the file
  std::string value;  // as it reads: trimmed, quotes removed
};

struct Section {
  std::string name;  // trimmed, as spelt in the file
  std::vector<Entry> entries;  // first key of each name only
};

// Whether a file is a profile that a write may change: no NUL byte, no
// UTF-16 mark, no more than 16 MB.
bool IsProfile(const std::string& file);

// Sections in file order, the first of each name only. Empty for a file that
// is not a profile.
std::vector<Section> Parse(const std::string& file);

// What one read of key in section gives, as the layer reads: line by line up
// to its answer, a NUL byte on the way making it the default (nothing).
std::optional<std::string> Read(const std::string& file, const std::string& section,
                                const std::string& key);

bool SameName(const std::string& a, const std::string& b);
std::string Trim(const std::string& s);
// What a value reads as once written: trimmed, then unquoted.
std::string AsRead(const std::string& value);

std::optional<std::string> Lookup(const std::vector<Section>& model, const std::string& section,
                                  const std::string& key);

// The model after a write of value under key in section (names trimmed).
void Store(std::vector<Section>& model, const std::string& section, const std::string& key,
           const std::string& value);

// Whether after differs from before only as a write may make it: outside one
// stretch the files agree, the old stretch holds no line break (a value
// replaced within its line, or nothing: lines inserted), and the new one no
// more than the entry of `written` bytes with its brackets, '=' and line
// endings. Empty when so, else what is wrong.
std::string Locality(const std::string& before, const std::string& after, std::size_t written);

}  // namespace profile_model
