/*
 * Draws small flat-coloured meshes on the CPU into pictures kept in one block of the atlas, so
 * they can be found again by key. Reserve must succeed before Make can store anything. Make
 * measures the mesh, takes a place from Allocate, fills it through FillTriangles and uploads the
 * pixels; Find returns pictures made earlier. SeenBefore and NextFrame share a frame counter that
 * tells whether a key was also asked for in the previous frame. A later Make may empty the list of
 * pictures, so pointers to them should not be held across it.
 */
#include "platform/render/picture_cache.h"
#include <algorithm>
#include <cmath>

namespace pf {

namespace {

constexpr int kPictureGap = 2;  // clear texels between pictures: filtering stays inside one

// Whether an edge (from a to b, of a counter-clockwise triangle) owns the
// samples on it: its top and left edges do, as GL's rasterisers decide, so
// two triangles sharing an edge blend its pixels once.
bool OwnsEdge(const Vertex& a, const Vertex& b) {
  // Two triangles on either side of an edge run along it in opposite directions, so exactly one
  // owns it: (0,0) to (4,0) is owned, the way back is not.
  float dx = b.x - a.x, dy = b.y - a.y;
  return dy < 0 || (dy == 0 && dx > 0);
}

}  // namespace

// Samples each pixel at its centre and blends the triangles in index order, then converts to bytes
// with the colour no longer multiplied by alpha. x0, y0 is the target pixel of the picture's
// bottom-left corner; the rows in `rgba` start at the top.
void FillTriangles(const Vertex* v, const uint16_t* idx, size_t n, int x0, int y0, int w, int h,
                   std::vector<uint8_t>& rgba) {
  // Premultiplied colour and coverage, bottom row first.
  std::vector<float> px(size_t(w) * size_t(h) * 4, 0.0f);
  for (size_t t = 0; t + 2 < n; t += 3) {
    Vertex a = v[idx[t]], b = v[idx[t + 1]], c = v[idx[t + 2]];
    float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0) continue;
    // Makes the triangle counter-clockwise, so the weights are positive inside and the edge rule
    // applies; only local copies are swapped.
    if (area < 0) {
      std::swap(b, c);
      area = -area;
    }
    const Vertex* e[3][2] = {{&b, &c}, {&c, &a}, {&a, &b}};  // edge i is opposite vertex i
    bool owns[3];
    for (int i = 0; i < 3; ++i) owns[i] = OwnsEdge(*e[i][0], *e[i][1]);
    float lx = std::min({a.x, b.x, c.x}) - float(x0), hx = std::max({a.x, b.x, c.x}) - float(x0);
    float ly = std::min({a.y, b.y, c.y}) - float(y0), hy = std::max({a.y, b.y, c.y}) - float(y0);
    // The range of pixels whose centres, at i + 0.5, can lie in the triangle, cut to the picture.
    // It may be slightly wide; the edge test decides.
    int i0 = std::max(0, int(std::floor(lx - 0.5f))), i1 = std::min(w - 1, int(std::ceil(hx - 0.5f)));
    int j0 = std::max(0, int(std::floor(ly - 0.5f))), j1 = std::min(h - 1, int(std::ceil(hy - 0.5f)));
    float col[3][4];
    for (int k = 0; k < 3; ++k) {
      const Vertex& q = k == 0 ? a : k == 1 ? b : c;
      for (int ch = 0; ch < 4; ++ch) col[k][ch] = float((q.rgba >> (8 * ch)) & 255u) / 255.0f;
    }
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        float sx = float(x0) + float(i) + 0.5f, sy = float(y0) + float(j) + 0.5f;
        float wt[3];
        bool in = true;
        for (int k = 0; k < 3 && in; ++k) {
          const Vertex& p = *e[k][0];
          const Vertex& q = *e[k][1];
          wt[k] = (q.x - p.x) * (sy - p.y) - (q.y - p.y) * (sx - p.x);
          in = wt[k] > 0 || (wt[k] == 0 && owns[k]);
        }
        if (!in) continue;
        float* dst = &px[(size_t(j) * size_t(w) + size_t(i)) * 4];
        float s[4];
        // The three weights add up to `area`, so dividing by it blends the corner colours.
        for (int ch = 0; ch < 4; ++ch) s[ch] = (wt[0] * col[0][ch] + wt[1] * col[1][ch] + wt[2] * col[2][ch]) / area;
        // Blending as the GL side does: colour by the source's alpha, coverage added over.
        float sa = std::clamp(s[3], 0.0f, 1.0f);
        // Red at alpha 0.5 over nothing stores 0.5 colour and 0.5 coverage; a second layer makes
        // both 0.75. Dividing them later gives full red again, with alpha 191.
        for (int ch = 0; ch < 3; ++ch) dst[ch] = std::clamp(s[ch], 0.0f, 1.0f) * sa + dst[ch] * (1 - sa);
        dst[3] = sa + dst[3] * (1 - sa);
      }
  }
  rgba.assign(size_t(w) * size_t(h) * 4, 0);
  auto out = [&](int i, int j) { return &rgba[(size_t(h - 1 - j) * size_t(w) + size_t(i)) * 4]; };
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const float* p = &px[(size_t(j) * size_t(w) + size_t(i)) * 4];
      uint8_t* o = out(i, j);
      if (p[3] <= 0) continue;
      for (int ch = 0; ch < 3; ++ch) o[ch] = uint8_t(std::clamp(p[ch] / p[3], 0.0f, 1.0f) * 255.0f + 0.5f);
      o[3] = uint8_t(std::clamp(p[3], 0.0f, 1.0f) * 255.0f + 0.5f);
    }
  // Clear texels take the colour of their covered neighbours.
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      uint8_t* o = out(i, j);
      // Alpha stays 0 and only the colour changes, so filtering at the border does not mix in
      // black. Neighbours count by their alpha, so texels filled here have no weight and the
      // colour spreads one texel only.
      if (o[3] != 0) continue;
      float sum[3] = {0, 0, 0}, weight = 0;
      for (int dj = -1; dj <= 1; ++dj)
        for (int di = -1; di <= 1; ++di) {
          int ni = i + di, nj = j + dj;
          if (ni < 0 || nj < 0 || ni >= w || nj >= h) continue;
          const uint8_t* q = out(ni, nj);
          for (int ch = 0; ch < 3; ++ch) sum[ch] += float(q[ch]) * float(q[3]);
          weight += float(q[3]);
        }
      if (weight > 0)
        for (int ch = 0; ch < 3; ++ch) o[ch] = uint8_t(sum[ch] / weight + 0.5f);
    }
}

// Forgets all pictures and restarts the shelves, whether or not the atlas had room; on failure
// Make returns null.
bool PictureCache::Reserve(Atlas& atlas, int side) {
  reserved_ = atlas.Allocate(side, side, block_);
  shelfX_ = shelfY_ = shelfH_ = 0;
  pictures_.clear();
  return reserved_;
}

const PictureCache::Picture* PictureCache::Find(const Key& k) const {
  for (auto& p : pictures_)
    if (p.key == k) return &p;
  return nullptr;
}

bool PictureCache::SeenBefore(const Key& k) {
  for (auto& s : seen_)
    if (s.key == k) {
      // True only for the first request in a frame right after one that also asked. Asked in
      // frames 7 and 8, a key gives false, then true; a second request in frame 8 gives false.
      bool before = s.frame + 1 == frame_;
      if (s.frame != frame_) s.frame = frame_;
      return before;
    }
  seen_.push_back({k, frame_});
  return false;
}

void PictureCache::NextFrame() {
  // Drops keys not asked for in the frame now ending, so a key that skips a frame starts over.
  seen_.erase(std::remove_if(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.frame != frame_; }), seen_.end());
  ++frame_;
}

bool PictureCache::Allocate(int w, int h, AtlasRegion& out) {
  // Pictures fill a row from the left, and one that does not fit starts a new row above the
  // tallest so far. In a block 256 wide, at 200, a width of 60 plus the gap makes 262 and moves
  // on.
  if (shelfX_ + w + kPictureGap > block_.w) {
    shelfY_ += shelfH_;
    shelfX_ = 0;
    shelfH_ = 0;
  }
  if (shelfY_ + h + kPictureGap > block_.h) return false;
  out.x = block_.x + shelfX_;
  out.y = block_.y + shelfY_;
  out.w = w;
  out.h = h;
  out.uv0 = {float(out.x) / Atlas::kSize, float(out.y) / Atlas::kSize};
  out.uv1 = {float(out.x + w) / Atlas::kSize, float(out.y + h) / Atlas::kSize};
  shelfX_ += w + kPictureGap;
  shelfH_ = std::max(shelfH_, h + kPictureGap);
  return true;
}

const PictureCache::Picture* PictureCache::Make(const Key& k, const std::vector<Vertex>& vertices,
                                                const std::vector<uint16_t>& indices, Vec2 origin, Atlas& atlas) {
  if (!reserved_ || vertices.empty() || indices.empty()) return nullptr;
  float lx = 1e30f, ly = 1e30f, hx = -1e30f, hy = -1e30f;
  for (auto& v : vertices) {
    // Flat shapes carry u = -1, so a u of zero or more marks a texture coordinate.
    if (v.u >= 0) return nullptr;  // textured: the picture would need the atlas itself
    lx = std::min(lx, v.x), hx = std::max(hx, v.x);
    ly = std::min(ly, v.y), hy = std::max(hy, v.y);
  }
  // On the target's pixel grid, a clear texel all round.
  int x0 = int(std::floor(lx)) - 1, y0 = int(std::floor(ly)) - 1;
  // A mesh from x = 10.3 to 14.6 starts at 9 and is 7 texels wide: pixels 10 to 14 hold it, with 9
  // and 15 clear.
  int w = int(std::ceil(hx)) + 1 - x0, h = int(std::ceil(hy)) + 1 - y0;
  if (w > kMostSide || h > kMostSide) return nullptr;
  Picture p;
  p.key = k;
  if (!Allocate(w, h, p.region)) {
    // Full: start again; pictures still in use are made again as they are drawn.
    pictures_.clear();
    shelfX_ = shelfY_ = shelfH_ = 0;
    std::vector<uint8_t> clear(size_t(block_.w) * size_t(block_.h) * 4, 0);
    atlas.Put(block_, clear.data());
    // Still fails when the picture is larger than the empty block.
    if (!Allocate(w, h, p.region)) return nullptr;
  }
  FillTriangles(vertices.data(), indices.data(), indices.size(), x0, y0, w, h, rgba_);
  atlas.Put(p.region, rgba_.data());
  // Stored relative to `origin`, so the picture can be placed for another copy; it stays on the
  // pixel grid when the origin moves by whole pixels.
  p.lo = {float(x0) - origin.x, float(y0) - origin.y};
  p.hi = {p.lo.x + float(w), p.lo.y + float(h)};
  pictures_.push_back(p);
  return &pictures_.back();
}

}  // namespace pf
