/*
 * Packs rectangles into one square RGBA image, shelf by shelf, and logs which rows each write
 * touched. Allocate only reserves space; Put and PutAlpha fill a region it handed out, then call
 * Changed, which raises the version. A reader keeps the version it last saw and asks
 * RowsChangedSince for the band written after it.
 */
#include "platform/render/atlas.h"
#include <algorithm>
#include <cstring>

namespace pf {

namespace {
constexpr int kPad = 2;  // texels between regions
}

Atlas::Atlas() : rgba_(size_t(kSize) * kSize * 4, 0) {}

// A block that would cross the right edge opens a new shelf below the tallest block of the old
// one. On an empty atlas 1016 x 384 lands at (2, 2) and leaves shelfX_ at 1020, so a 64 x 64 block
// next goes to (2, 390).
bool Atlas::Allocate(int w, int h, AtlasRegion& out) {
  if (w <= 0 || h <= 0 || w + 2 * kPad > kSize || h + 2 * kPad > kSize) return false;
  if (shelfX_ + w + 2 * kPad > kSize) {
    shelfY_ += shelfH_;
    shelfX_ = 0;
    shelfH_ = 0;
  }
  if (shelfY_ + h + 2 * kPad > kSize) return false;
  out.x = shelfX_ + kPad;
  out.y = shelfY_ + kPad;
  out.w = w;
  out.h = h;
  out.uv0 = {float(out.x) / kSize, float(out.y) / kSize};
  out.uv1 = {float(out.x + w) / kSize, float(out.y + h) / kSize};
  shelfX_ += w + 2 * kPad;
  shelfH_ = std::max(shelfH_, h + 2 * kPad);
  return true;
}

void Atlas::Put(const AtlasRegion& r, const uint8_t* rgba) {
  for (int row = 0; row < r.h; ++row)
    std::copy(rgba + size_t(row) * r.w * 4, rgba + size_t(row + 1) * r.w * 4,
              rgba_.begin() + (size_t(r.y + row) * kSize + r.x) * 4);
  Changed(r.y, r.y + r.h);
}

void Atlas::PutAlpha(const AtlasRegion& r, const uint8_t* alpha, int stride) {
  // A baked font leaves many rows empty: those are copied whole, which is
  // much cheaper than texel by texel (and the font fuzzer bakes constantly).
  std::vector<uint8_t> clearRow(size_t(r.w) * 4, 255), zeros(size_t(r.w), 0);
  for (int x = 0; x < r.w; ++x) clearRow[size_t(x) * 4 + 3] = 0;
  for (int row = 0; row < r.h; ++row) {
    uint8_t* dst = &rgba_[(size_t(r.y + row) * kSize + r.x) * 4];
    const uint8_t* src = alpha + size_t(row) * stride;
    if (std::memcmp(src, zeros.data(), zeros.size()) == 0) {
      std::memcpy(dst, clearRow.data(), clearRow.size());
      continue;
    }
    for (int x = 0; x < r.w; ++x) {
      dst[x * 4 + 0] = dst[x * 4 + 1] = dst[x * 4 + 2] = 255;
      dst[x * 4 + 3] = src[x];
    }
  }
  Changed(r.y, r.y + r.h);
}

void Atlas::Changed(int y0, int y1) {
  ++version_;
  constexpr size_t kKept = 64;
  if (changes_.size() == kKept) changes_.erase(changes_.begin());
  changes_.push_back({version_, y0, y1});
}

// After 70 changes the version is 71 and the list holds 8 to 71: a caller at 7 gets a band, one at
// 6 gets false. An up-to-date caller gets true with y0 above y1, an empty band.
bool Atlas::RowsChangedSince(uint32_t version, int& y0, int& y1) const {
  y0 = kSize, y1 = 0;
  if (version == version_) return true;
  // Every version after `version` must be in the list.
  if (changes_.empty() || changes_.front().version > version + 1) return false;
  for (const Change& c : changes_)
    if (c.version > version) y0 = std::min(y0, c.y0), y1 = std::max(y1, c.y1);
  return true;
}

}  // namespace pf
