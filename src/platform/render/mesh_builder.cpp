/*
 * Tessellates shapes into a shared draw list, appending vertices, 16-bit indices, draw commands,
 * spans and occluders. A shape method asks Reserve for room in a fitting command, pushes its
 * vertices, notes what kind of triangles follow, then pushes the indices. Spans and occluders
 * record the index count at which they start, so they must be noted before the triangles they
 * describe. Filled polygons go through Fringed, with Triangulate supplying the inside of concave
 * ones. Code working from a mark cuts, copies or re-clips the tail of the same arrays, which
 * relies on geometry only being appended after the mark.
 */
#include "platform/render/mesh_builder.h"
#include <algorithm>
#include <cmath>

namespace pf {

namespace {

constexpr float kFringe = 1.0f;  // pixels of soft edge
constexpr float kPiF = 3.14159265358979f;

// Positive when b lies counter-clockwise of a with y up; the turn tests, winding and area below
// all rest on this sign.
float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// Shoelace sum, positive for a counter-clockwise outline. The unit square (0,0), (1,0), (1,1),
// (0,1) gives cross products 0, 1, 1, 0, so an area of 1.
float SignedArea(const Vec2* p, int n) {
  float a = 0;
  for (int i = 0; i < n; ++i) a += Cross(p[i], p[(i + 1) % n]);
  return a * 0.5f;
}

// Scales the alpha in the top byte and leaves the colour bits alone. Clamping k keeps the result
// within a byte: alpha 255 with k 0.5 gives 127.5 + 0.5, so 128.
uint32_t WithAlpha(uint32_t rgba, float k) {
  uint32_t a = uint32_t(float(rgba >> 24) * Clamp01(k) + 0.5f);
  return (rgba & 0x00FFFFFFu) | (a << 24);
}

// Miter offsets of a closed outline: unit outward normals scaled so that the
// offset edges stay parallel; long spikes are cut short.
void Miters(const std::vector<Vec2>& p, bool ccw, bool closed, std::vector<Vec2>& out) {
  int n = int(p.size());
  out.resize(size_t(n));
  auto edgeNormal = [&](int i, int j) {
    Vec2 e = p[size_t(j)] - p[size_t(i)];
    // The right-hand side of an edge is the outside of a counter-clockwise outline, so the other
    // winding flips it. Callers drop repeated points first, since a zero-length edge has no
    // direction.
    Vec2 nrm = Vec2{e.y, -e.x}.Normalized();
    return ccw ? nrm : -nrm;
  };
  for (int i = 0; i < n; ++i) {
    // An end of an open line has one edge, used for both normals. Then k is 2 and the offset is
    // that edge's unit normal, which gives a square-cut end.
    bool first = !closed && i == 0, last = !closed && i == n - 1;
    Vec2 n1 = first ? edgeNormal(0, 1) : edgeNormal((i + n - 1) % n, i);
    Vec2 n2 = last ? edgeNormal(n - 2, n - 1) : edgeNormal(i, (i + 1) % n);
    Vec2 m = n1 + n2;
    // Dividing the sum of the normals by 1 + cos of their angle gives an offset that reaches
    // exactly 1 along each of them. At a right angle, normals (0,-1) and (1,0) give k = 1 and the
    // offset (1,-1).
    float k = 1.0f + Dot(n1, n2);
    if (k < 0.25f) k = 0.25f;  // miter limit (about 2x)
    out[size_t(i)] = m * (1.0f / k);
  }
}

// Ear clipping of a simple polygon given counter-clockwise.
void Triangulate(const std::vector<Vec2>& p, std::vector<int>& tris) {
  tris.clear();
  int n = int(p.size());
  std::vector<int> idx(static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i) idx[size_t(i)] = i;
  auto inside = [](Vec2 a, Vec2 b, Vec2 c, Vec2 q) {
    // Points on the border count as inside, so a vertex touching a candidate ear's edge also
    // blocks it.
    return Cross(b - a, q - a) >= 0 && Cross(c - b, q - b) >= 0 && Cross(a - c, q - c) >= 0;
  };
  // Bounds the passes; each pass removes one vertex or ends the loop.
  int guard = 0;
  while (idx.size() > 3 && guard < n * n) {
    ++guard;
    bool clipped = false;
    int m = int(idx.size());
    for (int i = 0; i < m; ++i) {
      int ia = idx[size_t((i + m - 1) % m)], ib = idx[size_t(i)], ic = idx[size_t((i + 1) % m)];
      Vec2 a = p[size_t(ia)], b = p[size_t(ib)], c = p[size_t(ic)];
      if (Cross(b - a, c - b) <= 1e-7f) continue;  // reflex or flat
      bool ear = true;
      for (int k = 0; k < m && ear; ++k) {
        int iq = idx[size_t(k)];
        if (iq == ia || iq == ib || iq == ic) continue;
        if (inside(a, b, c, p[size_t(iq)])) ear = false;
      }
      if (!ear) continue;
      tris.push_back(ia);
      tris.push_back(ib);
      tris.push_back(ic);
      // Only the tip leaves the outline; its neighbours now form new corners, so the search starts
      // over with the shortened list.
      idx.erase(idx.begin() + i);
      clipped = true;
      break;
    }
    if (!clipped) break;  // not simple: fan what is left
  }
  // Normally three vertices are left and this adds the last triangle. Ears and fan together always
  // make n - 2 triangles: five points give two ears and one final triangle.
  for (size_t i = 1; i + 1 < idx.size(); ++i) {
    tris.push_back(idx[0]);
    tris.push_back(idx[i]);
    tris.push_back(idx[i + 1]);
  }
}

}  // namespace

// Picks or opens the command for the next nv vertices but does not add them; the caller must
// append them right after. The returned index counts from the command's baseVertex, not from the
// start of the list. With 65000 vertices in the command, a request for 600 would pass 65535, so a
// new command begins and 0 is returned.
uint16_t MeshBuilder::Reserve(size_t nv) {
  bool fresh = list_.cmds.empty();
  if (!fresh) {
    const DrawCmd& c = list_.cmds.back();
    fresh = c.pass != pass_ || c.pipeline != pipeline_ || list_.vertices.size() - c.baseVertex + nv > 65535;
  }
  if (fresh) {
    DrawCmd c;
    c.pass = pass_;
    c.pipeline = pipeline_;
    c.baseVertex = uint32_t(list_.vertices.size());
    c.firstIndex = uint32_t(list_.indices.size());
    list_.cmds.push_back(c);
  }
  return uint16_t(list_.vertices.size() - list_.cmds.back().baseVertex);
}

// A span runs from its index to the start of the next one, so a run of the same kind needs a
// single entry whose area grows. A change of kind must be noted even with area 0, or the following
// triangles would count as the earlier kind.
void MeshBuilder::NoteSpanAt(uint32_t index, SpanKind kind, float area) {
  if (pass_ != Pass::Screen || pipeline_ != Pipeline::Atlas) return;
  auto& spans = list_.spans;
  if (!spans.empty() && spans.back().kind == kind) {
    spans.back().area += area;
    return;
  }
  spans.push_back({index, kind, area});
}

// The part of a box's area inside the target: the area of a shape with that
// bounding box, roughly, as far as it shows.
static float VisibleShare(const Vec2* p, int n, float w, float h) {
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (int i = 1; i < n; ++i) {
    x0 = std::min(x0, p[i].x), x1 = std::max(x1, p[i].x);
    y0 = std::min(y0, p[i].y), y1 = std::max(y1, p[i].y);
  }
  // A box without width or height returns 0 here, which also keeps the division below valid.
  float box = (x1 - x0) * (y1 - y0);
  if (box <= 0) return 0;
  // Each side is held at 0 separately; otherwise a box off the target in both directions would
  // multiply two negatives into a visible area. A box from x = -100 to 100, fully within the
  // height, has a share of 0.5.
  float seen = std::max(0.0f, std::min(x1, w) - std::max(x0, 0.0f)) * std::max(0.0f, std::min(y1, h) - std::max(y0, 0.0f));
  return seen / box;
}

// Stores the current index count as the start of the rectangle, so it has to run before the
// shape's own triangles are added. Shapes other than four-cornered ones in the screen pass are
// ignored.
void MeshBuilder::NoteOccluder(const Vec2* p, int n) {
  if (n != 4 || pass_ != Pass::Screen) return;
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, p[i].x), x1 = std::max(x1, p[i].x);
    y0 = std::min(y0, p[i].y), y1 = std::max(y1, p[i].y);
  }
  // Axis-aligned: every corner on the box's edges in both directions.
  for (int i = 0; i < 4; ++i) {
    bool onX = std::fabs(p[i].x - x0) < 1e-3f || std::fabs(p[i].x - x1) < 1e-3f;
    bool onY = std::fabs(p[i].y - y0) < 1e-3f || std::fabs(p[i].y - y1) < 1e-3f;
    if (!onX || !onY) return;
  }
  // Clipped to the target; only the large ones are worth testing against.
  x0 = std::max(x0, 0.0f), y0 = std::max(y0, 0.0f);
  x1 = std::min(x1, float(list_.width)), y1 = std::min(y1, float(list_.height));
  if (x1 <= x0 || y1 <= y0) return;
  // One thirty-second of the target: for 800 x 480 a rectangle must cover at least 12000 pixels.
  const float minArea = float(list_.width) * float(list_.height) / 32.0f;
  if ((x1 - x0) * (y1 - y0) < minArea) return;
  list_.occluders.push_back({x0, y0, x1, y1, uint32_t(list_.indices.size())});
}

// The tallest stretch of rows across the whole target's width that lies
// inside a simple polygon (a hill reaching past both sides of the screen):
// no edge crosses such a row on the screen, and the screen's middle is in.
static bool RowsInside(const std::vector<Vec2>& p, float w, float& y0, float& y1) {
  // The distinct vertex heights split the polygon into bands in which no edge starts or ends, so
  // testing the middle row of each band speaks for the whole band. The outputs are written only
  // when a stretch is found.
  std::vector<float> ys;
  for (auto& q : p) ys.push_back(q.y);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  float best = 0;
  const size_t n = p.size();
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    const float yc = (ys[k] + ys[k + 1]) * 0.5f;
    float lo = -1e30f, hi = 1e30f;
    bool ok = true;
    int crossings = 0;
    for (size_t i = 0; i < n && ok; ++i) {
      Vec2 a = p[i], b = p[(i + 1) % n];
      // Even-odd test for the screen's middle: counts the edges that cross the row to its left. An
      // edge passing this height test has ends at different heights, so the division is never by
      // zero.
      if ((a.y > yc) != (b.y > yc) && a.x + (yc - a.y) / (b.y - a.y) * (b.x - a.x) < w * 0.5f) ++crossings;
      // The edge's part over the screen's width.
      if ((a.x <= 0 && b.x <= 0) || (a.x >= w && b.x >= w)) continue;
      if (a.x > b.x) std::swap(a, b);
      float dx = b.x - a.x;
      Vec2 s = a, e = b;
      // Cuts the edge to the screen's sides, both ends computed from the uncut a and b. A hill's
      // steep flanks outside the screen then do not spoil the row.
      if (dx > 0) {
        if (a.x < 0) s = {0, a.y + (b.y - a.y) * (0 - a.x) / dx};
        if (b.x > w) e = {w, a.y + (b.y - a.y) * (w - a.x) / dx};
      }
      float emin = std::min(s.y, e.y), emax = std::max(s.y, e.y);
      // An edge wholly below the row raises the lower limit, one wholly above lowers the upper
      // limit, and one that spans the row rules it out. The limits may reach past the band when
      // its vertices lie off the screen.
      if (emax <= yc) lo = std::max(lo, emax);
      else if (emin >= yc) hi = std::min(hi, emin);
      else ok = false;
    }
    if (!ok || crossings % 2 == 0 || hi - lo <= best) continue;
    best = hi - lo;
    y0 = lo, y1 = hi;
  }
  return best > 0;
}

// Gives each point two vertices, half a fringe inside and half outside the outline. The inner ring
// is filled at full colour and a strip of quads fades to the outer ring. Indices in `tris` refer
// to points of `p`, so such a caller must pass points that the clean-up here will not shorten;
// without `tris` the shape must be convex, as it is filled as a fan.
void MeshBuilder::Fringed(const Vec2* p, int n, uint32_t rgba, const std::vector<int>* tris) {
  // Drop repeated points: they have no normal.
  pts_.clear();
  for (int i = 0; i < n; ++i)
    if (pts_.empty() || Vec2::Distance(pts_.back(), p[i]) > 1e-3f) pts_.push_back(p[i]);
  while (pts_.size() > 1 && Vec2::Distance(pts_.back(), pts_.front()) <= 1e-3f) pts_.pop_back();
  if (pts_.size() < 3) return;
  float area = SignedArea(pts_.data(), int(pts_.size()));
  if (std::fabs(area) < 1e-4f) return;
  bool ccw = area > 0;
  Miters(pts_, ccw, true, normals_);
  int m = int(pts_.size());
  uint16_t base = Reserve(size_t(m) * 2);
  Vec2 uv = kFlat;
  // Keeps the colour and drops only the alpha, so the edge fades out without drifting towards
  // black.
  uint32_t clear = rgba & 0x00FFFFFFu;
  for (int i = 0; i < m; ++i) {
    V(pts_[size_t(i)] - normals_[size_t(i)] * (kFringe * 0.5f), uv, rgba);   // inner: 2i
    V(pts_[size_t(i)] + normals_[size_t(i)] * (kFringe * 0.5f), uv, clear);  // outer: 2i+1
  }
  const bool opaque = (rgba >> 24) == 255;
  if (m == 4 && opaque) {
    // The opaque part is the inner ring.
    Vec2 inner[4];
    for (int i = 0; i < 4; ++i) inner[i] = pts_[size_t(i)] - normals_[size_t(i)] * (kFringe * 0.5f);
    NoteOccluder(inner, 4);
  }
  const float screen = float(list_.width) * float(list_.height);
  // Four-cornered shapes were handled above; RowsInside sorts and scans the outline for every
  // band, so only shapes of a sixteenth of the target or more pay for it.
  if (opaque && m > 4 && std::fabs(area) >= screen / 16) {
    // A large opaque shape across the screen (a hill) hides the rows it
    // fills wholly from what was drawn before it (the sky behind).
    float y0 = 0, y1 = 0;
    if (RowsInside(pts_, float(list_.width), y0, y1)) {
      // Gives up one pixel at each end for the soft edge, then cuts the stretch to the target.
      // What remains must be a thirty-second of the target, so at least 15 rows of 480.
      y0 = std::max(y0 + kFringe, 0.0f), y1 = std::min(y1 - kFringe, float(list_.height));
      if ((y1 - y0) * float(list_.width) >= screen / 32)
        list_.occluders.push_back({0, y0, float(list_.width), y1, uint32_t(list_.indices.size())});
    }
  }
  // Estimates the pixels on screen as the polygon's area times the visible share of its bounding
  // box.
  NoteSpan(opaque ? SpanKind::Solid : SpanKind::Flat,
           std::fabs(area) * VisibleShare(pts_.data(), m, float(list_.width), float(list_.height)));
  // Doubling a point's number gives its inner vertex, because inner and outer vertices alternate.
  if (tris) {
    for (size_t k = 0; k + 2 < tris->size(); k += 3)
      T(base + 2 * (*tris)[k], base + 2 * (*tris)[k + 1], base + 2 * (*tris)[k + 2]);
  } else {
    for (int i = 1; i + 1 < m; ++i) T(base, base + 2 * i, base + 2 * (i + 1));
  }
  // The edge is blended even when the fill is opaque, so it must not stay in the Solid span; its
  // area is left out of the count.
  NoteSpan(SpanKind::Flat, 0);  // the soft edge
  for (int i = 0; i < m; ++i) {
    // The last point joins back to the first: with four points, i = 3 uses vertices 6, 7, 1 and 0
    // after the base.
    int j = (i + 1) % m;
    T(base + 2 * i, base + 2 * i + 1, base + 2 * j + 1);
    T(base + 2 * i, base + 2 * j + 1, base + 2 * j);
  }
}

// Accepts either winding, since Fringed reads it from the area's sign. Fewer than three points or
// zero alpha draws nothing.
void MeshBuilder::FillConvex(const Vec2* p, int n, uint32_t rgba) {
  if (n < 3 || (rgba >> 24) == 0) return;
  Fringed(p, n, rgba, nullptr);
}

void MeshBuilder::FillPolygon(const Vec2* p, int n, uint32_t rgba) {
  if (n < 3 || (rgba >> 24) == 0) return;
  // A counter-clockwise copy, because both the turn test and Triangulate take a left turn as
  // convex.
  std::vector<Vec2> ccw(p, p + n);
  if (SignedArea(ccw.data(), n) < 0) std::reverse(ccw.begin(), ccw.end());
  // Convex polygons need no ear clipping.
  bool convex = true;
  // Straight runs give 0 and still pass; a single right turn sends the outline to ear clipping.
  for (int i = 0; i < n && convex; ++i)
    if (Cross(ccw[size_t((i + 1) % n)] - ccw[size_t(i)], ccw[size_t((i + 2) % n)] - ccw[size_t((i + 1) % n)]) < 0)
      convex = false;
  if (convex) {
    Fringed(ccw.data(), n, rgba, nullptr);
    return;
  }
  // Ear clipping works on the same de-duplicated points the fringe uses.
  std::vector<Vec2> clean;
  for (auto& q : ccw)
    if (clean.empty() || Vec2::Distance(clean.back(), q) > 1e-3f) clean.push_back(q);
  while (clean.size() > 1 && Vec2::Distance(clean.back(), clean.front()) <= 1e-3f) clean.pop_back();
  if (clean.size() < 3) return;
  // The triangles index `clean`. Fringed applies the same distance rule again and finds nothing
  // more to drop, so the numbers still match its own points.
  Triangulate(clean, tris_);
  std::vector<int> tris = tris_;
  Fringed(clean.data(), int(clean.size()), rgba, &tris);
}

// Sweeps rows of vertices along the line, displaced by the miter offsets, and joins the rows of
// neighbouring points with quads. The width is in target pixels.
void MeshBuilder::Stroke(const Vec2* p, int n, bool closed, float width, uint32_t rgba) {
  if (n < 2 || (rgba >> 24) == 0 || width <= 0) return;
  pts_.clear();
  for (int i = 0; i < n; ++i)
    if (pts_.empty() || Vec2::Distance(pts_.back(), p[i]) > 1e-3f) pts_.push_back(p[i]);
  if (closed)
    while (pts_.size() > 1 && Vec2::Distance(pts_.back(), pts_.front()) <= 1e-3f) pts_.pop_back();
  int m = int(pts_.size());
  if (m < 2) return;
  // Two points cannot enclose anything; closing them would draw the same segment there and back,
  // blending it twice.
  if (closed && m < 3) closed = false;
  // Lines thinner than the fringe fade instead of thinning.
  if (width < kFringe) {
    // A width of 0.25 becomes a one-pixel line at a quarter of its alpha.
    rgba = WithAlpha(rgba, width / kFringe);
    width = kFringe;
  }
  // The winding passed here is arbitrary: the line extends equally to both sides, so flipping the
  // normals only swaps them.
  Miters(pts_, true, closed, normals_);
  // Width 3 gives inner 1 and outer 2, so four rows; width 1 gives inner 0 and outer 1, so three.
  float inner = width * 0.5f - kFringe * 0.5f, outer = width * 0.5f + kFringe * 0.5f;
  // Across the line: fringe, core, fringe. A line no wider than the fringe
  // has no core: one row down its middle instead of two on top of each other.
  const int rows = inner > 0 ? 4 : 3;
  uint16_t base = Reserve(size_t(m) * size_t(rows));
  uint32_t clear = rgba & 0x00FFFFFFu;
  for (int i = 0; i < m; ++i) {
    Vec2 q = pts_[size_t(i)], nn = normals_[size_t(i)];
    V(q + nn * outer, kFlat, clear);
    if (rows == 4) {
      V(q + nn * inner, kFlat, rgba);
      V(q - nn * inner, kFlat, rgba);
    } else {
      V(q, kFlat, rgba);
    }
    V(q - nn * outer, kFlat, clear);
  }
  NoteSpan(SpanKind::Flat, 0);
  // An open line has one segment fewer than points; a closed one has an extra segment back to the
  // start.
  int segs = closed ? m : m - 1;
  for (int s = 0; s < segs; ++s) {
    int i = s, j = (s + 1) % m;
    for (int k = 0; k + 1 < rows; ++k) {
      // Row k of point i sits at base + rows * i + k, so the vertex loop above must push exactly
      // `rows` vertices per point.
      uint32_t a = base + rows * i + k, b = base + rows * i + k + 1, c = base + rows * j + k + 1, d = base + rows * j + k;
      T(a, b, c);
      T(a, c, d);
    }
  }
}

void MeshBuilder::Quad(const Vec2 corner[4], const Vec2 uv[4], uint32_t rgba) {
  if ((rgba >> 24) == 0) return;
  uint16_t base = Reserve(4);
  // Ends any Solid or Flat span before it, since these triangles need the texture. Quads add no
  // area to the span.
  NoteSpan(SpanKind::Textured, 0);
  for (int i = 0; i < 4; ++i) V(corner[i], uv[i], rgba);
  T(base, base + 1, base + 2);
  T(base, base + 2, base + 3);
}

void MeshBuilder::FlatQuad(const Vec2 corner[4], const uint32_t rgba[4]) {
  bool opaque = true;
  for (int i = 0; i < 4; ++i) opaque = opaque && (rgba[i] >> 24) == 255;
  // The combined alphas are zero only when all four are, so a gradient fading to nothing at some
  // corners is still drawn.
  if (!opaque && (rgba[0] | rgba[1] | rgba[2] | rgba[3]) >> 24 == 0) return;
  uint16_t base = Reserve(4);
  // With hard edges the full rectangle covers what is behind it, so the corners go in as they are,
  // unlike the inner ring used by Fringed.
  if (opaque) NoteOccluder(corner, 4);
  // Half the cross product of the diagonals: a 4 x 3 rectangle has diagonals (4,3) and (-4,3),
  // giving 24 / 2 = 12.
  float area = 0.5f * std::fabs(Cross(corner[2] - corner[0], corner[3] - corner[1]));
  NoteSpan(opaque ? SpanKind::Solid : SpanKind::Flat, area * VisibleShare(corner, 4, float(list_.width), float(list_.height)));
  for (int i = 0; i < 4; ++i) V(corner[i], kFlat, rgba[i]);
  T(base, base + 1, base + 2);
  T(base, base + 2, base + 3);
}

// The square carries coordinates from -1 to 1, with (0,0) at the centre, so their length is 1
// exactly at distance r along the axes and around the circle.
void MeshBuilder::Blob(Vec2 c, float r, uint32_t rgba) {
  uint16_t base = Reserve(4);
  V({c.x - r, c.y - r}, {-1, -1}, rgba);
  V({c.x + r, c.y - r}, {1, -1}, rgba);
  V({c.x + r, c.y + r}, {1, 1}, rgba);
  V({c.x - r, c.y + r}, {-1, 1}, rgba);
  T(base, base + 1, base + 2);
  T(base, base + 2, base + 3);
}

void MeshBuilder::CirclePoints(Vec2 c, float r, float pixelScale, std::vector<Vec2>& out) {
  out.clear();
  float px = r * pixelScale;
  // Aims at segments of about five pixels, between 10 and 72 of them. A radius of 20 pixels gives
  // 125.7 / 5, so 25 segments; `pixelScale` affects this count but not the size.
  int n = std::clamp(int(2 * kPiF * px / 5.0f), 10, 72);
  for (int i = 0; i < n; ++i) {
    float a = 2 * kPiF * float(i) / float(n);
    out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
}

void MeshBuilder::RoundedRectPoints(Vec2 c, Vec2 size, float radius, float pixelScale, std::vector<Vec2>& out) {
  out.clear();
  float hw = size.x * 0.5f, hh = size.y * 0.5f;
  // Limits the radius to half the shorter side, so opposite arcs cannot overlap; a result of zero
  // or less yields the plain rectangle.
  float r = std::min({radius, hw, hh});
  if (r <= 0) {
    out = {{c.x - hw, c.y - hh}, {c.x + hw, c.y - hh}, {c.x + hw, c.y + hh}, {c.x - hw, c.y + hh}};
    return;
  }
  // Segments per corner, about three pixels of radius each. A 12-pixel radius gives 4 segments, so
  // 5 points per corner and 20 in all.
  int k = std::clamp(int(r * pixelScale / 3.0f), 2, 12);
  const Vec2 centres[4] = {{c.x + hw - r, c.y - hh + r}, {c.x + hw - r, c.y + hh - r},
                           {c.x - hw + r, c.y + hh - r}, {c.x - hw + r, c.y - hh + r}};
  // Goes counter-clockwise from the bottom-right corner, each arc starting 90 degrees after the
  // last. Both ends of an arc are included; where two arcs meet, the repeated point is dropped
  // later by Fringed or Stroke.
  for (int q = 0; q < 4; ++q) {
    float a0 = -kPiF * 0.5f + float(q) * kPiF * 0.5f;
    for (int i = 0; i <= k; ++i) {
      float a = a0 + kPiF * 0.5f * float(i) / float(k);
      out.push_back({centres[q].x + r * std::cos(a), centres[q].y + r * std::sin(a)});
    }
  }
}

bool MeshBuilder::KeepSince(const Mark& m, Stamp& out) const {
  out.vertices.clear();
  out.indices.clear();
  if (list_.indices.size() == m.indices) return true;  // nothing drawn: nothing to stamp
  // One command, the one open at the mark or one begun there.
  const DrawCmd& cmd = list_.cmds.back();
  // Either the command open at the mark took everything, or a single command began exactly at the
  // mark. Anything else is spread over several commands with different index bases.
  bool same = list_.cmds.size() == m.cmds;
  bool begun = list_.cmds.size() == m.cmds + 1 && cmd.firstIndex == m.indices && cmd.baseVertex == m.vertices;
  if (!same && !begun) return false;
  if (cmd.pass != pass_ || cmd.pipeline != pipeline_ || m.vertices < cmd.baseVertex) return false;
  // Position of the first new vertex within its command. If it is 100 and 24 vertices were added,
  // indices 100 to 123 are kept as 0 to 23.
  const uint32_t first = uint32_t(m.vertices - cmd.baseVertex);
  out.vertices.assign(list_.vertices.begin() + long(m.vertices), list_.vertices.end());
  out.indices.reserve(list_.indices.size() - m.indices);
  for (size_t i = m.indices; i < list_.indices.size(); ++i) {
    uint32_t k = list_.indices[i];
    if (k < first || k - first >= out.vertices.size()) {  // refers to older geometry: not a stamp
      out.vertices.clear();
      out.indices.clear();
      return false;
    }
    out.indices.push_back(uint16_t(k - first));
  }
  out.spans.clear();
  for (size_t i = m.spans; i < list_.spans.size(); ++i) {
    Span sp = list_.spans[i];
    sp.indexBegin -= uint32_t(m.indices);
    out.spans.push_back(sp);
  }
  // What was drawn before the first span since the mark is of the kind open
  // then (of none known: the atlas draws any).
  if (out.spans.empty() || out.spans[0].indexBegin > 0)
    out.spans.insert(out.spans.begin(), {0, m.spans > 0 ? list_.spans[m.spans - 1].kind : SpanKind::Textured, 0});
  return true;
}

void MeshBuilder::Emit(const Stamp& s, Vec2 offset) {
  if (s.indices.empty()) return;
  // Must come before the resize, because the returned index is taken from the current vertex
  // count. It counts within the command, while v0 and i0 below are positions in the whole list.
  uint16_t base = Reserve(s.vertices.size());
  size_t v0 = list_.vertices.size(), i0 = list_.indices.size();
  list_.vertices.resize(v0 + s.vertices.size());
  list_.indices.resize(i0 + s.indices.size());
  Vertex* vo = list_.vertices.data() + v0;
  for (size_t i = 0; i < s.vertices.size(); ++i) {
    vo[i] = s.vertices[i];
    vo[i].x += offset.x;
    vo[i].y += offset.y;
  }
  if (s.spans.empty()) NoteSpan(SpanKind::Textured, 0);  // of no known kind: the atlas draws any
  // The index array has already grown, so each span's start is given explicitly instead of being
  // taken from the array's end. Occluders are not part of a stamp, so copies add none.
  for (const Span& sp : s.spans) NoteSpanAt(uint32_t(i0) + sp.indexBegin, sp.kind, sp.area);
  uint16_t* io = list_.indices.data() + i0;
  for (size_t i = 0; i < s.indices.size(); ++i) io[i] = uint16_t(base + s.indices[i]);
  // The indices bypass T, so the command's count is raised here.
  list_.cmds.back().indexCount += uint32_t(s.indices.size());
}

// Works by cutting each array to its size at the mark, so the mark must not be from before a
// deeper rewind. Commands are cut before the last count is recomputed, so that it applies to the
// one open at the mark.
void MeshBuilder::Rewind(const Mark& m) {
  list_.vertices.resize(m.vertices);
  list_.indices.resize(m.indices);
  list_.spans.resize(m.spans);
  list_.cmds.resize(m.cmds);
  // The command open at the mark ends where the indices end, as then.
  if (!list_.cmds.empty()) list_.cmds.back().indexCount = uint32_t(m.indices - list_.cmds.back().firstIndex);
  while (!list_.occluders.empty() && list_.occluders.back().indexBegin >= m.indices) list_.occluders.pop_back();
}

void MeshBuilder::ClipSince(const Mark& m, Vec2 n, float d) {
  // Only geometry within the command that was open at the mark (the usual case).
  if (list_.cmds.size() != m.cmds && !(list_.cmds.size() == m.cmds + 1 && m.indices == list_.cmds.back().firstIndex))
    return;
  if (list_.cmds.empty() || list_.indices.size() == m.indices) return;
  // What is cut no longer covers its rectangle, and its triangles are of
  // any kind: the atlas's pipeline draws them all.
  while (!list_.occluders.empty() && list_.occluders.back().indexBegin >= m.indices) list_.occluders.pop_back();
  list_.spans.resize(m.spans);
  NoteSpanAt(uint32_t(m.indices), SpanKind::Textured, 0);
  DrawCmd& cmd = list_.cmds.back();
  // Copied now because the command may be popped below, which would leave `cmd` referring to a
  // removed element.
  uint32_t base = cmd.baseVertex;
  std::vector<Vertex> verts(list_.vertices.begin() + long(m.vertices), list_.vertices.end());
  std::vector<uint16_t> idx(list_.indices.begin() + long(m.indices), list_.indices.end());
  list_.vertices.resize(m.vertices);
  list_.indices.resize(m.indices);
  cmd.indexCount = uint32_t(list_.indices.size() - cmd.firstIndex);
  // A command begun at the mark is now empty; removing it lets Reserve open a fresh one.
  if (cmd.indexCount == 0 && list_.cmds.size() > m.cmds) list_.cmds.pop_back();
  // Turns an index within the command into a position in the saved vertices: base 1000, mark 1100
  // and index 104 give 4. This needs the triangles to use only vertices added since the mark.
  auto at = [&](uint16_t i) { return verts[size_t(base + i - m.vertices)]; };
  auto lerp = [](const Vertex& a, const Vertex& b, float t) {
    Vertex v;
    v.x = a.x + (b.x - a.x) * t;
    v.y = a.y + (b.y - a.y) * t;
    v.u = a.u + (b.u - a.u) * t;
    v.v = a.v + (b.v - a.v) * t;
    v.rgba = 0;
    for (int s = 0; s < 32; s += 8) {
      float ca = float((a.rgba >> s) & 255), cb = float((b.rgba >> s) & 255);
      v.rgba |= uint32_t(ca + (cb - ca) * t + 0.5f) << s;
    }
    return v;
  };
  std::vector<Vertex> poly, next;
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    poly = {at(idx[t]), at(idx[t + 1]), at(idx[t + 2])};
    next.clear();
    for (size_t i = 0; i < poly.size(); ++i) {
      const Vertex& a = poly[i];
      const Vertex& b = poly[(i + 1) % poly.size()];
      // Signed distances to the line, scaled by the length of n; zero or less is kept. An edge
      // with ends on different sides adds its crossing point: da = -1 and db = 3 give t = 0.25.
      // The distances differ there, so the division is valid.
      float da = n.x * a.x + n.y * a.y - d, db = n.x * b.x + n.y * b.y - d;
      if (da <= 0) next.push_back(a);
      if ((da <= 0) != (db <= 0)) next.push_back(lerp(a, b, da / (da - db)));
    }
    // A triangle wholly outside leaves nothing; a cut one leaves three or four corners.
    if (next.size() < 3) continue;
    // Each surviving piece gets its own vertices, even when uncut, so sharing is lost and the list
    // can grow. A filled ten-point circle has 20 vertices and 28 triangles; uncut it comes back
    // with 84 vertices.
    uint16_t first = Reserve(next.size());
    for (auto& v : next) list_.vertices.push_back(v);
    for (size_t i = 1; i + 1 < next.size(); ++i) T(first, first + uint32_t(i), first + uint32_t(i + 1));
  }
}

}  // namespace pf
