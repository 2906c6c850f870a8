// Drawing shapes, sprites, stand-ins and colliders.
#include "platform/render/frame_builder.h"
#include <algorithm>
#include <cmath>
#include "platform/render/frame_builder_internal.h"
#include "platform/anim/skeleton_animation.h"
#include "platform/core/log.h"
#include "platform/effects/particle_system.h"
#include "platform/liquid/liquid_drop.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics.h"
#include "platform/render/shape_renderer.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "platform/ui/animator.h"
#include "platform/ui/ui.h"

namespace pf {

using namespace frame_detail;

// ---------------------------------------------------------------------------
// Primitive helpers

void FrameBuilder::Fill(const std::vector<Vec2>& local, const Affine2& m, Color c, bool convex) {
  // A fill needs three points. The pixel positions go to a buffer of their own, so callers may
  // pass scratch_ and still use its local points for the outline afterwards.
  if (c.a <= 0.002f || local.size() < 3) return;
  pixels_.resize(local.size());
  for (size_t i = 0; i < local.size(); ++i) pixels_[i] = m(local[i]);
  // FillConvex is for outlines without dents. Callers with stars, hearts or free polygons have to
  // pass false.
  if (convex) mesh_->FillConvex(pixels_.data(), int(pixels_.size()), PackColor(c));
  else mesh_->FillPolygon(pixels_.data(), int(pixels_.size()), PackColor(c));
}

// Strokes a path given in local units. The width is scaled by the square root of the area factor,
// an average of both axes: a matrix that scales by 4 and by 1 doubles the line. Taking the
// absolute value lets mirrored matrices work too.
void FrameBuilder::Outline(const std::vector<Vec2>& local, const Affine2& m, Color c, float localWidth, bool closed) {
  if (c.a <= 0.002f || localWidth <= 0 || local.size() < 2) return;
  pixels_.resize(local.size());
  for (size_t i = 0; i < local.size(); ++i) pixels_[i] = m(local[i]);
  float w = localWidth * std::sqrt(std::fabs(m.Determinant()));
  mesh_->Stroke(pixels_.data(), int(pixels_.size()), closed, w, PackColor(c));
}

// Draws one shape as a fill with an optional outline over it. The shape turns about its own centre
// before the offset moves it, and the tint multiplies both colours.
void FrameBuilder::DrawShape(const Shape& s, const Affine2& m0, Color tint) {
  Affine2 m = m0 * Affine2::Translate(s.offset) * Affine2::Rotate(s.rotation);
  float scale = m.MaxScale();
  Color fill = Mul(s.color, tint), line = Mul(s.outline, tint);
  float ow = s.outlineWidth;
  bool outline = ow > 0 && line.a > 0;
  switch (s.kind) {
    case ShapeKind::Rect:
      RectPoints({0, 0}, s.size, scratch_);
      Fill(scratch_, m, fill);
      if (outline) {
        // The path is drawn in by half the line width on each side, so that the stroke's outer
        // edge meets the shape's edge. A side of 1 with a line of 0.1 gives a path of 0.9. The
        // clamp stops thin shapes from turning inside out.
        RectPoints({0, 0}, {std::max(0.0f, s.size.x - ow), std::max(0.0f, s.size.y - ow)}, scratch_);
        Outline(scratch_, m, line, ow);
      }
      break;
    case ShapeKind::RoundedRect:
      MeshBuilder::RoundedRectPoints({0, 0}, s.size, s.radius, scale, scratch_);
      Fill(scratch_, m, fill);
      if (outline) {
        MeshBuilder::RoundedRectPoints({0, 0}, {std::max(0.0f, s.size.x - ow), std::max(0.0f, s.size.y - ow)},
                                       std::max(0.0f, s.radius - ow * 0.5f), scale, scratch_);
        Outline(scratch_, m, line, ow);
      }
      break;
    case ShapeKind::Circle:
      MeshBuilder::CirclePoints({0, 0}, s.radius, scale, scratch_);
      Fill(scratch_, m, fill);
      if (outline) {
        MeshBuilder::CirclePoints({0, 0}, std::max(0.0f, s.radius - ow * 0.5f), scale, scratch_);
        Outline(scratch_, m, line, ow);
      }
      break;
    case ShapeKind::Polygon:
      // The points come from data and may form dents, so the general fill is used. The outline
      // runs along the points themselves and isn't moved inwards.
      Fill(s.points, m, fill, false);
      if (outline) Outline(s.points, m, line, ow);
      break;
    case ShapeKind::Line:
      // A line has no area: it is stroked in the fill colour with its own width, and the outline
      // settings are ignored.
      Outline(s.points, m, fill, s.width, s.closed);
      break;
  }
}

// Puts a ready picture on the screen. Only the translation of the matrix is used, since scale and
// rotation are part of the key the picture was stored under.
void FrameBuilder::DrawPicture(const PictureCache::Picture& p, const Affine2& m) {
  // On whole pixels, texel for pixel: a copy moves by under half a pixel
  // and stays as sharp as the first.
  const float x0 = std::round(m.tx + p.lo.x), y0 = std::round(m.ty + p.lo.y);
  const float x1 = x0 + (p.hi.x - p.lo.x), y1 = y0 + (p.hi.y - p.lo.y);
  const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  const Vec2 a = p.region.uv0, b = p.region.uv1;  // a: the picture's top row
  // The corners start at the bottom left, while uv0 belongs to the top row, so the v coordinates
  // are swapped.
  const Vec2 uv[4] = {{a.x, b.y}, {b.x, b.y}, {b.x, a.y}, {a.x, a.y}};
  // Plain white leaves the texels as they are. The tint is already in the picture and must not be
  // applied a second time.
  mesh_->Quad(corners, uv, 0xFFFFFFFFu);
}

// Returns how many shapes from first on it has drawn as one run, or 0 when it drew nothing and the
// caller has to draw the shape in the usual way.
size_t FrameBuilder::DrawBands(const std::vector<Shape>& shapes, size_t first, const Affine2& m, Color tint) {
  // Opaque upright rectangles of one width, each touching the one before it
  // on the same side: a backdrop's banded sky or wall.
  if (m.b != 0 || m.c != 0) return 0;  // drawn upright only: hard edges stay straight
  auto band = [&](const Shape& s) {
    // Opacity is tested after tinting, so a sprite that is fading out goes back to being drawn
    // shape by shape.
    return s.kind == ShapeKind::Rect && s.rotation == 0 && (s.outlineWidth <= 0 || s.outline.a <= 0) &&
           s.color.a * tint.a >= 1.0f;
  };
  const Shape& s0 = shapes[first];
  if (!band(s0)) return 0;
  size_t end = first + 1;
  float dir = 0;
  for (; end < shapes.size(); ++end) {
    const Shape &a = shapes[end - 1], &b = shapes[end];
    if (!band(b) || std::fabs(b.offset.x - s0.offset.x) > 1e-5f || std::fabs(b.size.x - s0.size.x) > 1e-5f) break;
    float step = b.offset.y - a.offset.y, reach = (a.size.y + b.size.y) * 0.5f;
    // The centres must be close enough to touch, yet far enough apart that neither band lies
    // inside the other. For heights 2 and 1 the step has to be between 0.5 and 1.5: at 1.6 there
    // is a gap, at 0.3 the smaller one is swallowed.
    if (step == 0 || std::fabs(step) > reach + 1e-5f || std::fabs(step) < std::fabs(a.size.y - b.size.y) * 0.5f) break;
    // The run has to keep going up or keep going down, because the trimming below looks at the
    // next band only and in one direction.
    if (dir != 0 && (step > 0) != (dir > 0)) break;
    dir = step;
  }
  constexpr size_t kFewest = 4;
  if (end - first < kFewest) return 0;
  // Each band without what the next one covers, edge to edge, no soft edge
  // between them: one opaque stretch for the fill plan, a quad a band.
  for (size_t i = first; i < end; ++i) {
    const Shape& s = shapes[i];
    float x0 = s.offset.x - s.size.x * 0.5f, x1 = s.offset.x + s.size.x * 0.5f;
    float y0 = s.offset.y - s.size.y * 0.5f, y1 = s.offset.y + s.size.y * 0.5f;
    if (i + 1 < end) {
      const Shape& n = shapes[i + 1];
      // Later shapes paint over earlier ones, so a band keeps just the part its successor leaves
      // free. A band from -1 to 1 followed by one from -1.5 to -0.5 is cut to -0.5 to 1.
      if (dir < 0) y0 = std::max(y0, n.offset.y + n.size.y * 0.5f);
      else y1 = std::min(y1, n.offset.y - n.size.y * 0.5f);
    }
    // The next band hides this one completely. It is left out of the mesh but still counts in the
    // returned number.
    if (y1 <= y0) continue;
    const Vec2 corners[4] = {m({x0, y0}), m({x1, y0}), m({x1, y1}), m({x0, y1})};
    const uint32_t c = PackColor(Mul(s.color, tint));
    const uint32_t colours[4] = {c, c, c, c};
    mesh_->FlatQuad(corners, colours);
  }
  return end - first;
}

// Draws a sprite's shapes by the cheapest way open: a stored picture, a moved copy of the mesh
// built earlier in this frame, or a fresh build that is then kept. All three depend on the matrix
// being equal apart from its translation.
void FrameBuilder::DrawShapes(const SpriteDef& d, const Affine2& m, Color tint) {
  // The translation is left out of the key, so sprites that differ only in place share one
  // picture.
  const PictureCache::Key key{&d, m.a, m.b, m.c, m.d, PackColor(tint)};
  if (settings_.pictures)
    if (const PictureCache::Picture* p = pictures_.Find(key)) return DrawPicture(*p, m);
  auto same = [&](const KeptShapes& k) {
    return k.def == &d && k.a == m.a && k.b == m.b && k.c == m.c && k.d == m.d && k.tint == tint;
  };
  // Copies from the fourth on in a frame are worth a picture; a few new ones
  // a frame at most, so sprites that turn as they move make none.
  constexpr int kCopiesForPicture = 4, kMostNewPictures = 16;
  for (size_t i = 0; i < keptUsed_; ++i) {
    KeptShapes& k = kept_[i];
    if (!same(k)) continue;
    // The first drawing set copies to 1, so the third repeat brings it to 4. The flag is set
    // before the attempt, so a failed Make isn't tried again for this entry.
    if (settings_.pictures && ++k.copies >= kCopiesForPicture && !k.pictured && picturesMade_ < kMostNewPictures) {
      k.pictured = true;
      if (const PictureCache::Picture* p = pictures_.Make(key, k.stamp.vertices, k.stamp.indices, k.at, atlas_)) {
        ++picturesMade_;
        return DrawPicture(*p, m);
      }
    }
    // The kept vertices are in pixels at the place of the first drawing. A mesh kept at x = 100
    // and wanted at x = 130 is shifted by 30.
    mesh_->Emit(k.stamp, {m.tx - k.at.x, m.ty - k.at.y});
    return;
  }
  // Drawn as it was last frame too: a picture from now on.
  const bool steady = settings_.pictures && pictures_.SeenBefore(key);
  // The mark has to be taken before the first shape, as both keeping and rewinding cover what was
  // added after it.
  MeshBuilder::Mark mark = mesh_->mark();
  for (size_t i = 0; i < d.shapes.size();) {
    size_t bands = DrawBands(d.shapes, i, m, tint);
    if (bands == 0) DrawShape(d.shapes[i], m, tint);
    // A run of bands is stepped over as a whole. Otherwise the index moves by one, so the loop
    // ends even when no bands are found.
    i += std::max<size_t>(bands, 1);
  }
  // A few dozen kinds a frame at most; beyond that each is drawn afresh.
  constexpr size_t kMostKept = 64;
  if (keptUsed_ >= kMostKept) return;
  // Entries are reused through keptUsed_ and the list grows only when it is too short. What lies
  // at or beyond that count isn't current.
  if (kept_.size() <= keptUsed_) kept_.emplace_back();
  KeptShapes& k = kept_[keptUsed_];
  // If the mesh can't be kept, the shapes stay drawn but the slot isn't counted, so a later copy
  // won't match a half-filled entry.
  if (!mesh_->KeepSince(mark, k.stamp)) return;
  k.def = &d;
  k.a = m.a, k.b = m.b, k.c = m.c, k.d = m.d;
  k.at = {m.tx, m.ty};
  k.tint = tint;
  k.copies = 1;
  k.pictured = false;
  ++keptUsed_;
  // The picture is made from the mesh just kept, so the stamp has to exist first. On success the
  // fresh triangles are taken back and the picture replaces them; on failure they simply stay.
  if (steady && picturesMade_ < kMostNewPictures) {
    k.pictured = true;
    if (const PictureCache::Picture* p = pictures_.Make(key, k.stamp.vertices, k.stamp.indices, k.at, atlas_)) {
      ++picturesMade_;
      mesh_->Rewind(mark);
      DrawPicture(*p, m);
    }
  }
}

void FrameBuilder::DrawSprite(const SpriteDef& d, Vec2 size, Color tint, const Affine2& m, float fill, uint32_t seed,
                              bool label) {
  if (tint.a <= 0.002f || fill <= 0) return;
  MeshBuilder::Mark mark = mesh_->mark();
  if (d.textured) {
    float hw = size.x * 0.5f, hh = size.y * 0.5f;
    Vec2 corners[4] = {m({-hw, -hh}), m({hw, -hh}), m({hw, hh}), m({-hw, hh})};
    // Half a texel in, so filtering never reaches the atlas's next region.
    const AtlasRegion& r = d.region;
    const float half = 0.5f / Atlas::kSize;
    Vec2 a{r.uv0.x + half, r.uv0.y + half}, b{r.uv1.x - half, r.uv1.y - half};
    Vec2 uv[4] = {{a.x, b.y}, {b.x, b.y}, {b.x, a.y}, {a.x, a.y}};
    mesh_->Quad(corners, uv, PackColor(tint));
  } else if (d.standIn != StandIn::None) {
    DrawStandIn(d, size, tint, m, seed, label);
  } else {
    if (d.plate) {
      SpriteDef p;
      p.standIn = StandIn::Rounded;
      p.fill = d.plateFill;
      p.outline = d.plateOutline;
      DrawStandIn(p, size, tint, m, seed, false);
    }
    float mn = std::min(std::fabs(size.x), std::fabs(size.y));
    float mx = std::max(std::fabs(size.x), std::fabs(size.y));
    bool showLabel = label && !d.label.empty() && font_.loaded();
    // Shapes are laid out in a box of one unit and stretched to the sprite's size, unless contain
    // asks for an even scale below.
    Affine2 unit = m * Affine2::Scale(size);
    if (d.spin != 0) unit = unit * Affine2::Rotate(-d.spin * time_);
    bool skipIcon = false;
    if (d.contain) {
      // Round icons stay round. On a wide plate with a label beside it, the
      // icon moves to the plate's left end, if the label leaves room there.
      bool wide = mx > mn * 1.6f && !d.shapes.empty() && (showLabel || !label);
      float k = wide ? mn * 0.72f : mn;
      Vec2 at = wide ? Vec2{-size.x * 0.5f + mn * 0.55f, 0} : Vec2{0, 0};
      if (wide && !label) {
        // The space left beside centred text is halved between both ends. A plate 4 wide and 1
        // high with text 2.4 wide has room 0.8, giving an icon of 0.68. With text 3.2 wide the
        // room is 0.4, below half the height, and the icon is dropped.
        float room = (std::fabs(size.x) - childLabelWidth_) * 0.5f;
        skipIcon = room < mn * 0.5f;
        k = std::min(k, room * 0.85f);
        at = {(size.x < 0 ? 1.0f : -1.0f) * (std::fabs(size.x) * 0.5f - room * 0.5f), 0};
      }
      // One factor for both axes keeps the icon's proportions, and the signs carry over any
      // mirroring.
      unit = m * Affine2::Translate(at) * Affine2::Scale({k * (size.x < 0 ? -1.0f : 1.0f), k * (size.y < 0 ? -1.0f : 1.0f)}) *
             Affine2::Rotate(-d.spin * time_);
    }
    // A square icon under a label of its own (a Text child) steps back to a
    // watermark, so the label reads.
    bool under = d.contain && !label && mx <= mn * 1.6f && !d.shapes.empty();
    Color iconTint = under ? Alpha(tint, 0.3f) : tint;
    if (!skipIcon) DrawShapes(d, unit, iconTint);
    if (showLabel) {
      float w = std::fabs(size.x), h = std::fabs(size.y);
      bool wide = d.contain && !d.shapes.empty() && w > h * 1.6f;
      float room = wide ? w - h * 1.1f : w;
      float width1 = font_.LineWidth(d.label, 0, d.label.size()) / Font::kBakedSize;
      // The text is limited by height and by room. On a 4 by 1 plate with an icon, room is 2.9: a
      // label 6 wide at size one gets about 0.38, a shorter one stops at 0.42. An empty width
      // falls back to h and avoids a division by zero.
      float sz = std::min(h * 0.42f, width1 > 0 ? room * 0.78f / width1 : h);
      Affine2 lm = wide ? m * Affine2::Translate({h * 0.45f, 0}) : m;
      DrawString(d.label, sz, Alpha(Color{1, 1, 1, 1}, tint.a), lm, true);
    }
  }
  // Clipping works on the finished triangles since the mark, so one step cuts texture, plate, icon
  // and label alike.
  if (fill < 1) {
    Vec2 n;
    float dd;
    FillHalfPlane(m, size, fill, n, dd);
    mesh_->ClipSince(mark, n, dd);
  }
}

// Builds a simple figure from the definition's three colours, scaled to the given size. The parts
// are drawn back to front, so the order of the fills and outlines in a case matters.
void FrameBuilder::DrawStandIn(const SpriteDef& d, Vec2 size, Color tint, const Affine2& m, uint32_t seed,
                               bool label) {
  float w = size.x, h = size.y, mn = std::min(std::fabs(w), std::fabs(h));
  float scale = m.MaxScale();
  Color fill = Mul(d.fill, tint), line = Mul(d.outline, tint), accent = Mul(d.accent, tint);
  // Edges and corners grow with the shape, up to a few pixels of the frame.
  float perUnit = std::sqrt(std::fabs(m.Determinant()));
  // Local units per reference pixel of the UI canvas, as the canvas is fitted
  // to this frame (by its width on a screen narrower than 9:16).
  static const Canvas kReference;
  float frame = perUnit > 0 ? UiCanvasFit(kReference, width_, height_).scale / perUnit : 1.0f;
  // Small figures get a line of 7 percent of their shorter side. From 100 reference pixels on, it
  // stays at 7 of them, so big panels don't get thick frames. The corner radius is limited in the
  // same way.
  float ow = std::min(mn * 0.07f, 7.0f * frame);
  float corner = std::min(mn * 0.22f, 30.0f * frame);
  switch (d.standIn) {
    case StandIn::Gradient: {
      // From `fill` at the top to `accent` at the bottom.
      float hw = w * 0.5f, hh = h * 0.5f;
      Vec2 corners[4] = {m({-hw, -hh}), m({hw, -hh}), m({hw, hh}), m({-hw, hh})};
      uint32_t bottom = PackColor(accent), top = PackColor(fill);
      // The colours follow the order of the corners: two at the bottom, then two at the top.
      const uint32_t colours[4] = {bottom, bottom, top, top};
      mesh_->FlatQuad(corners, colours);
      break;
    }
    case StandIn::None:
    case StandIn::Box:
      RectPoints({0, 0}, size, scratch_);
      Fill(scratch_, m, fill);
      break;
    case StandIn::Rounded: {
      float r = corner;
      MeshBuilder::RoundedRectPoints({0, 0}, size, r, scale, scratch_);
      Fill(scratch_, m, fill);
      // A soft highlight along the top makes a panel read as a raised shape.
      MeshBuilder::RoundedRectPoints({0, h * 0.5f - ow * 1.25f - std::min(h * 0.18f, 40.0f * frame)},
                                     {w - ow * 2.5f, std::min(h * 0.36f, 80.0f * frame)}, r * 0.6f, scale, scratch_);
      Fill(scratch_, m, Alpha(Color{1, 1, 1, 1}, 0.16f * tint.a));
      // The outline comes last so that it covers the edges of the body and the highlight.
      MeshBuilder::RoundedRectPoints({0, 0}, {w - ow, h - ow}, std::max(0.0f, r - ow * 0.5f), scale, scratch_);
      Outline(scratch_, m, line, ow);
      break;
    }
    case StandIn::Circle:
    case StandIn::Coin:
    case StandIn::Check:
    case StandIn::Face: {
      // The figure is built as a true circle on the shorter side and then stretched. For a size of
      // 4 by 2 the radius is 1 and the scale 2 by 1, which gives an ellipse that fills the box.
      Affine2 e = m * Affine2::Scale({w / mn, h / mn});
      float r = mn * 0.5f;
      MeshBuilder::CirclePoints({0, 0}, r, scale, scratch_);
      Fill(scratch_, e, fill);
      MeshBuilder::CirclePoints({0, 0}, r - ow * 0.5f, scale, scratch_);
      Outline(scratch_, e, line, ow);
      if (d.standIn == StandIn::Coin) {
        MeshBuilder::CirclePoints({0, 0}, r * 0.62f, scale, scratch_);
        Outline(scratch_, e, accent, ow * 0.8f);
      } else if (d.standIn == StandIn::Check) {
        scratch_ = {{-r * 0.45f, 0}, {-r * 0.1f, -r * 0.35f}, {r * 0.5f, r * 0.35f}};
        // The path must stay open, or the tick would close into a triangle.
        Outline(scratch_, e, Alpha(Color{1, 1, 1, 1}, tint.a), r * 0.2f, false);
      } else if (d.standIn == StandIn::Face) {
        for (float sx : {-1.0f, 1.0f}) {
          MeshBuilder::CirclePoints({sx * r * 0.35f, r * 0.15f}, r * 0.16f, scale, scratch_);
          Fill(scratch_, e, Alpha(Color{1, 1, 1, 1}, tint.a));
          MeshBuilder::CirclePoints({sx * r * 0.35f, r * 0.12f}, r * 0.08f, scale, scratch_);
          Fill(scratch_, e, Alpha(Color{0.1f, 0.1f, 0.1f, 1}, tint.a));
        }
        scratch_ = {{-r * 0.35f, -r * 0.3f}, {0, -r * 0.45f}, {r * 0.35f, -r * 0.3f}};
        Outline(scratch_, e, line, r * 0.08f, false);
        // A white accent means no crown. The untinted colour is compared, so tinting a face can't
        // make one appear.
        if (!(d.accent == Color{1, 1, 1, 1})) {  // a crown
          scratch_ = {{-r * 0.45f, r * 0.75f}, {r * 0.45f, r * 0.75f}, {r * 0.55f, r * 1.15f}, {r * 0.22f, r * 0.95f},
                      {0, r * 1.2f},           {-r * 0.22f, r * 0.95f}, {-r * 0.55f, r * 1.15f}};
          Fill(scratch_, e, accent, false);
        }
      }
      break;
    }
    case StandIn::Heart: {
      scratch_.clear();
      for (int i = 0; i < 40; ++i) {
        float t = 2 * kPi * float(i) / 40.0f;
        float x = 16 * std::pow(std::sin(t), 3.0f);
        float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        // The curve reaches 16 to either side and 17 down. The divisors and the shift bring that
        // to about 0.47 of the size, which leaves a narrow margin inside the box.
        scratch_.push_back({x / 34.0f * w, (y + 2.5f) / 31.0f * h});
      }
      Fill(scratch_, m, fill, false);
      Outline(scratch_, m, line, ow);
      MeshBuilder::CirclePoints({-w * 0.2f, h * 0.16f}, mn * 0.09f, scale, scratch_);
      Fill(scratch_, m, Alpha(accent, 0.8f));
      break;
    }
    case StandIn::Star:
    case StandIn::Saw: {
      int points = d.standIn == StandIn::Star ? 5 : 12;
      float inner = d.standIn == StandIn::Star ? 0.42f : 0.78f;
      scratch_.clear();
      // Even points lie on the outer radius and odd ones on the inner, starting at the top. A star
      // has ten points, 36 degrees apart.
      for (int i = 0; i < points * 2; ++i) {
        float a = kPi * 0.5f + kPi * float(i) / float(points);
        float r = (i % 2 == 0 ? 0.5f : 0.5f * inner);
        scratch_.push_back({std::cos(a) * r * w, std::sin(a) * r * h});
      }
      Fill(scratch_, m, fill, false);
      Outline(scratch_, m, line, ow * 0.7f);
      if (d.standIn == StandIn::Saw) {
        Affine2 e = m * Affine2::Scale({w / mn, h / mn});
        MeshBuilder::CirclePoints({0, 0}, mn * 0.14f, scale, scratch_);
        Fill(scratch_, e, accent);
      }
      break;
    }
    case StandIn::Gem: {
      scratch_ = {{0, -h * 0.5f}, {w * 0.5f, h * 0.12f}, {w * 0.3f, h * 0.42f}, {-w * 0.3f, h * 0.42f},
                  {-w * 0.5f, h * 0.12f}};
      Fill(scratch_, m, fill);
      Outline(scratch_, m, line, ow * 0.7f);
      // A line across the widest part suggests the cut of the stone.
      scratch_ = {{-w * 0.5f, h * 0.12f}, {w * 0.5f, h * 0.12f}};
      Outline(scratch_, m, line, ow * 0.5f, false);
      scratch_ = {{-w * 0.18f, h * 0.36f}, {w * 0.05f, h * 0.36f}, {-w * 0.08f, h * 0.18f}};
      Fill(scratch_, m, Alpha(accent, 0.8f));
      break;
    }
    case StandIn::Lock: {
      MeshBuilder::RoundedRectPoints({0, -h * 0.15f}, {w * 0.8f, h * 0.6f}, mn * 0.1f, scale, scratch_);
      Fill(scratch_, m, fill);
      Outline(scratch_, m, line, ow);
      scratch_.clear();
      for (int i = 0; i <= 12; ++i) {
        float a = kPi * float(i) / 12.0f;
        // The arc ends at 0.15 of the height, exactly the top edge of the body, so the bow meets
        // it without a gap.
        scratch_.push_back({std::cos(a) * w * 0.25f, h * 0.15f + std::sin(a) * h * 0.28f});
      }
      Outline(scratch_, m, line, mn * 0.12f, false);
      MeshBuilder::CirclePoints({0, -h * 0.12f}, mn * 0.09f, scale, scratch_);
      Fill(scratch_, m, accent);
      break;
    }
    case StandIn::Chest: {
      RectPoints({0, -h * 0.1f}, {w, h * 0.8f}, scratch_);
      Fill(scratch_, m, fill);
      Outline(scratch_, m, line, ow);
      // The lid starts at 0.14 of the height and the body reaches up to 0.3, so the lid must be
      // drawn later to hide the overlap.
      MeshBuilder::RoundedRectPoints({0, h * 0.32f}, {w, h * 0.36f}, mn * 0.16f, scale, scratch_);
      Fill(scratch_, m, Shade(fill, 1.15f));
      Outline(scratch_, m, line, ow);
      RectPoints({0, 0}, {w * 0.14f, h}, scratch_);
      Fill(scratch_, m, accent);
      RectPoints({0, h * 0.05f}, {w * 0.2f, h * 0.2f}, scratch_);
      Fill(scratch_, m, Shade(accent, 0.7f));
      break;
    }
    case StandIn::Stone: {
      scratch_.clear();
      int n = 8;
      for (int i = 0; i < n; ++i) {
        // The shift is at most 0.3 of the step between corners, so they stay in order around the
        // centre. The same seed gives the same stone again.
        float a = 2 * kPi * (float(i) + 0.3f * Rand01(seed * 31u + uint32_t(i))) / float(n);
        float r = 0.5f * (0.78f + 0.22f * Rand01(seed * 17u + uint32_t(i) + 99u));
        scratch_.push_back({std::cos(a) * r * w, std::sin(a) * r * h});
      }
      Fill(scratch_, m, fill);
      Outline(scratch_, m, line, ow);
      // The highlight is the stone's own outline, shrunk and moved up and to the left. It
      // overwrites the points, so the stone's fill and stroke must be done before.
      for (auto& p : scratch_) p = Vec2{p.x * 0.45f - w * 0.1f, p.y * 0.4f + h * 0.14f};
      Fill(scratch_, m, Alpha(accent, 0.7f));
      break;
    }
    case StandIn::Cloud: {
      const float blobs[4][3] = {{-0.22f, -0.05f, 0.28f}, {0.0f, 0.1f, 0.32f}, {0.24f, -0.04f, 0.26f}, {0, -0.15f, 0.3f}};
      for (auto& b : blobs) {
        Affine2 e = m * Affine2::Scale({w / mn, h / mn});
        MeshBuilder::CirclePoints({b[0] * mn, b[1] * mn}, b[2] * mn, scale, scratch_);
        Fill(scratch_, e, fill);
      }
      break;
    }
    case StandIn::Sword: {
      bool vertical = h >= w;
      // The sword is built upright. In a box wider than high it is turned by -90 degrees and its
      // tip points right, with L and W swapped to match.
      Affine2 e = vertical ? m : m * Affine2::Rotate(-90);
      float L = vertical ? h : w, W = vertical ? w : h;
      scratch_ = {{-W * 0.16f, -L * 0.22f}, {W * 0.16f, -L * 0.22f}, {W * 0.16f, L * 0.36f}, {0, L * 0.5f},
                  {-W * 0.16f, L * 0.36f}};
      Fill(scratch_, e, fill);
      Outline(scratch_, e, line, W * 0.05f);
      RectPoints({0, -L * 0.24f}, {W * 0.8f, L * 0.06f}, scratch_);
      Fill(scratch_, e, Shade(line, 1.2f));
      RectPoints({0, -L * 0.38f}, {W * 0.2f, L * 0.24f}, scratch_);
      Fill(scratch_, e, accent);
      break;
    }
  }
  if (label && !d.label.empty() && font_.loaded()) {
    float width1 = font_.LineWidth(d.label, 0, d.label.size()) / Font::kBakedSize;
    float sz = std::min(std::fabs(h) * 0.42f, width1 > 0 ? std::fabs(w) * 0.78f / width1 : std::fabs(h));
    DrawString(d.label, sz, Alpha(Color{1, 1, 1, 1}, tint.a), m, true);
  }
}

// Gives a collider a visible form from its tag's colours and look. A collider outside the view is
// counted as culled, and a type not tested for here draws nothing.
void FrameBuilder::DrawCollider(Collider2D& c, const Affine2& m, const std::string& tag, uint32_t seed) {
  Color fill, line;
  // Colours are looked up by tag, then under Untagged, and finally taken from a default TagStyle,
  // so both are set by this point.
  if (!sprites_.TagColor(tag, fill, line) && !sprites_.TagColor("Untagged", fill, line)) {
    TagStyle plain;
    fill = plain.fill, line = plain.outline;
  }
  const ColliderLook look = sprites_.StyleOfTag(tag).look;
  Vec2 off = c.offset;
  float outline = 0.05f;
  auto Culled = [this] { ++stats_.culled; };
  auto standIn = [&](StandIn kind, Vec2 centre, Vec2 size, Color accent) {
    SpriteDef d;
    d.standIn = kind;
    d.fill = fill;
    d.outline = line;
    d.accent = accent;
    DrawStandIn(d, size, {1, 1, 1, 1}, m * Affine2::Translate(centre), seed, false);
  };
  if (auto* b = dynamic_cast<BoxCollider2D*>(&c)) {
    if (!Visible(m, off - b->size * 0.5f, off + b->size * 0.5f)) return Culled();
    if (look == ColliderLook::Chest) return standIn(StandIn::Chest, off, b->size, Color{1, 0.82f, 0.29f, 1});
    if (look == ColliderLook::Sword) return standIn(StandIn::Sword, off, b->size, Color{0.54f, 0.35f, 0.2f, 1});
    if (look == ColliderLook::Stone) return standIn(StandIn::Stone, off, b->size, Lighten(fill, 0.3f));
    if (look == ColliderLook::Cloud) return standIn(StandIn::Cloud, off, b->size, fill);
    // Half the shorter side turns the ends of a bar into half circles; other boxes get lightly
    // rounded corners.
    float r = look == ColliderLook::Bar ? std::min(b->size.x, b->size.y) * 0.5f : std::min(b->size.x, b->size.y) * 0.12f;
    MeshBuilder::RoundedRectPoints(off, b->size, r, m.MaxScale(), scratch_);
    Fill(scratch_, m, fill);
    // On thin boxes the line is held to a quarter of the shorter side: a box 0.1 high gets 0.025
    // instead of 0.05.
    float ow = std::min(outline, std::min(b->size.x, b->size.y) * 0.25f);
    MeshBuilder::RoundedRectPoints(off, b->size - Vec2{ow, ow}, std::max(0.0f, r - ow * 0.5f), m.MaxScale(), scratch_);
    Outline(scratch_, m, line, ow);
    if (look == ColliderLook::Ground) {  // a grassy top edge
      // The grass is 0.12 units high, or 30 percent of a low box: a box 0.2 high gets 0.06.
      float gh = std::min(0.12f, b->size.y * 0.3f);
      RectPoints({off.x, off.y + b->size.y * 0.5f - gh * 0.5f}, {b->size.x - ow * 2, gh}, scratch_);
      Fill(scratch_, m, Color{0.42f, 0.68f, 0.25f, 1});
    }
  } else if (auto* ci = dynamic_cast<CircleCollider2D*>(&c)) {
    float r = ci->radius;
    if (!Visible(m, off - Vec2{r, r}, off + Vec2{r, r})) return Culled();
    Vec2 size{2 * r, 2 * r};
    if (look == ColliderLook::Coin) return standIn(StandIn::Coin, off, size, Color{1, 0.9f, 0.54f, 1});
    if (look == ColliderLook::Saw) return standIn(StandIn::Saw, off, size, Color{0.8f, 0.8f, 0.84f, 1});
    if (look == ColliderLook::Stone) return standIn(StandIn::Stone, off, size, Lighten(fill, 0.3f));
    if (look == ColliderLook::Cloud) return standIn(StandIn::Cloud, off, size, fill);
    MeshBuilder::CirclePoints(off, r, m.MaxScale(), scratch_);
    Fill(scratch_, m, fill);
    MeshBuilder::CirclePoints(off, std::max(0.0f, r - outline * 0.5f), m.MaxScale(), scratch_);
    Outline(scratch_, m, line, std::min(outline, r * 0.4f));
  } else if (auto* cap = dynamic_cast<CapsuleCollider2D*>(&c)) {
    Vec2 size = cap->size;
    if (!Visible(m, off - size * 0.5f, off + size * 0.5f)) return Culled();
    MeshBuilder::RoundedRectPoints(off, size, std::min(size.x, size.y) * 0.5f, m.MaxScale(), scratch_);
    Fill(scratch_, m, fill);
    Outline(scratch_, m, line, outline);
  } else if (auto* p = dynamic_cast<PolygonCollider2D*>(&c)) {
    if (p->points.size() < 3) return;
    scratch2_.clear();
    // The bounds start inverted, so the first point sets all four of them.
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (auto& q : p->points) {
      scratch2_.push_back(q + off);
      lo = {std::min(lo.x, q.x + off.x), std::min(lo.y, q.y + off.y)};
      hi = {std::max(hi.x, q.x + off.x), std::max(hi.y, q.y + off.y)};
    }
    if (!Visible(m, lo, hi)) return Culled();
    Fill(scratch2_, m, fill, false);
    Outline(scratch2_, m, line, outline);
  } else if (auto* ed = dynamic_cast<EdgeCollider2D*>(&c)) {
    if (ed->points.size() < 2) return;
    scratch2_.clear();
    for (auto& q : ed->points) scratch2_.push_back(q + off);
    // An edge has no inside: it is stroked as an open path in the fill colour.
    Outline(scratch2_, m, fill, 0.1f, false);
  }
}

}  // namespace pf
