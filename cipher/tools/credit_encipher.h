// The other half of vekdes: enciphering texts for the saver's credit table,
// and printing them as the literal pieces and character codes that
// InitCreditTexts assembles. Used by the credit_pieces tool and by tests; the
// saver itself only ever deciphers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace credit_pieces {

// The enciphered form of plain under key (both bytes in Windows-1252), so
// that VEKUnDes(key, result) gives plain back.
std::string Encipher(std::string_view key, std::string_view plain);

// True when every byte is a character of Windows-1252 other than NUL: the
// five bytes the code page leaves undefined would not survive the saver's
// conversion of the table to its own text and back.
bool FitsCodePage(std::string_view bytes);

// Enciphers plain, adding spaces at its start (the saver trims them) until the
// enciphered bytes fit the code page; tries up to maxExtra spaces. Returns the
// enciphered bytes, or nothing when no padding up to maxExtra fits.
std::optional<std::string> EncipherForTable(std::string_view key, std::string_view plain,
                                            int maxExtra, int* extraUsed = nullptr);

// The character of the program's text for a Windows-1252 byte.
char16_t CodePageChar(unsigned char byte);

// UTF-8 to Windows-1252; nothing when a character has no byte in the code page.
std::optional<std::string> Utf8ToCodePage(std::string_view utf8);

// A C++ expression of type std::u16string for the enciphered bytes: string
// literals for plain printable ASCII runs, char16_t codes for the rest, joined
// by +, in lines of at most 90 columns that start with indent (the caller
// writes the indent of the first line).
std::string Pieces(std::string_view enciphered, std::string_view indent);

}  // namespace credit_pieces
