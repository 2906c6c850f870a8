// The one texture every batch draws from: the font's glyphs (white with
// coverage in alpha) and the sprites' generated or loaded pictures. One
// texture (flat shapes need none) keeps a frame's shapes, sprites and text
// in the same draw call.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/core/math.h"

namespace pf {

struct AtlasRegion {
  int x = 0, y = 0, w = 0, h = 0;
  Vec2 uv0{}, uv1{};  // uv0 at the region's top-left texel row (row 0 is the texture's first row)
};

class Atlas {
 public:
  static constexpr int kSize = 1024;

  Atlas();
  // Reserves a w x h block (with a border against filtering bleed); false
  // when the atlas is full.
  bool Allocate(int w, int h, AtlasRegion& out);
  // Copies RGBA pixels (rows from the top) into a region.
  void Put(const AtlasRegion& r, const uint8_t* rgba);
  // Copies 8-bit coverage as white texels with that alpha.
  void PutAlpha(const AtlasRegion& r, const uint8_t* alpha, int stride);

  const std::vector<uint8_t>& pixels() const { return rgba_; }
  uint32_t version() const { return version_; }  // changes whenever pixels change
  // The rows [y0, y1) hold every change made since `version`; false when
  // that is too long ago to say (then all of it may have changed). Lets the
  // GL side upload a band instead of the whole texture.
  bool RowsChangedSince(uint32_t version, int& y0, int& y1) const;

 private:
  void Changed(int y0, int y1);

  std::vector<uint8_t> rgba_;
  uint32_t version_ = 1;
  struct Change {
    uint32_t version;  // the version it made
    int y0, y1;
  };
  std::vector<Change> changes_;  // the latest few
  int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
};

}  // namespace pf
