// The credit texts, kept enciphered, and the credit line of the saver.
#pragma once

#include <array>
#include <string>
#include <string>
#include <string_view>

namespace toolkit {
class Form;
}

// The enciphered texts, one 8-bit character per char16_t as the ANSI code
// page maps it (Windows-1252). Filled by InitCreditTexts, then only read.
extern std::array<std::u16string, 4> CreditTexts;

// The decipher key of every entry, as the ANSI bytes the cipher library
// gets. It only unscrambles public texts and protects nothing, so it is built
// in with the table (credit_texts.txt).
std::string_view CreditKey();

// Fills the table of enciphered texts; called once at start-up, before any
// text is read.
void InitCreditTexts();
// Credit text n (0 title, 1 copyright, 2 department, 3 institution), deciphered
// afresh through the cipher library and trimmed of spaces at both ends.
std::u16string CreditText(int n);
// Texts 1, 2 and 3 joined by ". ".
std::u16string CreditLine();
// Prints the line in Arial 6, grey, at the bottom-left of the form.
void PrintCreditLine(toolkit::Form& form, const std::u16string& text);
