/*
 * Measures and draws text with a face that fontconfig finds and FreeType loads. Name, size and
 * weight are only noted when set; a change drops the face, and the next measuring or drawing call
 * looks it up again through CurrentFace. Width and Draw walk the same characters and add up the
 * same unrounded advances, so that measured and drawn text agree. Without a face they return 0 and
 * nothing is drawn.
 */
#include "toolkit/wayland/wayland_text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kDotsPerInch = 96.0;
// Hinted only up and down, the glyphs placed at their unrounded advances:
// the text keeps the width the face gives it at any size.
constexpr FT_Int32 kLoad = FT_LOAD_TARGET_LIGHT;

// The advance is 16.16 fixed point: 491520 is 7.5 pixels.
double Advance(FT_GlyphSlot glyph) { return glyph->linearHoriAdvance / 65536.0; }

FT_Library Library() {
  // Made at first use and kept for the whole run; a failure is kept too, and CurrentFace then
  // finds no face.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) made = nullptr;
    return made;
  }();
  return library;
}

std::string FamilyFor(const std::string& name) {
  if (name == "MS Sans Serif" || name == "Arial") return "Liberation Sans";
  return name;
}

// The characters of the text, a surrogate pair taken as one.
template <typename F>
void ForEachChar(std::u16string_view text, F&& f) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its
      // partner goes through as it is.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    f(c);
  }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Debian 12's fontconfig loses a few hundred bytes while it parses its
// configuration, in every program that uses it: not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

struct WaylandText::Face {
  FT_Face face = nullptr;
  ~Face() {
    if (face != nullptr) FT_Done_Face(face);
  }
};

WaylandText::WaylandText() : name_("MS Sans Serif") {}
WaylandText::~WaylandText() = default;

void WaylandText::SetName(std::u16string_view name) {
  std::string ascii;
  // Each UTF-16 unit outside ASCII becomes one question mark, so names that differ only there
  // count as the same.
  for (char16_t c : name) ascii.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  if (ascii == name_) return;
  name_ = ascii;
  face_.reset();
}

void WaylandText::SetPoints(double points) {
  if (points == points_) return;
  points_ = points;
  face_.reset();
}

void WaylandText::SetBold(bool bold) {
  if (bold == bold_) return;
  bold_ = bold;
  face_.reset();
}

WaylandText::Face* WaylandText::CurrentFace() {
  // No Face object means not looked up yet; one holding null means the lookup failed. The failure
  // is remembered, so the search and its message are not repeated at each call until name, size or
  // weight changes.
  if (face_) return face_->face != nullptr ? face_.get() : nullptr;
  face_ = std::make_unique<Face>();
  if (Library() == nullptr) return nullptr;
  const std::string family = FamilyFor(name_);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold_ ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  // Both substitutions must come before the match, which needs the configuration's aliases and
  // defaults filled into the pattern.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  FcChar8* file = nullptr;
  int index = 0;
  // The file name belongs to the match, so the match is destroyed only after the face has been
  // opened.
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    if (FT_New_Face(Library(), reinterpret_cast<const char*>(file), index, &face_->face) != 0) {
      face_->face = nullptr;
    }
  }
  if (match != nullptr) FcPatternDestroy(match);
  if (face_->face == nullptr) {
    std::fprintf(stderr, "tezsaver: no hay tipo de letra para \"%s\"; el texto no se ve\n",
                 family.c_str());
    return nullptr;
  }
  // The size goes in as 26.6 points: 8.25 becomes 528, which at 96 dpi is 11 pixels to the em. The
  // width of 0 means the same as the height.
  FT_Set_Char_Size(face_->face, 0, static_cast<FT_F26Dot6>(std::lround(points_ * 64)),
                   static_cast<FT_UInt>(kDotsPerInch), static_cast<FT_UInt>(kDotsPerInch));
  return face_.get();
}

// The font's own ascent and descent at the size, unrounded (26.6): the hinted
// metrics round each outwards, a pixel taller than the line is.
double WaylandText::Ascent(Face* face) {
  // Font units times the 16.16 scale give 26.6 pixels: an ascender of 1854 in an em of 2048, at 11
  // pixels, gives 637, or about 9.95.
  return FT_MulFix(face->face->ascender, face->face->size->metrics.y_scale) / 64.0;
}

int WaylandText::LineHeight() {
  Face* face = CurrentFace();
  if (face == nullptr) return 0;
  // The descender is negative below the baseline; the minus turns it into a height to add.
  const double descent = -FT_MulFix(face->face->descender, face->face->size->metrics.y_scale) / 64.0;
  // The small amount taken off keeps a sum a hair above a whole number, through floating-point
  // error, from gaining a pixel.
  return static_cast<int>(std::ceil(Ascent(face) + descent - 1e-9));
}

int WaylandText::Width(std::u16string_view text) {
  Face* face = CurrentFace();
  if (face == nullptr) return 0;
  double pen = 0;
  ForEachChar(text, [&](char32_t c) {
    if (FT_Load_Char(face->face, c, kLoad) == 0) pen += Advance(face->face->glyph);
  });
  // Rounded up once, at the end: three advances of 5.4 make 16.2 and so 17, where rounding each
  // would make 18. A character that fails to load adds nothing.
  return static_cast<int>(std::ceil(pen - 1e-9));
}

int WaylandText::Draw(toolkit::Surface& surface, int x, int y, std::u16string_view text,
                      toolkit::Color color) {
  Face* face = CurrentFace();
  if (face == nullptr) return 0;
  // The y given is the top of the line, not the baseline.
  const int baseline = y + static_cast<int>(std::lround(Ascent(face)));
  double pen = x;
  int right = x;
  ForEachChar(text, [&](char32_t c) {
    if (FT_Load_Char(face->face, c, kLoad | FT_LOAD_RENDER) != 0) return;
    const FT_GlyphSlot glyph = face->face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    // Only the glyph's place is rounded; the pen keeps its fraction, so rounding errors do not add
    // up along the line.
    const int left = static_cast<int>(std::lround(pen)) + glyph->bitmap_left;
    const int top = baseline - glyph->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const int py = top + static_cast<int>(row);
      // Rows and pixels outside the surface are skipped, so text may start at negative coordinates
      // or run past the edges.
      if (py < 0 || py >= surface.Height()) continue;
      std::uint32_t* line = surface.Row(py);
      const unsigned char* coverage = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      for (unsigned col = 0; col < bitmap.width; ++col) {
        const int px = left + static_cast<int>(col);
        // A one-bit glyph packs eight pixels to a byte, the leftmost highest: column 10 is bit 5
        // of byte 1. Its bits become coverage 0 or 255.
        const unsigned a = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                               ? ((coverage[col / 8] >> (7 - col % 8)) & 1u) * 255u
                               : coverage[col];
        if (a == 0 || px < 0 || px >= surface.Width()) continue;
        const std::uint32_t under = line[px];
        const auto mix = [a](unsigned from, unsigned to) {
          // The 127 rounds to the nearest: coverage 128 of black over white gives 32512 / 255, so
          // 127. Coverage 255 gives exactly the text's colour.
          return (from * (255u - a) + to * a + 127u) / 255u;
        };
        line[px] = 0xFF000000u | (mix((under >> 16) & 0xFF, color.r) << 16) |
                   (mix((under >> 8) & 0xFF, color.g) << 8) | mix(under & 0xFF, color.b);
      }
    }
    right = std::max(right, left + static_cast<int>(bitmap.width));
    pen += Advance(glyph);
  });
  // The larger of the inked edge and the pen, since a last glyph may reach past its advance. The
  // surface's Changed is not called here, unlike in the picture box's Render.
  return std::max(right, static_cast<int>(std::ceil(pen))) - x;
}
