/*
 * Turns a TrueType font's bytes into glyph quads over a picture in the atlas, and measures UTF-8
 * text with them. LoadBytes has TrueTypeCheck examine the tables, then the outline of each code
 * point to be baked, before stb draws any; the atlas is touched only after that. FitFontSize
 * measures line by line through LineWidth, which decodes with NextCodepoint and looks glyphs up
 * with Find. Widths stay in baked pixels until FitFontSize scales them.
 */
#include "platform/render/font.h"
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include "platform/core/read_file.h"
#include "platform/render/font_check.h"

#include <stb/stb_truetype.h>  // implemented once in platform/core/stb_libraries.cpp

namespace pf {

// The caller keeps i below end. Whatever the bytes, i moves on by at least one, so a loop over a
// text ends. E2 82 AC builds up as 0x2, 0x82, 0x20AC.
uint32_t NextCodepoint(const std::string& s, size_t& i, size_t end) {
  uint8_t c = uint8_t(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (extra < 0 || i + size_t(extra) >= end) {
    ++i;
    return 0xFFFD;
  }
  uint32_t cp = extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k <= extra; ++k) {
    uint8_t d = uint8_t(s[i + size_t(k)]);
    if ((d >> 6) != 2) {
      // Skips only the bytes accepted so far, so the one that broke the sequence is decoded
      // afresh: E2 82 41 gives U+FFFD, then 'A'.
      i += size_t(k);
      return 0xFFFD;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  i += size_t(extra) + 1;
  return cp;
}

bool Font::Load(const std::string& path, Atlas& atlas, std::string* error) {
  std::string bytes, why;
  if (ReadRegularFile(path, kMaxFontBytes, bytes, why) != ReadStatus::Ok) {
    if (error) *error = "cannot read the font file " + path + " (" + why + ")";
    return false;
  }
  return LoadBytes(bytes, path, atlas, error);
}

bool Font::LoadBytes(const std::string& bytes, const std::string& name, Atlas& atlas, std::string* error) {
  auto fail = [&](const std::string& m) {
    if (error) *error = m;
    return false;
  };
  std::vector<unsigned char> ttf(bytes.begin(), bytes.end());
  TrueTypeCheck check(ttf.data(), ttf.size());
  // Structure has to pass first: the Glyph calls further down use the table positions it records,
  // and stb is never told how long the buffer is.
  if (std::string why = check.Structure(); !why.empty()) return fail(name + " is not a usable TrueType font: " + why);
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, ttf.data(), 0)) return fail(name + " is not a TrueType font");

  // The width of 1016 plus Allocate's border of two texels on each side makes 1020, which still
  // fits the 1024 atlas.
  constexpr int kW = Atlas::kSize - 8, kH = 384;
  std::vector<unsigned char> bitmap(size_t(kW) * kH, 0);
  stbtt_pack_context pc;
  if (!stbtt_PackBegin(&pc, bitmap.data(), kW, kH, 0, 1, nullptr)) return fail("cannot bake " + name);

  // Letters and signs a label may need beyond ASCII and Latin-1.
  static int extras[] = {0x2022, 0x2026, 0x20AC, 0x2190, 0x2191, 0x2192, 0x2193, 0x2605, 0x2606,
                         0x2665, 0x2713, 0x2715, 0x00D7, 0x2212, 0x2013, 0x2014, 0x2018, 0x2019,
                         0x201C, 0x201D, 0x25B6, 0x25C0, 0x266A, 0x266B, 0x2699, 0x2302, 0xFFFD};
  constexpr int kExtras = int(sizeof(extras) / sizeof(extras[0]));
  // The entries start zeroed, so a glyph the packer leaves out has no size and no advance.
  std::vector<stbtt_packedchar> ascii(95), latin(96), more(kExtras);
  stbtt_pack_range ranges[3] = {};
  ranges[0].font_size = kBakedSize;
  ranges[0].first_unicode_codepoint_in_range = 32;
  ranges[0].num_chars = 95;
  ranges[0].chardata_for_range = ascii.data();
  ranges[1].font_size = kBakedSize;
  ranges[1].first_unicode_codepoint_in_range = 160;
  ranges[1].num_chars = 96;
  ranges[1].chardata_for_range = latin.data();
  ranges[2].font_size = kBakedSize;
  ranges[2].array_of_unicode_codepoints = extras;
  ranges[2].num_chars = kExtras;
  ranges[2].chardata_for_range = more.data();
  // Every glyph the ranges reach must be sound before stb draws it.
  // stb's packer places a glyph wider than the bake bitmap at its left edge
  // and its rows would run past the bitmap's end: such a glyph is refused.
  const float bakeScale = stbtt_ScaleForPixelHeight(&info, kBakedSize);
  // A code point the font lacks yields glyph 0, which is then the one checked. The box is asked
  // for only once the outline has passed, because stb reads glyph data to find it. The + 1 is the
  // padding pixel given to stbtt_PackBegin, and the 64-bit sums cannot overflow.
  auto checkCodepoint = [&](int cp) {
    int glyph = stbtt_FindGlyphIndex(&info, cp);
    std::string why = check.Glyph(uint32_t(glyph));
    if (why.empty()) {
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      stbtt_GetGlyphBitmapBox(&info, glyph, bakeScale, bakeScale, &x0, &y0, &x1, &y1);
      if (int64_t(x1) - x0 + 1 > kW || int64_t(y1) - y0 + 1 > kH)
      {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", unsigned(cp));
        why = "glyph " + std::to_string(glyph) + " (" + code + ") is larger than the font's bake bitmap";
      }
    }
    return why.empty() ? why : name + " is not a usable TrueType font: " + why;
  };
  for (int cp = 32; cp < 127; ++cp)
    if (std::string why = checkCodepoint(cp); !why.empty()) { stbtt_PackEnd(&pc); return fail(why); }
  for (int cp = 160; cp < 256; ++cp)
    if (std::string why = checkCodepoint(cp); !why.empty()) { stbtt_PackEnd(&pc); return fail(why); }
  for (int cp : extras)
    if (std::string why = checkCodepoint(cp); !why.empty()) { stbtt_PackEnd(&pc); return fail(why); }
  stbtt_PackSetOversampling(&pc, 1, 1);
  stbtt_PackFontRanges(&pc, ttf.data(), 0, ranges, 3);  // glyphs that do not fit stay empty
  stbtt_PackEnd(&pc);

  AtlasRegion region;
  if (!atlas.Allocate(kW, kH, region)) return fail("no room for the font in the atlas");
  atlas.PutAlpha(region, bitmap.data(), kW);

  float scale = stbtt_ScaleForPixelHeight(&info, kBakedSize);
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
  ascent_ = float(asc) * scale;
  descent_ = float(desc) * scale;
  lineGap_ = float(gap) * scale;

  // stb's offsets run down from the baseline and Glyph's run up: yoff -30 and yoff2 5 become y1 30
  // and y0 -5. The packed positions count from the bake bitmap's corner, so the region's corner is
  // added.
  auto toGlyph = [&](const stbtt_packedchar& p) {
    Glyph g;
    g.x0 = p.xoff;
    g.x1 = p.xoff2;
    g.y1 = -p.yoff;   // top, y up
    g.y0 = -p.yoff2;  // bottom
    g.uv0 = {(float(region.x) + p.x0) / Atlas::kSize, (float(region.y) + p.y0) / Atlas::kSize};
    g.uv1 = {(float(region.x) + p.x1) / Atlas::kSize, (float(region.y) + p.y1) / Atlas::kSize};
    g.advance = p.xadvance;
    return g;
  };
  ascii_.clear();
  others_.clear();
  for (auto& p : ascii) ascii_.push_back(toGlyph(p));
  for (int i = 0; i < 96; ++i) others_[uint32_t(160 + i)] = toGlyph(latin[size_t(i)]);
  // U+00D7 is in Latin-1 and in the extras; the entry written here replaces the earlier one.
  for (int i = 0; i < kExtras; ++i) others_[uint32_t(extras[i])] = toGlyph(more[size_t(i)]);
  loaded_ = true;
  return true;
}

// The pointer leads into ascii_ or others_, so it goes stale when LoadBytes clears them. Control
// characters such as '\n' get '?' too, which is why text is cut into lines before it is measured.
const Glyph* Font::Find(uint32_t cp) const {
  if (!loaded_) return nullptr;
  if (cp >= 32 && cp <= 126) return &ascii_[cp - 32];
  auto it = others_.find(cp);
  if (it != others_.end()) return &it->second;
  return &ascii_['?' - 32];
}

float Font::LineWidth(const std::string& s, size_t begin, size_t end) const {
  float w = 0;
  size_t i = begin;
  while (i < end) {
    uint32_t cp = NextCodepoint(s, i, end);
    if (const Glyph* g = Find(cp)) w += g->advance;
  }
  return w;
}

float FitFontSize(const Font& font, const std::string& text, float fontSize, Vec2 box) {
  if (!font.loaded() || fontSize <= 0 || text.empty()) return fontSize;
  float widest = 0;
  size_t lines = 0, begin = 0;
  // With <= a trailing '\n' counts one more, empty line: "a\n" has two.
  while (begin <= text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    widest = std::max(widest, font.LineWidth(text, begin, end));
    ++lines;
    begin = end + 1;
  }
  float k = fontSize / Font::kBakedSize;
  float size = fontSize;
  // At size 28, k is 0.5: a widest line of 400 baked pixels takes 200, a box 100 wide offers 86,
  // and the size becomes 28 * 86 / 200 = 12.04. The divisor is above zero whenever the test holds.
  if (box.x > 0 && widest * k > box.x * kLabelFill) size = fontSize * box.x * kLabelFill / (widest * k);
  float tall = font.lineHeight() * k * float(lines);
  // The height can only lower the size the width left, so the tighter side decides.
  if (box.y > 0 && tall > box.y * 0.95f) size = std::min(size, fontSize * box.y * 0.95f / tall);
  return size;
}

}  // namespace pf
