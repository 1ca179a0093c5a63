/*
 * Measures and draws single lines of text with FreeType, in a face that fontconfig finds for the
 * name, size and weight set. The setters drop the loaded face when a value really changes, and
 * Load() opens it again at the next measurement or drawing. Width() and Draw() advance the pen by
 * the same unrounded amounts, so the measured width fits the drawn line. Without a usable face,
 * sizes are 0 and nothing is drawn.
 */
#include "toolkit/font_text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// Debian 12's fontconfig loses a few hundred bytes while it parses its
// configuration, in every program that uses it: not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace toolkit {

namespace {

// Light hinting and the faces' own advances, each glyph placed at the
// nearest pixel, as the Qt backend lays a line out: the same widths there.
constexpr FT_Int32 kLoad = FT_LOAD_TARGET_LIGHT;
// The linear advance is 16.16 fixed point, in pixels and not rounded by hinting: 458752 is 7.0.
double Advance(FT_GlyphSlot glyph) { return glyph->linearHoriAdvance / 65536.0; }

// The faces of the forms that few systems have, and the one that stands in
// for both with the same measures.
std::string FamilyFor(std::u16string_view name) {
  if (name == u"Arial" || name == kFormFont.name) return "Liberation Sans";
  return toolkit::ToUtf8(name);
}

// Made at first use and shared by all FontText objects; a failure is kept as null and not tried
// again. It is not released here, as open faces depend on it.
FT_Library FreeTypeLibrary() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) return static_cast<FT_Library>(nullptr);
    return l;
  }();
  return library;
}

}  // namespace

// Owns the FreeType face. While `face` is null both measures stay 0, which is how a failed load
// looks to the callers.
struct FontText::Face {
  FT_Face face = nullptr;
  double ascent = 0;  // pixels
  double height = 0;  // pixels, a line
  ~Face() {
    if (face != nullptr) FT_Done_Face(face);
  }
};

// Defined after Face is complete, because destroying face_ needs Face's destructor.
FontText::FontText() = default;
FontText::~FontText() = default;

void FontText::SetName(std::u16string_view name) {
  if (name == name_) return;
  name_ = name;
  face_.reset();
}

void FontText::SetPoints(double points) {
  if (points == points_) return;
  points_ = points;
  face_.reset();
}

void FontText::SetBold(bool bold) {
  if (bold == bold_) return;
  bold_ = bold;
  face_.reset();
}

// Gives a Face in every case, never null; callers check its `face` member before using glyphs.
FontText::Face* FontText::Load() {
  if (face_) return face_.get();
  // Stored before the search, so that a failure is remembered too: the search and its message are
  // not repeated until a setter changes something.
  face_ = std::make_unique<Face>();
  if (FreeTypeLibrary() == nullptr || points_ <= 0) return face_.get();
  FcPattern* pattern = FcPatternCreate();
  const std::string family = FamilyFor(name_);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold_ ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  // Both substitutions must come before the match: they add the configured aliases and fill in the
  // defaults. FcFontMatch() then gives the nearest font, which may be of another family.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return face_.get();
  FcChar8* file = nullptr;
  int index = 0;
  // The file name belongs to `match`, so the match is destroyed only after the face is opened.
  FcPatternGetString(match, FC_FILE, 0, &file);
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  if (file != nullptr &&
      FT_New_Face(FreeTypeLibrary(), reinterpret_cast<const char*>(file), index, &face_->face) == 0) {
    FT_Face f = face_->face;
    // FreeType takes the size in 64ths of a point, so 8.25 points are 528; a width of 0 means the
    // same as the height.
    FT_Set_Char_Size(f, 0, static_cast<FT_F26Dot6>(std::lround(points_ * 64)),
                     static_cast<FT_UInt>(kStandardDotsPerInch),
                     static_cast<FT_UInt>(kStandardDotsPerInch));
    // A line is the face's ascent and descent at the size, unrounded, as
    // the forms measure it: "Arial" at 6 points is 9 pixels high.
    const double pixels = points_ * kStandardDotsPerInch / 72.0;
    // A face that is not scalable may report 0 units, which would divide by zero below.
    const double units = f->units_per_EM > 0 ? f->units_per_EM : 2048.0;
    face_->ascent = pixels * f->ascender / units;
    // The descender is normally negative, below the baseline, so subtracting it adds its depth.
    face_->height = pixels * (f->ascender - f->descender) / units;
  } else {
    face_->face = nullptr;
    std::fprintf(stderr, "tezsaver: no hay tipo de letra para \"%s\"; el texto no se ve\n",
                 family.c_str());
  }
  FcPatternDestroy(match);
  return face_.get();
}

double FontText::Height() { return std::ceil(Load()->height); }

double FontText::Width(std::u16string_view text) {
  Face* face = Load();
  if (face->face == nullptr) return 0;
  double pen = 0;
  for (char16_t c : text) {
    if (FT_Load_Char(face->face, c, kLoad) == 0) pen += Advance(face->face->glyph);
  }
  // The small amount taken off keeps a rounding error in the sum from costing a pixel:
  // 21.0000000001 gives 21, not 22.
  return std::ceil(pen - 1e-9);
}

// Here y is the top of the line, not the baseline. The result encloses the pixels really changed,
// after clipping to the surface, and is empty when there are none.
TextBox FontText::Draw(Surface& surface, double x, double y, std::u16string_view text,
                      Color color) {
  Face* face = Load();
  if (face->face == nullptr || surface.Width() == 0 || surface.Height() == 0) return {};
  const int baseline = static_cast<int>(std::lround(y + face->ascent));
  double pen = x;
  // The box starts inside out, so the first pixel painted sets all four sides; if none is, right
  // stays at or below left and the end returns an empty box.
  int left = surface.Width(), top = surface.Height(), right = 0, bottom = 0;
  for (char16_t c : text) {
    if (FT_Load_Char(face->face, c, kLoad | FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot glyph = face->face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    // Only the glyph's place is rounded, the pen keeps its fraction: advances of 6.4 put glyphs at
    // 0, 6 and 13, without the error adding up.
    const int gx = static_cast<int>(std::lround(pen)) + glyph->bitmap_left;
    const int gy = baseline - glyph->bitmap_top;
    pen += Advance(glyph);
    // The loop reads one coverage byte a pixel, so bitmaps of other layouts are passed over, after
    // the pen has moved on.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const int py = gy + static_cast<int>(row);
      if (py < 0 || py >= surface.Height()) continue;
      std::uint32_t* line = surface.Row(py);
      // Rows are `pitch` bytes apart, which may differ from the width.
      const unsigned char* coverage = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      for (unsigned col = 0; col < bitmap.width; ++col) {
        const int px = gx + static_cast<int>(col);
        const unsigned a = coverage[col];
        if (a == 0 || px < 0 || px >= surface.Width()) continue;
        const std::uint32_t d = line[px];
        // Blends by coverage, the 127 rounding to nearest: from 200 to 0 at 128 gives (25400 +
        // 127) / 255 = 100. Coverage of 255 gives the text colour exactly.
        const auto mix = [a](unsigned from, unsigned to) {
          return (from * (255 - a) + to * a + 127) / 255;
        };
        const unsigned r = mix((d >> 16) & 0xFF, color.r);
        const unsigned g = mix((d >> 8) & 0xFF, color.g);
        const unsigned b = mix(d & 0xFF, color.b);
        line[px] = 0xFF000000u | (r << 16) | (g << 8) | b;
        left = std::min(left, px);
        right = std::max(right, px + 1);
        top = std::min(top, py);
        bottom = std::max(bottom, py + 1);
      }
    }
  }
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

}  // namespace toolkit
