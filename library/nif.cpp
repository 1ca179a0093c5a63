// The control letter of the Spanish tax identifier: the number modulo 23
// picks a letter of a fixed table.
#include "byte_string.h"

using namespace vekapi;

namespace {

constexpr Byte kUpperLetters[23] = {'T', 'R', 'W', 'A', 'G', 'M', 'Y', 'F', 'P', 'D', 'X', 'B',
                                    'N', 'J', 'Z', 'S', 'Q', 'V', 'H', 'L', 'C', 'K', 'E'};
constexpr Byte kLowerLetters[23] = {'t', 'r', 'w', 'a', 'g', 'm', 'y', 'f', 'p', 'd', 'x', 'b',
                                    'n', 'j', 'z', 's', 'q', 'v', 'h', 'l', 'c', 'k', 'e'};
constexpr size_t kNifLength = 10;
constexpr size_t kMaxDigits = 9;

bool IsDigit(Byte b) { return b >= '0' && b <= '9'; }

int16_t EsLetraControl(Byte b) {
  for (Byte letter : kUpperLetters) {
    if (letter == b) return -1;
  }
  for (Byte letter : kLowerLetters) {
    if (letter == b) return -1;
  }
  return 0;
}

// The bytes of text before its first NUL. No valid text is longer than a
// complete NIF, so looking one byte further is enough to tell.
size_t NifTextLength(BSTR text) {
  size_t limit = LengthOf(text);
  if (limit > kNifLength + 1) limit = kNifLength + 1;
  return TextLength(BytesOf(text), limit);
}

// The upper-case letter of the number in text, or 0 when text is not one to
// nine digits, optionally followed by a control letter of either case. A text
// that ends in any other byte is not valid: neither the nine digit places of a
// complete NIF nor its letter place could hold that byte.
int32_t LetraControl(const Byte* text, size_t n) {
  if (n == 0 || n > kNifLength || !IsDigit(text[0])) return 0;
  for (size_t i = 1; i + 1 < n; ++i) {
    if (!IsDigit(text[i])) return 0;
  }
  Byte last = text[n - 1];
  if (IsDigit(last)) {
    if (n > kMaxDigits) return 0;
  } else if (EsLetraControl(last) == 0) {
    return 0;
  }
  uint32_t number = 0;
  for (size_t i = 0; i < n && IsDigit(text[i]); ++i) number = number * 10 + (text[i] - '0');
  return kUpperLetters[number % 23];
}

}  // namespace

int16_t WINAPI VEKEsLetraNIF(BSTR text) {
  return EsLetraControl(LengthOf(text) == 0 ? Byte{0} : BytesOf(text)[0]);
}

BSTR WINAPI VEKLetraNIF(BSTR text) {
  int32_t letter = LetraControl(BytesOf(text), NifTextLength(text));
  if (letter == 0) return NewEmpty();
  Byte b = static_cast<Byte>(letter);
  return NewString(&b, 1);
}

BSTR WINAPI VEKCalculaNIF(BSTR text) {
  const Byte* bytes = BytesOf(text);
  size_t n = NifTextLength(text);
  int32_t letter = LetraControl(bytes, n);
  if (letter == 0) return NewEmpty();
  size_t digits = bytes[n - 1] > '9' ? n - 1 : n;
  Byte nif[kNifLength];
  FillBytes(nif, '0', kMaxDigits);
  CopyBytes(nif + kMaxDigits - digits, bytes, digits);
  nif[kMaxDigits] = static_cast<Byte>(letter);
  return NewString(nif, kNifLength);
}

int16_t WINAPI VEKEsNIF(BSTR text) {
  const Byte* bytes = BytesOf(text);
  size_t n = NifTextLength(text);
  if (n != kNifLength) return 0;
  Byte given = bytes[kNifLength - 1];
  if (EsLetraControl(given) == 0) return 0;
  int32_t letter = LetraControl(bytes, n);
  return (letter == given || letter + 32 == given) ? -1 : 0;
}
