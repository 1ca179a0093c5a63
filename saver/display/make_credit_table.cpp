// make_credit_table TEXTS_FILE
//
// Prints credit_table.inc for the texts file: the key and each text enciphered
// under it, ready for InitCreditTexts. The saver converts the table to its own
// text and back at every use, so each enciphered text must be made of
// characters of Windows-1252: no NUL, and none of the five bytes the code page
// leaves unassigned, whose conversion a system may treat differently. Where a
// text's cipher has such a byte, spaces go in front of the text (the saver
// trims them) until it has none: a byte's cipher depends on every byte before
// it, so only a change at the front changes the whole cipher.
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "credit_encipher.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kMaxExtraSpaces = 16;

bool FitsCodePage(const std::string& bytes) {
  for (char b : bytes) {
    if (b == '\0' || toolkit::CodePageChar(static_cast<unsigned char>(b)) == 0) return false;
  }
  return true;
}

// UTF-8 to Windows-1252; nothing when a character has no byte there.
std::optional<std::string> ToCodePage(const std::string& utf8) {
  const std::u16string text = toolkit::FromUtf8(utf8);
  const std::string bytes = toolkit::ToAnsi(text);
  if (toolkit::FromAnsi(bytes) != text) return std::nullopt;
  return bytes;
}

// The text between the first and the last double quote of the line.
std::optional<std::string> Quoted(const std::string& line) {
  const auto first = line.find('"');
  const auto last = line.rfind('"');
  if (first == std::string::npos || last == first) return std::nullopt;
  return line.substr(first + 1, last - first - 1);
}

// A string literal of the bytes, with everything but plain ASCII as
// three-digit octal escapes, which no following character can extend.
std::string Literal(const std::string& bytes) {
  std::string out = "\"";
  for (char b : bytes) {
    const auto byte = static_cast<unsigned char>(b);
    if (byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\' && byte != '?') {
      out += static_cast<char>(byte);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\%03o", byte);
      out += code;
    }
  }
  return out + "\"";
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "make_credit_table: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: make_credit_table TEXTS_FILE");
  std::ifstream in(argv[1]);
  if (!in) return Fail(std::string("cannot read ") + argv[1]);

  std::optional<std::string> key;
  std::vector<std::string> texts;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    const auto quoted = Quoted(line);
    const bool isKey = line.rfind("key ", 0) == 0;
    if (!quoted || (!isKey && line.rfind("text ", 0) != 0)) {
      return Fail("line " + std::to_string(number) + ": expected key \"...\" or text \"...\"");
    }
    const auto bytes = ToCodePage(*quoted);
    if (!bytes) return Fail("line " + std::to_string(number) + ": not Windows-1252 text");
    if (isKey) {
      key = bytes;
    } else {
      texts.push_back(*bytes);
    }
  }
  if (!key || texts.size() != 4) return Fail("the file must give one key and four texts");

  std::printf("// Made by make_credit_table from credit_texts.txt; do not edit.\n");
  std::printf("constexpr std::string_view kCreditKeyBytes = %s;\n", Literal(*key).c_str());
  std::printf("constexpr std::string_view kCreditTable[%zu] = {\n", texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::string plain = texts[i];
    std::string enciphered = vekdes::Encipher(*key, plain);
    int extra = 0;
    while (!FitsCodePage(enciphered) && extra < kMaxExtraSpaces) {
      plain.insert(plain.begin(), ' ');
      enciphered = vekdes::Encipher(*key, plain);
      ++extra;
    }
    if (!FitsCodePage(enciphered)) {
      return Fail("text " + std::to_string(i) + " does not fit the code page");
    }
    std::printf("    // %zu: %d more leading space%s\n", i, extra, extra == 1 ? "" : "s");
    std::printf("    std::string_view(%s, %zu),\n", Literal(enciphered).c_str(), enciphered.size());
  }
  std::printf("};\n");
  return 0;
}
