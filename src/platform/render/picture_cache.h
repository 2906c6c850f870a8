// Small vector sprites drawn many times a frame (a lava lake set into 300
// rock pieces) drawn as pictures: the first copy's triangles are filled once
// on the CPU into a corner of the atlas, and every copy is then one textured
// quad. A software rasteriser (a phone's browser without a GPU) pays about
// 1.5 us a triangle, and a rock piece is about a hundred of them: its
// outline, soft edges and highlight, most of them smaller than a pixel.
//
// A picture is made at the copies' own scale, turn and tint, its pixels on
// the target's pixel grid where the first copy stands, so that copy's pixels
// are those the triangles would give (give or take a level of rounding);
// a copy standing between pixels is filtered, at most half a pixel softer.
// A picture is made for a sprite seen at the same scale, turn and tint in
// two frames running (a HUD's icons) or many times in one (a heap of rock),
// never for one that turns or grows as it moves, which would remake it every
// frame. Pictures last across frames; when their corner of the atlas is full
// it is emptied and refilled by what is drawn next.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/render/atlas.h"
#include "platform/render/draw_list.h"

namespace pf {

// Fills triangles of flat vertices (target pixels, colours blended in order
// as the GL side blends them) into a w x h RGBA picture whose bottom-left
// corner is at (x0, y0) in the same pixels; rows from the top, colours not
// premultiplied, and the colour of a clear texel is its neighbours' so that
// filtering at the edge brings in no black.
void FillTriangles(const Vertex* vertices, const uint16_t* indices, size_t indexCount, int x0, int y0, int w, int h,
                   std::vector<uint8_t>& rgba);

class PictureCache {
 public:
  // Largest picture side, in pixels: only small sprites are worth it.
  static constexpr int kMostSide = 128;

  struct Key {
    const void* sprite = nullptr;
    float a = 0, b = 0, c = 0, d = 0;  // the linear part of the copies' transform
    uint32_t tint = 0;
    bool operator==(const Key& o) const {
      return sprite == o.sprite && a == o.a && b == o.b && c == o.c && d == o.d && tint == o.tint;
    }
  };
  struct Picture {
    Key key;
    AtlasRegion region;
    Vec2 lo, hi;  // its corners against the copy's origin, in pixels
  };

  // Takes a `side` x `side` block of the atlas for the pictures; false (and
  // no pictures) when the atlas has no room.
  bool Reserve(Atlas& atlas, int side);
  const Picture* Find(const Key& k) const;
  // A picture of the triangles (flat ones only) as drawn with their origin at
  // `origin`; null when they are too large or not all flat.
  const Picture* Make(const Key& k, const std::vector<Vertex>& vertices, const std::vector<uint16_t>& indices,
                      Vec2 origin, Atlas& atlas);
  // Notes a sprite drawn this frame; true when it was drawn the frame
  // before too, at the same scale, turn and tint.
  bool SeenBefore(const Key& k);
  // Forgets what was not drawn in the last frame.
  void NextFrame();
  size_t size() const { return pictures_.size(); }

 private:
  bool Allocate(int w, int h, AtlasRegion& out);

  AtlasRegion block_;
  bool reserved_ = false;
  int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
  std::vector<Picture> pictures_;
  struct Seen {
    Key key;
    uint32_t frame;
  };
  std::vector<Seen> seen_;
  uint32_t frame_ = 1;
  std::vector<uint8_t> rgba_;
};

}  // namespace pf
