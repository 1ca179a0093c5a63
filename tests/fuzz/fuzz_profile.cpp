// The profile reader and writer of the platform layer on arbitrary file
// contents, checked against profile_model: every entry reads as the model
// says and reading changes nothing; a write either is refused and leaves the
// file byte for byte, or reads back, leaves every other entry as it was,
// changes only the bytes it must, and leaves no stray file behind.
//
// Input: a byte of flags, the section, key and value to write (each a
// length-prefixed chunk, or the index of a name the file already holds), a
// buffer size, and the rest is the file.
#include <dirent.h>
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "profile_model.h"
#include "scratch_folder.h"
#include "wincompat.h"

namespace {

using profile_model::Section;
using Bytes = std::string;

std::string gDir;
std::string gPath;

[[noreturn]] void Fail(const char* what, const Bytes& file) {
  std::fprintf(stderr, "invariant broken: %s\nfile (%zu bytes):", what, file.size());
  for (unsigned char c : file.substr(0, 256)) std::fprintf(stderr, " %02x", c);
  std::fprintf(stderr, "\n");
  std::abort();
}

bool ReadFile(Bytes& out) {
  out.clear();
  FILE* f = std::fopen(gPath.c_str(), "rb");
  if (f == nullptr) return false;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return true;
}

void WriteFile(const Bytes& contents) {
  FILE* f = std::fopen(gPath.c_str(), "wb");
  if (f == nullptr || std::fwrite(contents.data(), 1, contents.size(), f) != contents.size())
    std::abort();
  std::fclose(f);
}

// Names in the scratch folder: the profile, and nothing left beside it.
std::vector<std::string> Listing() {
  std::vector<std::string> names;
  DIR* d = opendir(gDir.c_str());
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      names.push_back(e->d_name);
  closedir(d);
  return names;
}

Bytes Get(const Bytes& section, const Bytes& key, DWORD size = 4096) {
  std::vector<char> buf(size + 1, '\x7f');
  const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "\x01" "dflt", buf.data(),
                                           size, gPath.c_str());
  if (size > 0 && (n >= size || buf[n] != '\0')) Fail("read count or terminator wrong", {});
  if (buf[size] != '\x7f') Fail("read wrote past its buffer", {});
  return Bytes(buf.data(), n);
}

bool HasLineBreak(const Bytes& s) { return s.find_first_of("\r\n") != Bytes::npos; }

// What the rules promise to write: names without line breaks or the byte
// that would end them, a value without line breaks.
bool Writable(const Bytes& section, const Bytes& key, const Bytes& value) {
  const Bytes s = profile_model::Trim(section), k = profile_model::Trim(key);
  if (HasLineBreak(s) || HasLineBreak(k) || HasLineBreak(value)) return false;
  if (s.find(']') != Bytes::npos || k.find('=') != Bytes::npos) return false;
  return k.empty() || (k[0] != ';' && k[0] != '[');
}

bool SameModel(const std::vector<Section>& a, const std::vector<Section>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].entries.size() != b[i].entries.size()) return false;
    for (std::size_t j = 0; j < a[i].entries.size(); ++j)
      if (a[i].entries[j].key != b[i].entries[j].key ||
          a[i].entries[j].value != b[i].entries[j].value)
        return false;
  }
  return true;
}

Bytes Pick(FuzzedDataProvider& in, const std::vector<Bytes>& known) {
  if (!known.empty() && in.ConsumeBool()) return known[in.ConsumeIntegralInRange<std::size_t>(0, known.size() - 1)];
  Bytes s = in.ConsumeRandomLengthString(40);
  return s.substr(0, s.find('\0'));  // what a C caller can pass
}


}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const tez_test::ScratchFolder scratch("fuzz_profile.",
                                               tez_test::ScratchFolder::MemoryBacked());
  gDir = scratch.path();
  gPath = gDir + "/t.ini";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const uint8_t flags = in.ConsumeIntegral<uint8_t>();
  const Bytes sectionChunk = in.ConsumeRandomLengthString(64);
  const Bytes keyChunk = in.ConsumeRandomLengthString(64);
  const Bytes valueChunk = in.ConsumeRandomLengthString(256);
  const DWORD smallSize = in.ConsumeIntegralInRange<DWORD>(0, 16);
  const Bytes contents = in.ConsumeRemainingBytesAsString();
  const bool exists = !(flags & 1);

  unlink(gPath.c_str());
  if (exists) WriteFile(contents);
  const Bytes before = exists ? contents : Bytes{};
  const std::vector<Section> model = profile_model::Parse(before);

  // Every entry reads as the model says, and a missing key gives the default.
  // The names come from the file read as if it held no NUL byte, so that a
  // read that stops before one is tried too.
  Bytes withoutNul = before;
  for (char& c : withoutNul) c = c == '\0' ? '\x01' : c;
  std::vector<Bytes> sections, keys;
  for (const Section& s : profile_model::Parse(withoutNul)) {
    sections.push_back(s.name);
    for (const auto& e : s.entries) {
      if (keys.size() < 64) keys.push_back(e.key);
      if (sections.size() * 4 + keys.size() > 256) continue;
      const Bytes want = profile_model::Read(before, s.name, e.key).value_or("\x01" "dflt");
      if (Get(s.name, e.key) != want.substr(0, 4095)) {
        Fail("an entry reads other than the model says", before);
      }
    }
  }
  if (Get(sectionChunk.c_str(), keyChunk.c_str()) !=
      profile_model::Read(before, sectionChunk.c_str(), keyChunk.c_str())
          .value_or("\x01" "dflt")
          .substr(0, 4095))
    Fail("a lookup disagrees with the model", before);
  if (!model.empty() && !model[0].entries.empty()) {
    const Bytes whole = model[0].entries[0].value;
    if (Get(model[0].name, model[0].entries[0].key, smallSize) !=
        whole.substr(0, smallSize == 0 ? 0 : smallSize - 1))
      Fail("a value is not cut to the buffer", before);
  }
  Bytes now;
  if (ReadFile(now) != exists || now != before) Fail("reading changed the file", before);
  if (Listing().size() != (exists ? 1u : 0u)) Fail("reading left a file behind", before);

  // One write.
  FuzzedDataProvider sectionIn(reinterpret_cast<const uint8_t*>(sectionChunk.data()), sectionChunk.size());
  FuzzedDataProvider keyIn(reinterpret_cast<const uint8_t*>(keyChunk.data()), keyChunk.size());
  const Bytes section = Pick(sectionIn, sections);
  const Bytes key = Pick(keyIn, keys);
  const Bytes value = valueChunk.substr(0, valueChunk.find('\0'));
  const BOOL ok = WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), gPath.c_str());

  const bool profile = profile_model::IsProfile(before);
  const bool promised = profile && Writable(section, key, value) &&
                        !profile_model::Trim(section).empty() && !profile_model::Trim(key).empty();
  Bytes after;
  const bool existsAfter = ReadFile(after);
  if (Listing().size() != (existsAfter ? 1u : 0u)) Fail("a write left a file behind", before);
  if (!ok) {
    if (promised) Fail("a write the rules allow was refused", before);
    if (existsAfter != exists || after != before) Fail("a refused write changed the file", before);
    return 0;
  }
  if (ok != 1) Fail("a write returned other than 1", before);
  if (!profile || !Writable(section, key, value)) Fail("a write the rules refuse was done", before);
  if (!existsAfter) Fail("a write left no file", before);

  std::vector<Section> want = model;
  profile_model::Store(want, section, key, value);
  if (!SameModel(profile_model::Parse(after), want))
    Fail("after a write the entries are not the old ones plus the new", before);
  if (Get(section, key) != profile_model::AsRead(value).substr(0, 4095))
    Fail("a written value does not read back", before);
  const std::string local =
      profile_model::Locality(before, after, section.size() + key.size() + value.size());
  if (!local.empty()) Fail(local.c_str(), before);
  return 0;
}
