// The credit texts through the real cipher library, and the credit line.
#include <gtest/gtest.h>

#include "credit_encipher.h"
#include "display/credits.h"
#include "effect_backend.h"

namespace {

// A table entry as InitCreditTexts makes it, for a plain text of our own.
std::u16string Entry(const std::string& plain) {
  return toolkit::FromAnsi(vekdes::Encipher(CreditKey(), plain));
}

class CreditsTest : public testing::Test {
 protected:
  void SetUp() override { saved = CreditTexts; }
  void TearDown() override { CreditTexts = saved; }
  std::array<std::u16string, 4> saved;
};

TEST_F(CreditsTest, TextsOfTheTable) {
  EXPECT_EQ(CreditText(0), u"Protector de pantalla da TEZ");
  EXPECT_EQ(CreditText(1), u"\u00A9 2026 Equipo TEZ");
  EXPECT_EQ(CreditText(2), u"Departamento de Crebacabezas e R\u00F3tulos Luminosos");
  EXPECT_EQ(CreditText(3), u"Academia Imaxinaria das Illas de Papel");
  EXPECT_EQ(CreditLine(),
            u"\u00A9 2026 Equipo TEZ. Departamento de Crebacabezas e R\u00F3tulos Luminosos. "
            u"Academia Imaxinaria das Illas de Papel");
}

// Deciphering afresh leaves the table as it was and gives the same text.
TEST_F(CreditsTest, CallsLeaveTheTableUnchanged) {
  const auto before = CreditTexts;
  for (int n = 0; n < 4; ++n) {
    const std::u16string first = CreditText(n);
    EXPECT_EQ(CreditText(n), first) << n;
  }
  EXPECT_EQ(CreditTexts, before);
}

// Only spaces are trimmed, at both ends; the entries of the table really
// carry such spaces.
TEST_F(CreditsTest, TrimsSpacesAtBothEndsOnly) {
  const struct {
    std::string plain;
    std::u16string text;
  } cases[] = {
      {"  Equipo  TEZ   ", u"Equipo  TEZ"},
      {"\tTEZ \t", u"\tTEZ \t"},
      {"     ", u""},
      {"", u""},
      {" \xF3 ", u"\u00F3"},
  };
  for (const auto& c : cases) {
    CreditTexts[1] = Entry(c.plain);
    EXPECT_EQ(CreditText(1), c.text) << c.plain;
  }
  CreditTexts = saved;
  for (int n = 1; n < 4; ++n) {
    EXPECT_GT(CreditTexts[n].size(), CreditText(n).size()) << "entry " << n << " is padded";
  }
}

TEST_F(CreditsTest, LineJoinsTextsOneToThree) {
  CreditTexts[0] = Entry("zero");
  CreditTexts[1] = Entry(" A");
  CreditTexts[2] = Entry("B ");
  CreditTexts[3] = Entry("C");
  EXPECT_EQ(CreditLine(), u"A. B. C");
}

// PrintCreditLine on the saver form: Arial 6, grey, at x 0 and y = inner
// height minus its own height, which measures the same afterwards.
class PrintCreditLineTest : public EffectTest {};

TEST_F(PrintCreditLineTest, PrintsAtTheBottomLeftInGrey) {
  form->SetBackColor(toolkit::kBlack);
  const std::u16string line = CreditLine();
  PrintCreditLine(*form, line);
  EXPECT_EQ(form->ForeColor(), (toolkit::Color{128, 128, 128}));
  const double height = form->TextHeight(line);
  EXPECT_EQ(height, 9) << "Arial 6 at 96 dpi";
  EXPECT_EQ(form->CurrentX(), 0);
  EXPECT_EQ(form->CurrentY(), 480) << "the line ends on the bottom edge";
  // Only the band of the last 9 rows is drawn on, starting at the left.
  const Frame screen = Screen();
  const std::uint32_t black = toolkit::PixelOf(toolkit::kBlack);
  EXPECT_EQ(Difference(Frame(640, 480, black), screen, 0, 471), "");
  int leftmost = 640;
  for (int y = 471; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (screen.at(x, y) != black) leftmost = std::min(leftmost, x);
    }
  }
  EXPECT_LT(leftmost, 3);
}

}  // namespace
