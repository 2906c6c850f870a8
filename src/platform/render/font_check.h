// Checks a TrueType file before stb_truetype reads it. stb_truetype trusts
// every offset and count in the file, so a damaged or hostile font could make
// it read far outside the bytes; these checks cover exactly what our baking
// reaches: the table directory, head, hhea, hmtx, maxp, loca, the cmap
// subtable stb picks, and the glyphs of the code points we bake (with the
// glyphs their composites pull in).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pf {

class TrueTypeCheck {
 public:
  TrueTypeCheck(const unsigned char* data, size_t size) : d_(data), size_(size) {}
  // Empty when the file's structure is sound, else what is wrong.
  std::string Structure();
  // After Structure(): empty when the glyph (as stb finds it for a code
  // point) may be baked, else what is wrong with it.
  std::string Glyph(uint32_t glyphIndex);

 private:
  uint32_t U16(size_t at) const { return uint32_t(d_[at]) << 8 | d_[at + 1]; }
  int32_t S16(size_t at) const { return int16_t(U16(at)); }
  uint32_t U32(size_t at) const { return U16(at) << 16 | U16(at + 2); }
  bool Fits(size_t at, size_t n, size_t end) const { return at <= end && n <= end - at; }
  bool Table(const char tag[4], size_t minLength, size_t& at, size_t& length, std::string& why);
  std::string CheckCmap(size_t cmap, size_t cmapEnd);
  // Largest coordinate stb may compute for a glyph, or -1 when it is bad.
  double Extent(uint32_t glyph, int depth, std::string& why);

  const unsigned char* d_;
  size_t size_;
  size_t head_ = 0, hhea_ = 0, hmtx_ = 0, hmtxLen_ = 0, loca_ = 0, locaLen_ = 0, glyf_ = 0, glyfLen_ = 0;
  uint32_t numGlyphs_ = 0, numLong_ = 0;
  int locFormat_ = 0;
  std::vector<double> extents_;  // per glyph: 0 unknown, < 0 bad, else the extent + 1
};

}  // namespace pf
