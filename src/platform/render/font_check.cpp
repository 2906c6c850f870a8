/*
 * Checks a TrueType font's raw bytes against their bounds before stb reads them, and gives the
 * reason for a refusal as text, empty when there is none. Structure comes first: it finds the
 * tables through Table, keeps their positions and counts in members, and hands the character map
 * to CheckCmap. Glyph relies on those members and measures an outline with Extent, which recurses
 * through the parts of composites and remembers its result for each glyph.
 */
#include "platform/render/font_check.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pf {

namespace {
constexpr double kMaxCoordinate = 32000;  // stb stores points as 16-bit numbers
// Ends the recursion for a composite that contains itself: a glyph's result is stored only when
// its measuring is over, so a loop would not meet a stored one.
constexpr int kMaxCompositeDepth = 8;
}  // namespace

// Reads the directory records unchecked, so Structure tests the directory's length before the
// first call. The first record with the tag decides, as in stb's own lookup. minLength covers the
// fixed fields that are read later without another check.
bool TrueTypeCheck::Table(const char tag[4], size_t minLength, size_t& at, size_t& length, std::string& why) {
  uint32_t n = U16(4);
  for (uint32_t i = 0; i < n; ++i) {
    size_t rec = 12 + 16 * size_t(i);
    if (std::memcmp(d_ + rec, tag, 4) != 0) continue;
    at = U32(rec + 8);
    length = U32(rec + 12);
    if (!Fits(at, length, size_) || length < minLength) {
      why = std::string("table '") + std::string(tag, 4) + "' is cut short";
      return false;
    }
    return true;
  }
  why = std::string("no '") + std::string(tag, 4) + "' table";
  return false;
}

std::string TrueTypeCheck::CheckCmap(size_t cmap, size_t cmapEnd) {
  // The subtable stb settles on: the last Unicode one listed.
  uint32_t records = U16(cmap + 2);
  if (!Fits(cmap + 4, 8 * size_t(records), cmapEnd)) return "cmap records are cut short";
  // Zero stands for none found; a subtable that is accepted has a non-zero offset.
  size_t sub = 0;
  for (uint32_t i = 0; i < records; ++i) {
    size_t rec = cmap + 4 + 8 * size_t(i);
    uint32_t platform = U16(rec), encoding = U16(rec + 2);
    if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
      uint32_t off = U32(rec + 4);
      if (off == 0 || !Fits(cmap, off, cmapEnd)) return "a cmap subtable lies outside its table";
      sub = cmap + off;
    }
  }
  if (sub == 0) return "no Unicode cmap";
  if (!Fits(sub, 4, cmapEnd)) return "the cmap subtable is cut short";
  size_t left = cmapEnd - sub;
  switch (U16(sub)) {
    case 0:
      // Six header bytes and one glyph byte for each of 256 codes.
      if (left < 262 || left < U16(sub + 2)) return "the cmap subtable is cut short";
      return {};
    case 6:
      if (left < 10 || left < 10 + 2 * size_t(U16(sub + 8))) return "the cmap subtable is cut short";
      return {};
    case 4: {
      if (left < 14) return "the cmap subtable is cut short";
      size_t seg = U16(sub + 6) >> 1;
      // Fourteen header bytes, four arrays with a 16-bit entry per segment (ends, starts, deltas,
      // offsets) and two bytes of padding after the ends.
      if (seg == 0 || left < 16 + 8 * seg) return "the cmap subtable is cut short";
      // stb's binary search trusts these three; they follow from the count.
      size_t range = 1;
      int selector = 0;
      // For 39 segments range is 32, selector 5 and the shift 7; the font stores range and shift
      // doubled, as 64 and 14, hence the >> 1 below.
      while (range * 2 <= seg) { range *= 2; ++selector; }
      if ((U16(sub + 8) >> 1) != range || U16(sub + 10) != uint32_t(selector) || (U16(sub + 12) >> 1) != seg - range)
        return "the cmap search fields do not match its segments";
      for (size_t i = 0; i < seg; ++i) {
        size_t offAt = sub + 16 + 6 * seg + 2 * i;
        uint32_t off = U16(offAt);
        if (off == 0) continue;
        uint32_t start = U16(sub + 16 + 2 * seg + 2 * i), last = U16(sub + 14 + 2 * i);
        if (last < start) continue;  // stb never reaches the array then
        // The offset counts from its own place in the table: codes 32 to 126 with offset 200 need
        // 200 + 2 * 94 + 2 = 390 bytes from there.
        if (!Fits(offAt, off + 2 * size_t(last - start) + 2, cmapEnd)) return "a cmap segment points outside its table";
      }
      return {};
    }
    case 12:
    case 13:
      // Dividing the space left, rather than multiplying the count, keeps a huge group count from
      // overflowing.
      if (left < 16 || (left - 16) / 12 < U32(sub + 12)) return "the cmap subtable is cut short";
      return {};
    default:
      return "the cmap subtable has a format stb cannot read";
  }
}

std::string TrueTypeCheck::Structure() {
  if (size_ < 12) return "too short for a font";
  uint32_t version = U32(0);
  if (version != 0x00010000 && version != 0x74727565 /* 'true' */)
    return "not a TrueType font (collections and CFF outlines are not read)";
  if (!Fits(12, 16 * size_t(U16(4)), size_)) return "the table directory is cut short";
  std::string why;
  size_t len = 0, cmap = 0, cmapLen = 0, maxp = 0, hheaLen = 0, headLen = 0;
  if (!Table("head", 54, head_, headLen, why) || !Table("hhea", 36, hhea_, hheaLen, why) ||
      !Table("hmtx", 0, hmtx_, hmtxLen_, why) || !Table("maxp", 6, maxp, len, why) ||
      !Table("loca", 0, loca_, locaLen_, why) || !Table("glyf", 0, glyf_, glyfLen_, why) ||
      !Table("cmap", 4, cmap, cmapLen, why))
    return why;
  locFormat_ = int(U16(head_ + 50));
  if (locFormat_ > 1) return "unknown glyph location format";
  uint32_t unitsPerEm = U16(head_ + 18);
  if (unitsPerEm < 16 || unitsPerEm > 16384) return "units per em out of range";
  // stb divides by this difference to get the scale for a pixel height, so it must be clearly
  // positive.
  if (S16(hhea_ + 4) - S16(hhea_ + 6) < 16) return "ascent and descent leave no height";
  numGlyphs_ = U16(maxp + 4);
  if (numGlyphs_ == 0) return "no glyphs";
  numLong_ = U16(hhea_ + 34);
  if (numLong_ == 0 || numLong_ > numGlyphs_) return "the horizontal metrics count is out of range";
  // The first numLong_ glyphs take 4 bytes (advance and bearing), the others 2: 300 glyphs with
  // 250 long ones need 1100.
  if (hmtxLen_ < 4 * size_t(numLong_) + 2 * size_t(numGlyphs_ - numLong_)) return "table 'hmtx' is cut short";
  size_t entry = locFormat_ == 0 ? 2 : 4;
  if (locaLen_ < entry * (size_t(numGlyphs_) + 1)) return "table 'loca' is cut short";
  size_t prev = 0;
  // There is one location more than glyphs, as glyph g runs from entry g to entry g + 1. Rising
  // offsets keep b - a in Extent from wrapping below zero. Format 0 stores halved offsets.
  for (uint32_t g = 0; g <= numGlyphs_; ++g) {
    size_t off = locFormat_ == 0 ? 2 * size_t(U16(loca_ + 2 * g)) : size_t(U32(loca_ + 4 * size_t(g)));
    if (off < prev || off > glyfLen_) return "glyph locations run backwards or outside 'glyf'";
    prev = off;
  }
  extents_.assign(numGlyphs_, 0);
  return CheckCmap(cmap, cmap + cmapLen);
}

// Returns the largest absolute coordinate of glyph g, in font units, or -1 with `why` set.
// extents_ holds 0 for a glyph not measured yet, -1 for a damaged one and otherwise the extent
// plus 1, so that an empty glyph's 0 still counts as measured.
double TrueTypeCheck::Extent(uint32_t g, int depth, std::string& why) {
  if (g >= numGlyphs_) return 0;  // stb draws nothing for it
  if (extents_[g] != 0) {
    if (extents_[g] < 0) why = "glyph " + std::to_string(g) + " is damaged";
    return extents_[g] < 0 ? -1 : extents_[g] - 1;
  }
  auto bad = [&](const std::string& what) {
    why = "glyph " + std::to_string(g) + ": " + what;
    extents_[g] = -1;
    return -1.0;
  };
  if (depth > kMaxCompositeDepth) return bad("composites nested too deep (or in a loop)");
  size_t a = locFormat_ == 0 ? 2 * size_t(U16(loca_ + 2 * g)) : size_t(U32(loca_ + 4 * size_t(g)));
  size_t b = locFormat_ == 0 ? 2 * size_t(U16(loca_ + 2 * g + 2)) : size_t(U32(loca_ + 4 * size_t(g) + 4));
  if (a == b) { extents_[g] = 1; return 0; }  // an empty glyph
  size_t at = glyf_ + a, end = glyf_ + b;
  if (b - a < 10) return bad("header cut short");
  int32_t contours = S16(at);
  if (S16(at + 2) > S16(at + 6) || S16(at + 4) > S16(at + 8)) return bad("its box is upside down");
  double extent = 0;
  if (contours > 0) {
    size_t ends = at + 10;
    if (!Fits(ends, 2 * size_t(contours) + 2, end)) return bad("contours cut short");
    // The last contour's entry is the index of the last point, so the count is one more.
    size_t points = 1 + U16(ends + 2 * size_t(contours) - 2);
    size_t p = ends + 2 * size_t(contours);
    size_t ins = U16(p);
    p += 2;
    if (!Fits(p, ins, end)) return bad("instructions cut short");
    p += ins;
    // Flags, with repeats, then the x and y deltas they describe.
    std::vector<uint8_t> flags;
    flags.reserve(points);
    while (flags.size() < points) {
      if (p >= end) return bad("flags cut short");
      uint8_t f = d_[p++];
      size_t repeat = 0;
      if (f & 8) {
        if (p >= end) return bad("flags cut short");
        repeat = d_[p++];
      }
      // A repeat count may run past the last point; the surplus is dropped so that there is
      // exactly one flag per point.
      for (size_t k = 0; k <= repeat && flags.size() < points; ++k) flags.push_back(f);
    }
    // stb starts a contour at each point after an end point it reaches, and
    // one that starts off the curve reads the point after it: at the last
    // point that is past the glyph's points.
    for (size_t start = 0, c = 0; start < points && c < size_t(contours); ++c) {
      if (!(flags[start] & 1) && start + 1 >= points) return bad("its last contour is one point off the curve");
      size_t next = size_t(U16(ends + 2 * c)) + 1;
      if (next <= start) break;  // stb never reaches an end point behind it
      start = next;
    }
    // All the x deltas come before the y deltas, hence two passes over the flags. A short delta is
    // one byte with its sign in sameBit; without shortBit, sameBit means the coordinate is
    // unchanged and takes no bytes, and otherwise a signed 16-bit delta follows.
    for (int axis = 0; axis < 2; ++axis) {
      const uint8_t shortBit = axis == 0 ? 2 : 4, sameBit = axis == 0 ? 16 : 32;
      int32_t v = 0;
      for (uint8_t f : flags) {
        if (f & shortBit) {
          if (p >= end) return bad("coordinates cut short");
          int32_t dv = d_[p++];
          v += (f & sameBit) ? dv : -dv;
        } else if (!(f & sameBit)) {
          if (!Fits(p, 2, end)) return bad("coordinates cut short");
          v += S16(p);
          p += 2;
        }
        // stb keeps each coordinate in 16 bits as it goes.
        v = int16_t(v);
        // Measured after the wrap: 32000 plus 1000 becomes -32536, which is still beyond
        // kMaxCoordinate and gets refused.
        extent = std::max(extent, std::fabs(double(v)));
      }
    }
  } else if (contours < 0) {
    size_t p = at + 10;
    bool more = true;
    while (more) {
      if (!Fits(p, 4, end)) return bad("composite cut short");
      uint32_t flags = U16(p), part = U16(p + 2);
      p += 4;
      if (!(flags & 2)) return bad("composite aligned by points (not supported)");
      double dx = 0, dy = 0, m[4] = {1, 0, 0, 1};
      size_t need = (flags & 1) ? 4 : 2;
      if (!Fits(p, need, end)) return bad("composite cut short");
      if (flags & 1) { dx = S16(p); dy = S16(p + 2); } else { dx = int8_t(d_[p]); dy = int8_t(d_[p + 1]); }
      p += need;
      int scales = (flags & 8) ? 1 : (flags & 64) ? 2 : (flags & 128) ? 4 : 0;
      if (!Fits(p, 2 * size_t(scales), end)) return bad("composite cut short");
      // The factors are fixed-point numbers with 14 fraction bits: 8192 is 0.5.
      if (scales == 1) m[0] = m[3] = S16(p) / 16384.0;
      if (scales == 2) { m[0] = S16(p) / 16384.0; m[3] = S16(p + 2) / 16384.0; }
      if (scales == 4) for (int k = 0; k < 4; ++k) m[k] = S16(p + 2 * size_t(k)) / 16384.0;
      p += 2 * size_t(scales);
      more = flags & 32;
      double inner = Extent(part, depth + 1, why);
      // `why` already names the part that failed, so it is left as it is.
      if (inner < 0) { extents_[g] = -1; return -1; }
      // As stb transforms it, scale factors and all.
      double sx = std::sqrt(m[0] * m[0] + m[1] * m[1]), sy = std::sqrt(m[2] * m[2] + m[3] * m[3]);
      // An upper bound, as inner limits both x and y of the part. With a scale of 0.5, inner 1000
      // and dx 200 it is 0.5 * (0.5 * 1000 + 200) = 350.
      double ex = sx * ((std::fabs(m[0]) + std::fabs(m[2])) * inner + std::fabs(dx));
      double ey = sy * ((std::fabs(m[1]) + std::fabs(m[3])) * inner + std::fabs(dy));
      extent = std::max({extent, ex, ey});
    }
  }
  if (extent > kMaxCoordinate) return bad("coordinates out of range");
  extents_[g] = extent + 1;
  return extent;
}

std::string TrueTypeCheck::Glyph(uint32_t glyphIndex) {
  // Its metrics are read without a check: it must exist.
  if (glyphIndex >= numGlyphs_) return "a code point maps to glyph " + std::to_string(glyphIndex) + ", past the last";
  std::string why;
  // The result can be dropped: each path that returns -1 has set `why`.
  Extent(glyphIndex, 0, why);
  return why;
}

}  // namespace pf
