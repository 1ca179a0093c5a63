// credit_pieces KEY TEXT...
//
// Prints the statements that fill the saver's credit table: each TEXT (UTF-8,
// with any padding spaces it should carry) enciphered under KEY and written as
// literal pieces and character codes, ready to paste into InitCreditTexts.
#include <cstdio>
#include <string>

#include "credit_encipher.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: credit_pieces KEY TEXT...\n");
    return 2;
  }
  const auto key = credit_pieces::Utf8ToCodePage(argv[1]);
  if (!key) {
    std::fprintf(stderr, "credit_pieces: the key has characters outside Windows-1252\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const auto plain = credit_pieces::Utf8ToCodePage(argv[i]);
    if (!plain) {
      std::fprintf(stderr, "credit_pieces: text %d has characters outside Windows-1252\n", i - 2);
      return 2;
    }
    int extra = 0;
    const auto enciphered = credit_pieces::EncipherForTable(*key, *plain, 16, &extra);
    if (!enciphered) {
      std::fprintf(stderr, "credit_pieces: text %d does not fit the code page\n", i - 2);
      return 1;
    }
    std::printf("  // \"%s\"", argv[i]);
    if (extra) std::printf(", with %d more leading space%s", extra, extra == 1 ? "" : "s");
    std::printf("\n  CreditTexts[%d] =\n      %s;\n", i - 2,
                credit_pieces::Pieces(*enciphered, "      ").c_str());
  }
  return 0;
}
