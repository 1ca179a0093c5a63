// The credit texts, kept enciphered, and the credit line of the saver.
#pragma once

#include <string>

namespace toolkit {
class Form;
}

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
