#include "credit_encipher.h"

#include <cstdio>

#include "vekdes_stream.h"

namespace credit_pieces {

namespace {

// Windows-1252 from 0x80 to 0x9F; 0 marks the bytes the code page leaves
// undefined.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::string Encipher(std::string_view key, std::string_view plain) {
  std::string out(plain.size(), '\0');
  VekdesStream stream;
  VekdesStreamStart(&stream);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const unsigned char keyByte = key.empty() ? 0 : static_cast<unsigned char>(key[i % key.size()]);
    const unsigned char c = VekdesEncipherByte(static_cast<unsigned char>(plain[i]),
                                               VekdesStreamValue(&stream, keyByte));
    out[i] = static_cast<char>(c);
    VekdesStreamNext(&stream, c);
  }
  return out;
}

char16_t CodePageChar(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

bool FitsCodePage(std::string_view bytes) {
  for (char b : bytes) {
    const auto byte = static_cast<unsigned char>(b);
    if (byte == 0 || CodePageChar(byte) == 0) return false;
  }
  return true;
}

std::optional<std::string> EncipherForTable(std::string_view key, std::string_view plain,
                                            int maxExtra, int* extraUsed) {
  // Each byte's cipher depends on every byte before it, so only spaces at the
  // front change the whole enciphered text.
  std::string padded(plain);
  for (int extra = 0; extra <= maxExtra; ++extra, padded.insert(padded.begin(), ' ')) {
    std::string enciphered = Encipher(key, padded);
    if (FitsCodePage(enciphered)) {
      if (extraUsed) *extraUsed = extra;
      return enciphered;
    }
  }
  return std::nullopt;
}

std::optional<std::string> Utf8ToCodePage(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    char32_t cp = 0;
    int extra = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F;
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F;
      extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      cp = lead & 0x07;
      extra = 3;
    } else {
      return std::nullopt;
    }
    if (extra && i + extra >= utf8.size()) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (next & 0x3F);
    }
    i += 1 + extra;
    if (cp == 0) return std::nullopt;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    bool found = false;
    for (int k = 0; k < 32; ++k) {
      if (kHighControls[k] != 0 && kHighControls[k] == cp) {
        out += static_cast<char>(0x80 + k);
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  return out;
}

std::string Pieces(std::string_view enciphered, std::string_view indent) {
  std::string out;
  std::size_t column = indent.size();  // the caller starts the first line with the indent
  auto add = [&](const std::string& piece) {
    if (!out.empty()) {
      if (column + piece.size() + 3 > 90) {
        out += "\n";
        out += indent;
        out += "+ ";
        column = indent.size() + 2;
      } else {
        out += " + ";
        column += 3;
      }
    }
    out += piece;
    column += piece.size();
  };
  add("std::u16string()");
  std::string literal;
  auto flush = [&] {
    if (!literal.empty()) add("u\"" + literal + "\"");
    literal.clear();
  };
  for (char b : enciphered) {
    const auto byte = static_cast<unsigned char>(b);
    // Letters, digits and plain punctuation read as text; quotes, backslashes
    // and '?' (trigraph-like runs) go as codes to keep the literal obvious.
    if (byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\' && byte != '?') {
      literal += static_cast<char>(byte);
      if (literal.size() >= 24) flush();
    } else {
      flush();
      char code[32];
      std::snprintf(code, sizeof code, "char16_t(0x%04X)", static_cast<unsigned>(CodePageChar(byte)));
      add(code);
    }
  }
  flush();
  return out;
}

}  // namespace credit_pieces
