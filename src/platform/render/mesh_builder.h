// Turns shapes into triangles of a draw list: filled convex and concave
// polygons and strokes with a one-pixel soft fringe (smooth edges without
// multisampling), textured quads and liquid blobs. Consecutive geometry of
// the same pass and pipeline shares one draw command; a command is split only
// when its vertices no longer fit 16-bit indices.
#pragma once
#include <vector>
#include "platform/core/math.h"
#include "platform/render/draw_list.h"

namespace pf {

// x' = a x + c y + tx; y' = b x + d y + ty
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 operator()(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Vec2 Linear(Vec2 p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }
  Affine2 operator*(const Affine2& o) const {  // this after o
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  float MaxScale() const {
    float sx = std::sqrt(a * a + b * b), sy = std::sqrt(c * c + d * d);
    return sx > sy ? sx : sy;
  }
  float Determinant() const { return a * d - b * c; }
  static Affine2 Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static Affine2 Scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
  static Affine2 Rotate(float degrees) {
    float r = degrees * kDegToRad, cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
  }
};

class MeshBuilder {
 public:
  explicit MeshBuilder(DrawList& list) : list_(list) {}

  void Use(Pass pass, Pipeline pipeline) { pass_ = pass; pipeline_ = pipeline; }

  // Flat shapes, points in target pixels.
  void FillConvex(const Vec2* p, int n, uint32_t rgba);
  void FillPolygon(const Vec2* p, int n, uint32_t rgba);  // simple polygon, any winding, may be concave
  void Stroke(const Vec2* p, int n, bool closed, float width, uint32_t rgba);
  // A textured quad: corners bottom-left, bottom-right, top-right, top-left.
  void Quad(const Vec2 corner[4], const Vec2 uv[4], uint32_t rgba);
  // A flat quad with a colour at each corner (a backdrop's gradient), the
  // corners as above. Hard edges: backdrops meet the screen's.
  void FlatQuad(const Vec2 corner[4], const uint32_t rgba[4]);
  // A soft disc of the liquid field.
  void Blob(Vec2 centre, float radius, uint32_t rgba);

  // Points of a circle, a rounded rectangle or a rectangle in local space,
  // with a segment count fit for `pixelScale` pixels per local unit.
  static void CirclePoints(Vec2 c, float r, float pixelScale, std::vector<Vec2>& out);
  static void RoundedRectPoints(Vec2 c, Vec2 size, float radius, float pixelScale, std::vector<Vec2>& out);

  // Clips what was emitted since `mark` to the half plane dot(p, n) <= d.
  struct Mark { size_t vertices, indices, cmds, spans; };
  Mark mark() const { return {list_.vertices.size(), list_.indices.size(), list_.cmds.size(), list_.spans.size()}; }
  void ClipSince(const Mark& m, Vec2 n, float d);
  // Takes back everything emitted since `mark`.
  void Rewind(const Mark& m);

  // Geometry kept from one place and emitted again at others: many copies of
  // the same small sprite (a heap of rock pieces) cost a copy each instead of
  // a tessellation each.
  struct Stamp {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;  // from the stamp's first vertex
    std::vector<Span> spans;        // indexBegin from the stamp's first index
  };
  // What was emitted since `mark`, when it lies in one command; false (and
  // nothing kept) otherwise.
  bool KeepSince(const Mark& m, Stamp& out) const;
  // Emits a kept stamp moved by `offset` pixels, in the current pass and pipeline.
  void Emit(const Stamp& s, Vec2 offset);

 private:
  // Room for `nv` more vertices in the current command; returns the index
  // the first of them will have.
  uint16_t Reserve(size_t nv);
  void V(Vec2 p, Vec2 uv, uint32_t rgba) { list_.vertices.push_back({p.x, p.y, uv.x, uv.y, rgba}); }
  void T(uint32_t a, uint32_t b, uint32_t c) {
    list_.indices.push_back(uint16_t(a));
    list_.indices.push_back(uint16_t(b));
    list_.indices.push_back(uint16_t(c));
    list_.cmds.back().indexCount += 3;
  }
  void Fringed(const Vec2* p, int n, uint32_t rgba, const std::vector<int>* tris);
  // Notes that the triangles about to be made are of `kind`, with `area`
  // pixels (for the screen's atlas pipeline only).
  void NoteSpan(SpanKind kind, float area) { NoteSpanAt(uint32_t(list_.indices.size()), kind, area); }
  void NoteSpanAt(uint32_t index, SpanKind kind, float area);
  // Notes an opaque axis-aligned rectangle about to be drawn (its corners
  // `p`, its triangles starting at the current index), if it is large.
  void NoteOccluder(const Vec2* p, int n);

  DrawList& list_;
  Pass pass_ = Pass::Screen;
  Pipeline pipeline_ = Pipeline::Atlas;
  // Where flat shapes point into the atlas: nowhere (the shader skips the fetch).
  static constexpr Vec2 kFlat{-1.0f, -1.0f};
  std::vector<Vec2> pts_, normals_;
  std::vector<int> tris_;
};

}  // namespace pf
