// The credit texts live in the program only in enciphered form and are
// deciphered on every use through the late-bound cipher library.
#include "display/credits.h"

#include "byte_string.h"
#include "toolkit/toolkit.h"

std::array<std::u16string, 4> CreditTexts;

namespace {

// kCreditTable: the texts of credit_texts.txt enciphered with their key,
// made by make_credit_table (the test of the credits checks it is current).
#include "display/credit_table.inc"

using UnDesFunction = ByteString(TEZ_LIBRARY_CALL*)(ByteString key, ByteString text);

ByteString NewByteString(const std::string& bytes) {
  return SysAllocStringByteLen(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

std::string_view BytesOf(ByteString s) {
  return {reinterpret_cast<const char*>(s), s ? SysStringByteLen(s) : 0u};
}

}  // namespace

std::string_view CreditKey() { return kCreditKeyBytes; }

void InitCreditTexts() {
  for (std::size_t i = 0; i < CreditTexts.size(); ++i) {
    CreditTexts[i] = toolkit::FromAnsi(kCreditTable[i]);
  }
}

std::u16string CreditText(int n) {
  const std::string text = toolkit::ToAnsi(CreditTexts[n]);
  const std::string key(kCreditKeyBytes);
  ByteString textArg = NewByteString(text);
  ByteString keyArg = NewByteString(key);
  auto unDes = reinterpret_cast<UnDesFunction>(toolkit::BindFunction(toolkit::Library::kVekdes, "VEKUnDes"));
  ByteString result = unDes(keyArg, textArg);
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
