/*
 * Checks the toolkit's drawing, rounding, text conversion, program end, pointer counter, random
 * numbers and library loading against values worked out in the tests themselves. The copy and line
 * tests work on bare surfaces and compare pixels, block copies against a slow but obvious
 * reference. The tests of yields, forms, the pointer and handlers share a fixture that installs a
 * memory platform before each test and removes it afterwards. Program end, platform, yield
 * observer and random source are set through free functions and outlast a test, so whoever changes
 * one puts it back.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/memory/memory_backend.h"
#include "toolkit/system.h"
#include "toolkit/toolkit.h"

namespace {

using toolkit::Surface;

// Every pixel different, so a misplaced copy shows.
void Number(Surface& s, std::uint32_t base) {
  // With bases 0x1000 and 0x8000 and at most 9 rows of 12 pixels, the offset stays below 0x900, so
  // two numbered surfaces share no value either.
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) s.Row(y)[x] = 0xFF000000u | (base + y * 256 + x);
}

// Rows follow each other from the top without gaps, so pixel (x, y) is at y * Width() + x, the
// index ReferenceCopy reads by.
std::vector<std::uint32_t> Pixels(const Surface& s) {
  std::vector<std::uint32_t> p;
  for (int y = 0; y < s.Height(); ++y) p.insert(p.end(), s.Row(y), s.Row(y) + s.Width());
  return p;
}

// What a block copy must give: each destination pixel whose source pixel
// lies inside the source takes that pixel as it was before the copy.
void ReferenceCopy(Surface& dest, int x, int y, int w, int h, const std::vector<std::uint32_t>& src,
                   int srcW, int srcH, int sx, int sy) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      // Clipping at either surface keeps the pairing of pixels: with x = -2 and sx = 0,
      // destination column 0 takes source column 2. Where the source has no pixel, the destination
      // keeps its own.
      const int dx = x + i, dy = y + j, px = sx + i, py = sy + j;
      if (dx < 0 || dy < 0 || dx >= dest.Width() || dy >= dest.Height()) continue;
      if (px < 0 || py < 0 || px >= srcW || py >= srcH) continue;
      dest.Row(dy)[dx] = src[static_cast<std::size_t>(py) * srcW + px];
    }
}

TEST(BitBlt, MatchesReadingTheWholeSourceFirstUnderClipping) {
  // The fixed seed makes a failing case number come up again on the next run of the same build.
  std::mt19937 random(1234);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (int n = 0; n < 3000; ++n) {
    SCOPED_TRACE("case " + std::to_string(n));
    const bool same = n % 2 == 0;
    Surface a, b;
    a.Reset(pick(1, 12), pick(1, 9), toolkit::kBlack);
    b.Reset(pick(1, 12), pick(1, 9), toolkit::kBlack);
    Number(a, 0x1000);
    Number(b, 0x8000);
    Surface& dest = a;
    Surface& src = same ? a : b;
    // Taken before the copy, because in the even cases source and destination are one surface and
    // overlapping rectangles would otherwise change what the reference reads.
    const std::vector<std::uint32_t> before = Pixels(src);
    Surface expected;
    expected.Reset(dest.Width(), dest.Height(), toolkit::kBlack);
    for (int y = 0; y < dest.Height(); ++y)
      for (int x = 0; x < dest.Width(); ++x) expected.Row(y)[x] = dest.Pixel(x, y);
    // The ranges reach past every edge. Sizes of 0 and -1 come up too: the reference then copies
    // nothing, and BitBlt must still return true.
    const int x = pick(-5, 12), y = pick(-5, 9), w = pick(-1, 14), h = pick(-1, 11);
    const int sx = pick(-5, 12), sy = pick(-5, 9);
    ReferenceCopy(expected, x, y, w, h, before, src.Width(), src.Height(), sx, sy);
    EXPECT_TRUE(toolkit::BitBlt(&dest, x, y, w, h, &src, sx, sy, toolkit::RasterOp::kSrcCopy));
    ASSERT_EQ(Pixels(dest), Pixels(expected)) << x << "," << y << " " << w << "x" << h << " from "
                                              << sx << "," << sy << (same ? " same" : "");
  }
}

TEST(BitBlt, BlacknessFillsTheClippedRectangleOnly) {
  Surface s;
  s.Reset(6, 4, toolkit::kWhite);
  // Columns -2 to 1 and rows 2 to 10 clip to columns 0 and 1 of rows 2 and 3. A fill reads no
  // source, so null is accepted here, while the copy below must refuse it.
  EXPECT_TRUE(toolkit::BitBlt(&s, -2, 2, 4, 9, nullptr, 0, 0, toolkit::RasterOp::kBlackness));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(s.Pixel(x, y), toolkit::PixelOf(x < 2 && y >= 2 ? toolkit::kBlack : toolkit::kWhite));
  EXPECT_FALSE(toolkit::BitBlt(nullptr, 0, 0, 1, 1, &s, 0, 0, toolkit::RasterOp::kSrcCopy));
  EXPECT_FALSE(toolkit::BitBlt(&s, 0, 0, 1, 1, nullptr, 0, 0, toolkit::RasterOp::kSrcCopy));
}

TEST(DrawLine, IncludesBothEndsAndClips) {
  Surface s;
  s.Reset(8, 8, toolkit::kWhite);
  const auto black = toolkit::PixelOf(toolkit::kBlack);
  toolkit::DrawLine(s, 6, 1, 1, 1, toolkit::kBlack);  // right to left
  toolkit::DrawLine(s, 3, -4, 3, 20, toolkit::kBlack);
  toolkit::DrawLine(s, 0, 7, 2, 5, toolkit::kBlack);
  int count = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) count += s.Pixel(x, y) == black;
  // Six pixels of the horizontal line, eight of the vertical one once clipped, less their crossing
  // at (3, 1) counted twice, and three of the diagonal (0, 7), (1, 6), (2, 5): 16.
  EXPECT_EQ(count, 6 + 8 - 1 + 3);
  EXPECT_EQ(s.Pixel(1, 1), black);
  EXPECT_EQ(s.Pixel(6, 1), black);
  EXPECT_EQ(s.Pixel(1, 6), black);
  EXPECT_EQ(s.Pixel(2, 5), black);
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  // Adding 0.5 and taking the floor would fail on more than the ties: 0.49999999999999994 + 0.5
  // rounds up to 1.0, and 4503599627370497 + 0.5 has no double of its own and becomes
  // 4503599627370498. Values beyond 64 bits must stop at the nearest limit.
  const std::pair<double, std::int64_t> cases[] = {
      {84.5, 84}, {105.5, 106}, {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
      {0.49999999999999994, 0}, {2.5000000001, 3}, {-0.4, 0}, {7, 7}, {1e300, INT64_MAX},
      {-1e300, INT64_MIN}, {4503599627370497.0, 4503599627370497}};
  for (auto [value, rounded] : cases) EXPECT_EQ(toolkit::RoundHalfEven(value), rounded) << value;
}

TEST(TextConversion, Windows1252BothWays) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(toolkit::ToAnsi(toolkit::FromAnsi(all)), all);
  // Byte 0x81 has no character in the code page and maps to the control character of the same
  // number, which lets the round trip above hold for every byte from 1 to 255.
  EXPECT_EQ(toolkit::FromAnsi("\x80\x9f\xfa\x81"), u"\u20ac\u0178\u00fa\u0081");
  EXPECT_EQ(toolkit::ToAnsi(u"N\u00famero \u2014 \u20ac"), "N\xfamero \x97 \x80");
  // Outside the code page: one '?' per character, a surrogate pair included.
  EXPECT_EQ(toolkit::ToAnsi(u"\u0101\U0001F600x"), "??x");
  EXPECT_EQ(toolkit::FromUtf8("N\xc3\xbamero \xf0\x9f\x98\x80"), u"N\u00famero \U0001F600");
  EXPECT_EQ(toolkit::ToUtf8(u"N\u00famero \U0001F600"), "N\xc3\xbamero \xf0\x9f\x98\x80");
  // An invalid byte and a sequence cut off by the end each become one U+FFFD. The literal is split
  // because the hex escape would otherwise take the b as a further digit.
  EXPECT_EQ(toolkit::FromUtf8("a\xff" "b\xc3"), u"a\ufffdb\ufffd");
}

class Program : public testing::Test {
 protected:
  void SetUp() override {
    toolkit::ResetProgramEnded();
    toolkit::SetPlatform(&platform_);
  }
  // The observer goes first, as it may refer to locals of a test that has returned; the platform
  // is withdrawn while the member it points to still lives.
  void TearDown() override {
    toolkit::SetYieldObserver(nullptr);
    toolkit::SetPlatform(nullptr);
    toolkit::ResetProgramEnded();
  }
  toolkit::memory::MemoryPlatform platform_;
  toolkit::FormEvents events_;
};

TEST_F(Program, EndingInsideAYieldUnwindsFromIt) {
  int observed = 0;
  toolkit::SetYieldObserver([&] { ++observed; });
  toolkit::YieldEvents();
  EXPECT_EQ(platform_.yieldCount(), 1);
  // EndProgram itself returns after recording the status; it is the yield running this input that
  // throws.
  platform_.QueueInput([] { toolkit::EndProgram(3); });
  try {
    toolkit::YieldEvents();
    FAIL() << "the yield returned after the program ended";
  } catch (const toolkit::ProgramEnded& ended) {
    EXPECT_EQ(ended.status, 3);
  }
  EXPECT_EQ(platform_.quitStatus(), 3);
  // Once ended, every yield throws at once and processes nothing more.
  EXPECT_THROW(toolkit::YieldEvents(), toolkit::ProgramEnded);
  EXPECT_EQ(platform_.yieldCount(), 2);
  EXPECT_EQ(observed, 2);
  // The first status stands: a later end with 5 leaves the 3 in place.
  toolkit::EndProgram(5);
  EXPECT_EQ(toolkit::ProgramEndStatus(), 3);
}

TEST_F(Program, PointerHiddenWhileTheCounterIsBelowZero) {
  EXPECT_EQ(toolkit::ShowCursor(false), -1);
  EXPECT_TRUE(platform_.pointerHidden());
  EXPECT_EQ(toolkit::ShowCursor(false), -2);
  // The counter decides, not the latest call: this one asks to show, but only raises -2 to -1, so
  // the pointer stays hidden.
  EXPECT_EQ(toolkit::ShowCursor(true), -1);
  EXPECT_TRUE(platform_.pointerHidden());
  EXPECT_EQ(toolkit::ShowCursor(true), 0);
  EXPECT_FALSE(platform_.pointerHidden());
  EXPECT_EQ(toolkit::ShowCursor(true), 1);
  EXPECT_FALSE(platform_.pointerHidden());
}

// Once the program has ended a form draws nothing more, whatever it is
// asked: no text (the print position stays), no line, no new back colour
// (which only takes the print position home).
TEST_F(Program, FormsDrawNothingOnceTheProgramHasEnded) {
  toolkit::memory::MemoryForm form(platform_, events_, toolkit::FormStyle{});
  form.Move(0, 0, 40 * 15, 30 * 15);
  // Has to come before the print position is set, since a new back colour takes it home.
  form.SetBackColor(toolkit::kWhite);
  form.SetCurrentX(3);
  form.SetCurrentY(4);
  toolkit::EndProgram(0);
  form.Print(u"x");
  form.Line(0, 0, 39, 29, toolkit::kBlack);
  EXPECT_EQ(form.CurrentX(), 3);
  EXPECT_EQ(form.CurrentY(), 4);
  form.SetBackColor(toolkit::kBlack);
  EXPECT_EQ(form.CurrentY(), 0);
  for (std::uint32_t pixel : Pixels(form.surface())) ASSERT_EQ(pixel, 0xFFFFFFFFu);
}

// A fault inside a handler is reported, in the error box too, and ends the
// program with its own status: never an abort through the toolkit's frames.
TEST_F(Program, UnexpectedFaultInAHandlerIsReported) {
  // EXPECT_EXIT runs the handler in a child process and matches its error output, so the exit
  // doesn't end the test run. The int thrown below carries no message, so only the general text is
  // expected.
  EXPECT_EXIT(toolkit::RunHandler([] { throw std::runtime_error("sin memoria"); }),
              testing::ExitedWithCode(toolkit::kExitFault), "tezsaver: Error inesperado: sin memoria");
  EXPECT_EXIT(toolkit::RunHandler([] { throw 7; }), testing::ExitedWithCode(toolkit::kExitFault),
              "Error inesperado");
  // The end of the program is no fault.
  toolkit::RunHandler([] { throw toolkit::ProgramEnded{0}; });
}

TEST(Random, OneSequenceInTheHalfOpenUnitInterval) {
  toolkit::Randomize(42);
  std::vector<double> first;
  double sum = 0;
  for (int i = 0; i < 100000; ++i) {
    const double r = toolkit::Rnd();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    sum += r;
    if (i < 5) first.push_back(r);
  }
  // The mean of 100000 uniform draws has a standard deviation of about 0.0009, so 0.01 leaves wide
  // room for an even generator and still catches a skewed one.
  EXPECT_NEAR(sum / 100000, 0.5, 0.01);
  toolkit::Randomize(42);
  // Seeding with 42 again must replay the sequence from its first value, not carry on from draw
  // 100000.
  for (double r : first) EXPECT_EQ(toolkit::Rnd(), r);
  toolkit::Randomize();
  const double a = toolkit::Rnd();
  toolkit::Randomize();
  EXPECT_NE(toolkit::Rnd(), a);
  toolkit::SetRandomSource([] { return 0.25; });
  EXPECT_EQ(toolkit::Rnd(), 0.25);
  // Without this, later draws in the same process would still come from the constant source.
  toolkit::SetRandomSource(nullptr);
}

TEST(BindFunction, FindsTheLibraryBesideTheProgram) {
  // The library lies beside the test, as beside the program, and nowhere on
  // the system's search path.
  void* f = toolkit::BindFunction(toolkit::Library::kVekapi, "VEKPadR");
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(toolkit::BindFunction(toolkit::Library::kVekapi, "VEKPadR"), f);
}

// GoogleTest runs suites whose names end in DeathTest before the others. The pattern also fixes
// the order of the message: function, library, then the loader's reason.
TEST(BindFunctionDeathTest, MissingFunctionEndsWithBothNamedAndTheReason) {
  EXPECT_EXIT(toolkit::BindFunction(toolkit::Library::kVekapi, "VEKNoSuchFunction"),
              testing::ExitedWithCode(toolkit::kExitNoLibrary),
              "VEKNoSuchFunction.*libvekapi\\.so.*undefined symbol");
}

// Unlike BindFunction, which exits, OpenLibrary hands the failure back as null and leaves the
// loader's text in the string.
TEST(BindFunction, LoaderSaysWhyALibraryFailed) {
  std::string error;
  EXPECT_EQ(toolkit::system::OpenLibrary("/nonexistent/libvekapi.so", error), nullptr);
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

}  // namespace
