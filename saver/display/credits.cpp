// The credit texts live in the program only in enciphered form and are
// deciphered on every use through the late-bound cipher library.
#include "display/credits.h"

#include "toolkit/toolkit.h"
#include "wincompat.h"

std::array<std::u16string, 4> CreditTexts;

namespace {

using UnDesFunction = BSTR(WINAPI*)(BSTR key, BSTR text);

BSTR NewByteString(const std::string& bytes) {
  return SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size()));
}

std::string_view BytesOf(BSTR s) {
  return {reinterpret_cast<const char*>(s), s ? SysStringByteLen(s) : 0u};
}

}  // namespace

// Made by cipher/tools/credit_pieces with the key above. Every piece is a
// character of Windows-1252, so the table survives the conversion to bytes
// and back that each CreditText call makes.
void InitCreditTexts() {
  // "Protector de pantalla da TEZ"
  CreditTexts[0] =
      std::u16string() + char16_t(0x00FB) + char16_t(0x00D6) + char16_t(0x00D8)
      + char16_t(0x00D8) + char16_t(0x00E3) + char16_t(0x0010) + char16_t(0x201E)
      + char16_t(0x000B) + char16_t(0x00BE) + char16_t(0x0019) + char16_t(0x00D1)
      + char16_t(0x00AE) + u"}" + char16_t(0x00B3) + char16_t(0x0005) + char16_t(0x005C)
      + char16_t(0x00D3) + u"[%" + char16_t(0x0006) + char16_t(0x0006) + char16_t(0x00BD)
      + char16_t(0x00D3) + char16_t(0x000A) + u"6" + char16_t(0x00AD) + u"@"
      + char16_t(0x00E0);
  // "  © 2026 Equipo TEZ   ", with 1 more leading space
  CreditTexts[1] =
      std::u16string() + char16_t(0x00CB) + u"T" + char16_t(0x0007) + u"<"
      + char16_t(0x0002) + char16_t(0x00FC) + u"-v" + char16_t(0x00ED) + u"H"
      + char16_t(0x00E1) + char16_t(0x00CA) + char16_t(0x00EE) + char16_t(0x001E) + u"~"
      + char16_t(0x00D6) + char16_t(0x00F9) + u"t" + char16_t(0x0017) + char16_t(0x00E5)
      + char16_t(0x00A4) + char16_t(0x005C) + u".";
  // "Departamento de Crebacabezas e Rótulos Luminosos  ", with 1 more leading space
  CreditTexts[2] =
      std::u16string() + char16_t(0x00CB) + u"xpls" + char16_t(0x00AE) + u"#"
      + char16_t(0x203A) + u"J" + char16_t(0x00E9) + char16_t(0x00AC) + char16_t(0x02DC)
      + char16_t(0x00B6) + char16_t(0x0153) + char16_t(0x00F0) + char16_t(0x003F) + u"b"
      + char16_t(0x00CB) + char16_t(0x203A) + u"uvo" + char16_t(0x201E) + char16_t(0x00BA)
      + u")" + char16_t(0x00B1) + u"y!" + char16_t(0x00F4) + char16_t(0x02DC)
      + char16_t(0x00B8) + char16_t(0x00AA) + char16_t(0x00F8) + char16_t(0x00E1) + u"e"
      + char16_t(0x000D) + char16_t(0x00E2) + char16_t(0x00D2) + char16_t(0x00F0)
      + char16_t(0x00B4) + char16_t(0x00BE) + char16_t(0x0015) + char16_t(0x0161) + u"3"
      + char16_t(0x00FA) + char16_t(0x00BC) + char16_t(0x0153) + char16_t(0x203A)
      + char16_t(0x00D5) + char16_t(0x00D3) + char16_t(0x00FB);
  // "   Academia Imaxinaria das Illas de Papel"
  CreditTexts[3] =
      std::u16string() + char16_t(0x00CB) + u"T" + char16_t(0x0007) + char16_t(0x00D3)
      + char16_t(0x00DC) + char16_t(0x0007) + u"k" + char16_t(0x00E7) + char16_t(0x2013)
      + u":" + char16_t(0x00EF) + char16_t(0x2021) + char16_t(0x007F) + char16_t(0x00B2)
      + char16_t(0x0004) + u"e" + char16_t(0x00D1) + u"f%" + char16_t(0x000C)
      + char16_t(0x0014) + char16_t(0x000D) + char16_t(0x00DE) + char16_t(0x0018)
      + char16_t(0x2026) + char16_t(0x001C) + char16_t(0x2030) + char16_t(0x0019)
      + char16_t(0x00E5) + char16_t(0x00D5) + char16_t(0x00F1) + u"7S" + char16_t(0x00AC)
      + u"!s-" + char16_t(0x000F) + u"*3]";
}

std::u16string CreditText(int n) {
  const std::string text = toolkit::ToAnsi(CreditTexts[n]);
  const std::string key = toolkit::ToAnsi(kCreditKey);
  BSTR textArg = NewByteString(text);
  BSTR keyArg = NewByteString(key);
  auto unDes = reinterpret_cast<UnDesFunction>(toolkit::BindFunction("libvekdes.so", "VEKUnDes"));
  BSTR result = unDes(keyArg, textArg);
  // The text argument's buffer goes back into the table, as a by-value string
  // argument does; it stays as it was because the library changes no argument.
  CreditTexts[n] = toolkit::FromAnsi(BytesOf(textArg));
  std::u16string plain = toolkit::FromAnsi(BytesOf(result));
  SysFreeString(result);
  SysFreeString(keyArg);
  SysFreeString(textArg);

  const auto first = plain.find_first_not_of(u' ');
  if (first == std::u16string::npos) return {};
  const auto last = plain.find_last_not_of(u' ');
  return plain.substr(first, last - first + 1);
}

std::u16string CreditLine() {
  // Fetched strictly in the order 1, 2, 3.
  std::u16string line = CreditText(1);
  line += u". ";
  line += CreditText(2);
  line += u". ";
  line += CreditText(3);
  return line;
}

void PrintCreditLine(toolkit::Form& form, const std::u16string& text) {
  form.SetFontName(u"Arial");
  form.SetFontSize(6);
  form.SetFontBold(false);
  form.SetForeColor(toolkit::SystemColor(toolkit::kColorGrayText));
  form.SetCurrentX(0);
  form.SetCurrentY(form.ScaleHeight() - form.TextHeight(text));
  form.Print(text);
}
