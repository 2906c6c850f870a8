#include "platform/render/frame_builder.h"
#include <algorithm>
#include <cmath>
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

namespace {

constexpr float kPi = 3.14159265358979f;

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color Alpha(Color c, float k) { return {c.r, c.g, c.b, c.a * k}; }
Color Shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color Lighten(Color c, float k) { return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a}; }

uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}
float Rand01(uint32_t seed) { return float(Hash(seed) & 0xFFFFFF) / float(0xFFFFFF); }

bool Contains(const std::string& s, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (s.find(w) != std::string::npos) return true;
  return false;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

void RectPoints(Vec2 c, Vec2 size, std::vector<Vec2>& out) {
  float hw = size.x * 0.5f, hh = size.y * 0.5f;
  out = {{c.x - hw, c.y - hh}, {c.x + hw, c.y - hh}, {c.x + hw, c.y + hh}, {c.x - hw, c.y + hh}};
}

// Half plane that keeps the part of a unit box left of `fill` (0..1).
void FillHalfPlane(const Affine2& m, Vec2 size, float fill, Vec2& n, float& d) {
  float cut = -size.x * 0.5f + size.x * fill;
  Vec2 p = m({cut, 0});
  Vec2 along = m.Linear({0, 1});
  Vec2 across = m.Linear({1, 0});
  n = Vec2{along.y, -along.x}.Normalized();
  if (n.x * across.x + n.y * across.y < 0) n = -n;
  d = n.x * p.x + n.y * p.y;
}

}  // namespace

FrameBuilder::FrameBuilder(RenderSettings settings) : settings_(std::move(settings)) {}

void FrameBuilder::LoadResources(const std::string& contentDir, Log* log) {
  if (loaded_) return;
  loaded_ = true;
  log_ = log;
  std::string err;
  if (!font_.Load(settings_.fontPath, atlas_, &err) && log)
    log->Write("renderer: no font, labels are not drawn: " + err);
  std::vector<std::string> problems;
  sprites_.Load(contentDir, atlas_, problems);
  if (log)
    for (auto& p : problems) log->Write("renderer: " + p);
}

uint64_t FrameBuilder::Key(const std::string& layer, int order, const GameObject* owner) {
  const auto& layers = sprites_.sortingLayers();
  if (owner && std::find(layers.begin(), layers.end(), layer) == layers.end() && !unknownLayers_[layer]) {
    unknownLayers_[layer] = true;
    if (log_) {
      const auto& src = owner->sourceNode();
      log_->Write("renderer: " + (src ? src->file + ": " : std::string()) + "object \"" + owner->PathName() +
                  "\", sortingLayer: unknown layer \"" + layer + "\", drawn as \"Default\"");
    }
  }
  uint64_t l = uint64_t(std::clamp(sprites_.LayerIndex(layer), 0, 0xFFFF));
  uint64_t o = uint64_t(uint32_t(order) ^ 0x80000000u);
  return (l << 32) | o;
}

Affine2 FrameBuilder::ObjectAffine(const GameObject& o) const {
  Vec2 origin = o.TransformPoint({0, 0});
  Vec2 ax = o.TransformPoint({1, 0}) - origin;
  Vec2 ay = o.TransformPoint({0, 1}) - origin;
  return {ax.x, ax.y, ay.x, ay.y, origin.x, origin.y};
}

bool FrameBuilder::Visible(const Affine2& m, Vec2 lo, Vec2 hi) const {
  Vec2 c[4] = {m(lo), m({hi.x, lo.y}), m(hi), m({lo.x, hi.y})};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& p : c) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  const float margin = 4;
  return x1 >= -margin && y1 >= -margin && x0 <= float(width_) + margin && y0 <= float(height_) + margin;
}

// ---------------------------------------------------------------------------
// Building a frame

void FrameBuilder::Build(Engine& e, int width, int height, DrawList& out) {
  if (!loaded_) LoadResources(e.config().contentDir, &e.log());
  out.Clear();
  out.width = width;
  out.height = height;
  out.liquidFieldScale = settings_.liquidFieldScale;
  out.water = sprites_.water;
  out.lava = sprites_.lava;
  time_ = float(std::fmod(e.time(), 600.0));
  out.time = time_;
  stats_ = {};
  MeshBuilder mesh(out);
  mesh.SetWhite(atlas_.whiteUV());
  engine_ = &e;
  out_ = &out;
  mesh_ = &mesh;
  width_ = width;
  height_ = height;
  pixelFactor_ = e.screenWidth() > 0 ? float(width) / float(e.screenWidth()) : 1.0f;

  Camera* cam = e.mainCamera();
  haveCamera_ = cam != nullptr && cam->orthographicSize > 0;
  out.clear = cam ? cam->backgroundColor : Color{0, 0, 0, 1};
  out.clear.a = 1;
  if (haveCamera_) {
    Vec3 c = cam->gameObject().position();
    pixelsPerUnit_ = float(height) / (2.0f * cam->ViewSize(float(width), float(height)));
    worldToPixel_ = {pixelsPerUnit_, 0, 0, pixelsPerUnit_, float(width) * 0.5f - c.x * pixelsPerUnit_,
                     float(height) * 0.5f - c.y * pixelsPerUnit_};
    GatherWorld(e);
    EmitLiquidField(e);
    std::sort(items_.begin(), items_.end(),
              [](const Item& a, const Item& b) { return a.key != b.key ? a.key < b.key : a.seq < b.seq; });
    mesh.Use(Pass::Screen, Pipeline::Atlas);
    for (auto& it : items_) EmitItem(it);
    DrawCelebration(e);
  }
  mesh.Use(Pass::Screen, Pipeline::Atlas);
  EmitUi(e);

  // Liquid-field commands go first: the GL side draws that pass first anyway,
  // and the order keeps the screen's commands together.
  std::stable_partition(out.cmds.begin(), out.cmds.end(),
                        [](const DrawCmd& c) { return c.pass == Pass::LiquidField; });
  stats_.drawCalls = out.drawCalls();
  stats_.vertices = out.vertices.size();
  mesh_ = nullptr;
  out_ = nullptr;
  engine_ = nullptr;
}

void FrameBuilder::GatherWorld(Engine& e) {
  items_.clear();
  legacyDrops_[0].clear();
  legacyDrops_[1].clear();
  uint32_t seq = 0;
  e.ForEachObject([&](GameObject& o) {
    ++seq;
    if (o.destroyed()) return;
    // One walk up: active in the hierarchy, and not on a canvas.
    for (const GameObject* g = &o; g; g = g->parent()) {
      if (!g->activeSelf()) return;
      if (g->GetComponent<Canvas>()) return;
    }
    bool drawn = false, drop = false, colliders = false;
    for (auto& up : o.components()) {
      Component* c = up.get();
      if (auto* s = dynamic_cast<ShapeRenderer*>(c)) {
        items_.push_back({Key(s->sortingLayer, s->sortingOrder, &o), seq, ItemKind::Shapes, s});
        drawn = true;
      } else if (auto* sr = dynamic_cast<SpriteRenderer*>(c)) {
        items_.push_back({Key(sr->sortingLayer, sr->sortingOrder, &o), seq, ItemKind::Sprite, sr});
        drawn = true;
      } else if (auto* sk = dynamic_cast<SkeletonAnimation*>(c)) {
        items_.push_back({Key("Default", 5), seq, ItemKind::Character, sk});
        drawn = true;
      } else if (auto* ps = dynamic_cast<ParticleSystem*>(c)) {
        if (ps->isPlaying()) {
          items_.push_back({Key("Default", 20), seq, ItemKind::Particles, ps});
          // A toxic cloud is its drifting effect; no stand-in under it.
          if (LookOf(ps->look) == ParticleLook::Toxic) drawn = true;
        }
      } else if (dynamic_cast<LiquidDrop*>(c)) {
        drop = true;
      } else if (dynamic_cast<Collider2D*>(c)) {
        colliders = true;
      }
    }
    if (drawn || drop || !colliders || !settings_.fallbackShapes) return;
    // Something above or below draws this object already (a pin's bar under
    // its sprite, a character's body around its skeleton).
    for (const GameObject* g = o.parent(); g; g = g->parent())
      if (g->GetComponent<SpriteRenderer>() || g->GetComponent<ShapeRenderer>() || g->GetComponent<SkeletonAnimation>())
        return;
    if (o.childCount() > 0 && (o.GetComponentInChildren<SpriteRenderer>() || o.GetComponentInChildren<ShapeRenderer>() ||
                               o.GetComponentInChildren<SkeletonAnimation>()))
      return;
    const std::string& tag = o.tag();
    if ((tag == "Water" || tag == "Magma")) {
      if (auto* cc = o.GetComponent<CircleCollider2D>()) {
        Vec3 s = o.lossyScale();
        float r = cc->radius * std::max(std::fabs(s.x), std::fabs(s.y));
        legacyDrops_[tag == "Water" ? 0 : 1].push_back({o.position().xy(), r});
        return;
      }
    }
    int order = tag == "Ground" ? -20 : tag == "Rock" ? -5 : tag == "Pin" ? 10 : tag == "ToxicCloud" ? 15
              : (tag == "Hero" || tag == "Goblin" || tag == "Princess") ? 5 : (tag == "Saw" || tag == "Weight") ? 6
              : (tag == "Coin" || tag == "Chest" || tag == "Sword") ? 0 : -15;
    items_.push_back({Key("Default", order), seq, ItemKind::Collider, &o});
  });
}

// ---------------------------------------------------------------------------
// Liquids

void FrameBuilder::EmitLiquidField(Engine& e) {
  mesh_->Use(Pass::LiquidField, Pipeline::Blobs);
  const uint32_t channel[2] = {0xFF0000FFu, 0xFF00FF00u};  // water in red, lava in green
  for (int k = 0; k < 2; ++k) {
    liquidAny_[k] = false;
    std::vector<LiquidDropSample> drops = SampleLiquid(e, k == 0 ? LiquidKind::Water : LiquidKind::Lava);
    for (auto& d : legacyDrops_[k]) drops.push_back({d.first, d.second});
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (auto& d : drops) {
      Vec2 c = worldToPixel_(d.position);
      float r = std::max(d.radius, 0.02f) * pixelsPerUnit_ * settings_.blobScale;
      if (c.x + r < 0 || c.y + r < 0 || c.x - r > float(width_) || c.y - r > float(height_)) continue;
      mesh_->Blob(c, r, channel[k]);
      x0 = std::min(x0, c.x - r), y0 = std::min(y0, c.y - r);
      x1 = std::max(x1, c.x + r), y1 = std::max(y1, c.y + r);
      liquidAny_[k] = true;
      ++stats_.drops;
    }
    liquidLo_[k] = {std::max(0.0f, x0), std::max(0.0f, y0)};
    liquidHi_[k] = {std::min(float(width_), x1), std::min(float(height_), y1)};
  }
  if (liquidAny_[0] || liquidAny_[1])
    items_.push_back({Key(sprites_.liquidSortingLayer, sprites_.liquidSortingOrder), 0, ItemKind::Liquid, nullptr});
}

void FrameBuilder::DrawLiquidSurface() {
  mesh_->Use(Pass::Screen, Pipeline::LiquidSurface);
  for (int k = 0; k < 2; ++k) {
    if (!liquidAny_[k]) continue;
    Vec2 lo = liquidLo_[k], hi = liquidHi_[k];
    Vec2 corners[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
    Vec2 uv[4] = {{float(k), 0}, {float(k), 0}, {float(k), 0}, {float(k), 0}};
    mesh_->Quad(corners, uv, 0xFFFFFFFFu);
  }
  mesh_->Use(Pass::Screen, Pipeline::Atlas);
}

// ---------------------------------------------------------------------------
// World items

void FrameBuilder::EmitItem(const Item& it) {
  switch (it.kind) {
    case ItemKind::Liquid: DrawLiquidSurface(); ++stats_.items; return;
    case ItemKind::Shapes: {
      auto* r = static_cast<ShapeRenderer*>(it.ptr);
      if (r->shapes.empty()) return;
      Affine2 m = worldToPixel_ * ObjectAffine(r->gameObject());
      // Bounds of the shapes, for culling.
      Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
      for (auto& s : r->shapes) {
        float ext = std::max({s.size.x, s.size.y, s.radius * 2}) * 0.75f + s.width;
        auto grow = [&](Vec2 p, float e2) {
          lo = {std::min(lo.x, p.x - e2), std::min(lo.y, p.y - e2)};
          hi = {std::max(hi.x, p.x + e2), std::max(hi.y, p.y + e2)};
        };
        if (s.points.empty()) grow(s.offset, ext);
        for (auto& p : s.points) grow(s.offset + p, s.width + 0.01f);
        if (!s.points.empty()) grow(s.offset, 0.01f);
      }
      if (!Visible(m, lo, hi)) {
        ++stats_.culled;
        return;
      }
      for (auto& s : r->shapes) DrawShape(s, m, r->color);
      ++stats_.items;
      return;
    }
    case ItemKind::Sprite: {
      auto* r = static_cast<SpriteRenderer*>(it.ptr);
      Affine2 m = worldToPixel_ * ObjectAffine(r->gameObject());
      Vec2 h = r->size * 0.5f;
      if (!Visible(m, -h, h)) {
        ++stats_.culled;
        return;
      }
      const SpriteDef& d = sprites_.Get(r->sprite, atlas_);
      DrawSprite(d, r->size, r->color, m, 1, r->gameObject().id().index);
      ++stats_.items;
      return;
    }
    case ItemKind::Collider: {
      auto* o = static_cast<GameObject*>(it.ptr);
      const std::string& tag = o->tag();
      if (tag == "WayPoint") return;
      int layer = o->layer();
      if (layer == NameToLayer("Drag") || layer == NameToLayer("Ignore Raycast")) return;  // touch areas
      Affine2 m = worldToPixel_ * ObjectAffine(*o);
      bool any = false;
      for (auto& up : o->components())
        if (auto* c = dynamic_cast<Collider2D*>(up.get())) {
          if (c->isTrigger && (tag == "Untagged" || layer == NameToLayer("Rope"))) continue;
          DrawCollider(*c, m, layer == NameToLayer("Rope") ? std::string("Rope") : tag, o->id().index);
          any = true;
        }
      if (any) ++stats_.items;
      return;
    }
    case ItemKind::Character: {
      auto* s = static_cast<SkeletonAnimation*>(it.ptr);
      DrawCharacter(s->gameObject(), *s);
      return;
    }
    case ItemKind::Particles: DrawParticles(*static_cast<ParticleSystem*>(it.ptr)); return;
  }
}

// ---------------------------------------------------------------------------
// Primitive helpers

void FrameBuilder::Fill(const std::vector<Vec2>& local, const Affine2& m, Color c, bool convex) {
  if (c.a <= 0.002f || local.size() < 3) return;
  pixels_.resize(local.size());
  for (size_t i = 0; i < local.size(); ++i) pixels_[i] = m(local[i]);
  if (convex) mesh_->FillConvex(pixels_.data(), int(pixels_.size()), PackColor(c));
  else mesh_->FillPolygon(pixels_.data(), int(pixels_.size()), PackColor(c));
}

void FrameBuilder::Outline(const std::vector<Vec2>& local, const Affine2& m, Color c, float localWidth, bool closed) {
  if (c.a <= 0.002f || localWidth <= 0 || local.size() < 2) return;
  pixels_.resize(local.size());
  for (size_t i = 0; i < local.size(); ++i) pixels_[i] = m(local[i]);
  float w = localWidth * std::sqrt(std::fabs(m.Determinant()));
  mesh_->Stroke(pixels_.data(), int(pixels_.size()), closed, w, PackColor(c));
}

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
      Fill(s.points, m, fill, false);
      if (outline) Outline(s.points, m, line, ow);
      break;
    case ShapeKind::Line:
      Outline(s.points, m, fill, s.width, s.closed);
      break;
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
        float room = (std::fabs(size.x) - childLabelWidth_) * 0.5f;
        skipIcon = room < mn * 0.5f;
        k = std::min(k, room * 0.85f);
        at = {(size.x < 0 ? 1.0f : -1.0f) * (std::fabs(size.x) * 0.5f - room * 0.5f), 0};
      }
      unit = m * Affine2::Translate(at) * Affine2::Scale({k * (size.x < 0 ? -1.0f : 1.0f), k * (size.y < 0 ? -1.0f : 1.0f)}) *
             Affine2::Rotate(-d.spin * time_);
    }
    // A square icon under a label of its own (a Text child) steps back to a
    // watermark, so the label reads.
    bool under = d.contain && !label && mx <= mn * 1.6f && !d.shapes.empty();
    Color iconTint = under ? Alpha(tint, 0.3f) : tint;
    if (!skipIcon)
      for (auto& s : d.shapes) DrawShape(s, unit, iconTint);
    if (showLabel) {
      float w = std::fabs(size.x), h = std::fabs(size.y);
      bool wide = d.contain && !d.shapes.empty() && w > h * 1.6f;
      float room = wide ? w - h * 1.1f : w;
      float width1 = font_.LineWidth(d.label, 0, d.label.size()) / Font::kBakedSize;
      float sz = std::min(h * 0.42f, width1 > 0 ? room * 0.78f / width1 : h);
      Affine2 lm = wide ? m * Affine2::Translate({h * 0.45f, 0}) : m;
      DrawString(d.label, sz, Alpha(Color{1, 1, 1, 1}, tint.a), lm, true);
    }
  }
  if (fill < 1) {
    Vec2 n;
    float dd;
    FillHalfPlane(m, size, fill, n, dd);
    mesh_->ClipSince(mark, n, dd);
  }
}

void FrameBuilder::DrawStandIn(const SpriteDef& d, Vec2 size, Color tint, const Affine2& m, uint32_t seed,
                               bool label) {
  float w = size.x, h = size.y, mn = std::min(std::fabs(w), std::fabs(h));
  float scale = m.MaxScale();
  Color fill = Mul(d.fill, tint), line = Mul(d.outline, tint), accent = Mul(d.accent, tint);
  // Edges and corners grow with the shape, up to a few pixels of the frame.
  float perUnit = std::sqrt(std::fabs(m.Determinant()));
  float frame = perUnit > 0 ? float(height_) / 1280.0f / perUnit : 1.0f;  // local units per reference pixel
  float ow = std::min(mn * 0.07f, 7.0f * frame);
  float corner = std::min(mn * 0.22f, 30.0f * frame);
  switch (d.standIn) {
    case StandIn::None:
    case StandIn::Gradient:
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
      MeshBuilder::RoundedRectPoints({0, 0}, {w - ow, h - ow}, std::max(0.0f, r - ow * 0.5f), scale, scratch_);
      Outline(scratch_, m, line, ow);
      break;
    }
    case StandIn::Circle:
    case StandIn::Coin:
    case StandIn::Check:
    case StandIn::Face: {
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
        float a = 2 * kPi * (float(i) + 0.3f * Rand01(seed * 31u + uint32_t(i))) / float(n);
        float r = 0.5f * (0.78f + 0.22f * Rand01(seed * 17u + uint32_t(i) + 99u));
        scratch_.push_back({std::cos(a) * r * w, std::sin(a) * r * h});
      }
      Fill(scratch_, m, fill);
      Outline(scratch_, m, line, ow);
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

void FrameBuilder::DrawCollider(Collider2D& c, const Affine2& m, const std::string& tag, uint32_t seed) {
  Color fill, line;
  if (!sprites_.TagColor(tag, fill, line)) sprites_.TagColor("Untagged", fill, line);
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
    if (tag == "Chest") return standIn(StandIn::Chest, off, b->size, Color{1, 0.82f, 0.29f, 1});
    if (tag == "Sword") return standIn(StandIn::Sword, off, b->size, Color{0.54f, 0.35f, 0.2f, 1});
    if (tag == "Rock") return standIn(StandIn::Stone, off, b->size, Lighten(fill, 0.3f));
    if (tag == "ToxicCloud") return standIn(StandIn::Cloud, off, b->size, fill);
    float r = (tag == "Pin" || tag == "Rope") ? std::min(b->size.x, b->size.y) * 0.5f : std::min(b->size.x, b->size.y) * 0.12f;
    MeshBuilder::RoundedRectPoints(off, b->size, r, m.MaxScale(), scratch_);
    Fill(scratch_, m, fill);
    float ow = std::min(outline, std::min(b->size.x, b->size.y) * 0.25f);
    MeshBuilder::RoundedRectPoints(off, b->size - Vec2{ow, ow}, std::max(0.0f, r - ow * 0.5f), m.MaxScale(), scratch_);
    Outline(scratch_, m, line, ow);
    if (tag == "Ground") {  // a grassy top edge
      float gh = std::min(0.12f, b->size.y * 0.3f);
      RectPoints({off.x, off.y + b->size.y * 0.5f - gh * 0.5f}, {b->size.x - ow * 2, gh}, scratch_);
      Fill(scratch_, m, Color{0.42f, 0.68f, 0.25f, 1});
    }
  } else if (auto* ci = dynamic_cast<CircleCollider2D*>(&c)) {
    float r = ci->radius;
    if (!Visible(m, off - Vec2{r, r}, off + Vec2{r, r})) return Culled();
    Vec2 size{2 * r, 2 * r};
    if (tag == "Coin") return standIn(StandIn::Coin, off, size, Color{1, 0.9f, 0.54f, 1});
    if (tag == "Saw") return standIn(StandIn::Saw, off, size, Color{0.8f, 0.8f, 0.84f, 1});
    if (tag == "Rock") return standIn(StandIn::Stone, off, size, Lighten(fill, 0.3f));
    if (tag == "ToxicCloud") return standIn(StandIn::Cloud, off, size, fill);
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
    Outline(scratch2_, m, fill, 0.1f, false);
  }
}

// ---------------------------------------------------------------------------
// Characters: the skeleton's rig posed by the clip that plays, its slots'
// shapes drawn on their bones. Skeleton data without bones (small fixtures)
// gets a stand-in figure posed by the clip's name (walk, attack, die, win).

void FrameBuilder::DrawCharacter(GameObject& o, SkeletonAnimation& s) {
  // The body's size: the nearest non-trigger collider on the object or above.
  const GameObject* owner = nullptr;
  const Collider2D* col = nullptr;
  for (const GameObject* g = &o; g && !col; g = g->parent())
    for (auto& up : g->components())
      if (auto* c = dynamic_cast<Collider2D*>(up.get()); c && !c->isTrigger) {
        col = c, owner = g;
        break;
      }
  float height = 1.0f, width = 0.6f;
  Vec2 feet = o.position().xy();
  std::string tag;
  for (const GameObject* g = &o; g; g = g->parent())
    if (g->tag() == "Hero" || g->tag() == "Goblin" || g->tag() == "Princess") {
      tag = g->tag();
      break;
    }
  if (col) {
    Vec2 size{0.6f, 1.0f};
    if (auto* b = dynamic_cast<const BoxCollider2D*>(col)) size = b->size;
    else if (auto* c = dynamic_cast<const CapsuleCollider2D*>(col)) size = c->size;
    else if (auto* ci = dynamic_cast<const CircleCollider2D*>(col)) size = {ci->radius * 2, ci->radius * 2};
    Vec3 sc = owner->lossyScale();
    height = size.y * std::fabs(sc.y);
    width = size.x * std::fabs(sc.x);
    Vec2 centre = owner->TransformPoint(col->offset);
    feet = {centre.x, centre.y - height * 0.5f};
  }
  if (tag.empty() && s.skeletonData) {
    std::string p = Lower(s.skeletonData->path);
    tag = Contains(p, {"goblin"}) ? "Goblin" : Contains(p, {"princess"}) ? "Princess" : "Hero";
  }
  float facing = o.lossyScale().x < 0 ? -1.0f : 1.0f;  // +1 faces left
  if (s.flipX) facing = -facing;
  float hsz = std::max(height, 0.2f);
  Affine2 base = worldToPixel_ * Affine2::Translate(feet);
  if (!Visible(base, {-hsz, -0.2f * hsz}, {hsz, 1.3f * hsz})) {
    ++stats_.culled;
    return;
  }
  ++stats_.items;

  if (s.skeletonData && !s.skeletonData->bones.empty()) {
    // The rig, authored facing +x with its feet at the origin and 1 unit
    // tall; +1 x scale faces left.
    const SkeletonData& data = *s.skeletonData;
    const SkeletonAnimationDef* def = s.currentAnimation(0).empty() ? nullptr : s.FindAnimation(s.currentAnimation(0));
    if (def && def->duration <= 0) def = nullptr;
    bool hold = def && def->hold;
    float at = hold ? std::min(s.trackTime(0), def->duration) : s.animationTime(0);
    PoseSkeleton(data, def, at, def && s.currentLoop(0) && !hold, bones_);
    Affine2 f = base * Affine2::Scale({-facing * hsz, hsz});
    Color tint = def ? def->tint : Color{1, 1, 1, 1};
    for (size_t i = 0; i < data.slots.size(); ++i) {
      const std::vector<Shape>* shapes = SlotAttachment(data, i, s.skin(), def);
      if (!shapes) continue;
      const BoneTransform& b = bones_[size_t(data.slots[i].bone)];
      Affine2 m = f * Affine2{b.a, b.b, b.c, b.d, b.tx, b.ty};
      for (auto& sh : *shapes) DrawShape(sh, m, tint);
    }
    return;
  }

  std::string anim = Lower(s.currentAnimation(0));
  float t = s.trackTime(0);
  float at = s.animationTime(0);
  bool walk = Contains(anim, {"run", "walk", "move"});
  bool die = Contains(anim, {"lose", "die", "dead", "death"});
  bool win = Contains(anim, {"win", "happy", "cheer"});
  bool attack = Contains(anim, {"kill", "attack", "hit", "shoot"}) || anim == "sword";
  std::string skin = Lower(s.skin());
  bool sword = (tag == "Hero" && (Contains(anim, {"_sword", "kill"}))) || (tag == "Goblin" && skin == "sword");
  bool bow = tag == "Goblin" && skin == "bow";

  Color body, line;
  sprites_.TagColor(tag.empty() ? "Hero" : tag, body, line);
  Color skinColor = tag == "Goblin" ? Lighten(body, 0.2f) : Color{0.96f, 0.8f, 0.64f, 1};
  if (die) {
    body = Shade(body, 0.75f);
    skinColor = Shade(skinColor, 0.8f);
  }

  // Pose: figure units are the body's height, origin at the feet.
  float bounce = win ? 0.08f * std::fabs(std::sin(t * 7.0f)) : 0.0f;
  float fall = die ? std::min(1.0f, at / 0.35f) : 0.0f;
  Affine2 f = base * Affine2::Rotate(-90.0f * fall * facing) * Affine2::Translate({0, bounce * hsz}) *
              Affine2::Scale({hsz * facing * (width > 0 ? std::clamp(width / hsz / 0.56f, 0.7f, 1.5f) : 1.0f), hsz});
  float scale = f.MaxScale();
  float phase = walk ? t * 2 * kPi / 0.6f : 0;
  float breathe = walk ? 0 : 0.012f * std::sin(t * 3.0f);
  float ow = 0.035f;

  auto roundRect = [&](Vec2 c, Vec2 sz, float r, Color fillc) {
    MeshBuilder::RoundedRectPoints(c, sz, r, scale, scratch_);
    Fill(scratch_, f, fillc);
    Outline(scratch_, f, line, ow);
  };
  auto circle = [&](Vec2 c, float r, Color fillc, bool outlined = true) {
    MeshBuilder::CirclePoints(c, r, scale, scratch_);
    Fill(scratch_, f, fillc);
    if (outlined) Outline(scratch_, f, line, ow);
  };
  auto stroke = [&](std::initializer_list<Vec2> pts, float w, Color c) {
    scratch_.assign(pts);
    Outline(scratch_, f, c, w, false);
  };

  if (tag == "Princess") {
    scratch_ = {{-0.3f, 0.0f}, {0.3f, 0.0f}, {0.15f, 0.62f + breathe}, {-0.15f, 0.62f + breathe}};
    Fill(scratch_, f, body);
    Outline(scratch_, f, line, ow);
  } else {
    float swing = 0.07f * std::sin(phase);
    roundRect({-0.1f + swing, 0.15f}, {0.15f, 0.3f}, 0.05f, Shade(body, 0.7f));
    roundRect({0.1f - swing, 0.15f}, {0.15f, 0.3f}, 0.05f, Shade(body, 0.7f));
    roundRect({0, 0.47f + breathe}, {0.44f, 0.38f}, 0.1f, body);
    scratch_.clear();
    RectPoints({0, 0.34f}, {0.42f, 0.05f}, scratch_);
    Fill(scratch_, f, Shade(line, 1.3f));
  }
  // Arms: the front arm carries what he holds.
  Vec2 shoulder{0.02f, 0.6f + breathe};
  Vec2 hand{-0.08f, 0.38f};
  if (walk) hand = {-0.08f - 0.1f * std::sin(phase), 0.4f};
  if (win) hand = {-0.14f, 0.96f};
  float swingA = 0;
  if (attack) {
    float k = std::fmod(t, 0.5f) / 0.5f;
    swingA = (k < 0.5f ? k * 2 : 2 - k * 2);
    float a = (100.0f - 150.0f * swingA) * kDegToRad;  // from overhead to forward
    hand = {shoulder.x - std::cos(a) * 0.3f, shoulder.y + std::sin(a) * 0.3f};
  }
  if (win) stroke({{0.06f, 0.6f}, {0.16f, 0.95f}}, 0.08f, skinColor);  // the back arm cheers too
  if (sword || bow) {
    Vec2 dir = (hand - shoulder).Normalized();
    if (!attack && !win) dir = Vec2{-0.3f, 0.95f}.Normalized();
    if (sword) {
      Vec2 tip = hand + dir * 0.45f;
      stroke({hand, tip}, 0.055f, Color{0.86f, 0.89f, 0.93f, 1});
      Vec2 cross{-dir.y * 0.08f, dir.x * 0.08f};
      stroke({hand + dir * 0.04f - cross, hand + dir * 0.04f + cross}, 0.04f, Color{0.55f, 0.36f, 0.2f, 1});
    } else {
      scratch_.clear();
      for (int i = 0; i <= 10; ++i) {
        float a = -0.9f + 1.8f * float(i) / 10.0f;
        scratch_.push_back({hand.x - std::cos(a) * 0.18f, hand.y + std::sin(a) * 0.25f});
      }
      Outline(scratch_, f, Color{0.55f, 0.36f, 0.2f, 1}, 0.03f, false);
    }
  }
  stroke({shoulder, hand}, 0.08f, skinColor);

  // Head.
  Vec2 head{0, 0.8f + breathe};
  if (tag == "Princess") circle({0.03f, 0.78f}, 0.23f, Color{0.96f, 0.77f, 0.25f, 1});  // hair
  if (tag == "Goblin") {
    for (float sx : {-1.0f, 1.0f}) {
      scratch_ = {{sx * 0.12f, 0.84f}, {sx * 0.34f, 0.94f}, {sx * 0.16f, 0.74f}};
      Fill(scratch_, f, skinColor);
      Outline(scratch_, f, line, ow);
    }
  }
  circle(head, 0.19f, skinColor);
  if (tag == "Hero") {  // a helmet
    scratch_.clear();
    for (int i = 0; i <= 12; ++i) {
      float a = kPi * float(i) / 12.0f;
      scratch_.push_back({head.x + std::cos(a) * 0.2f, head.y + 0.02f + std::sin(a) * 0.2f});
    }
    Fill(scratch_, f, body);
    Outline(scratch_, f, line, ow);
  } else if (tag == "Princess") {
    scratch_ = {{-0.12f, 0.97f}, {0.12f, 0.97f}, {0.15f, 1.1f}, {0.06f, 1.03f}, {0, 1.12f}, {-0.06f, 1.03f}, {-0.15f, 1.1f}};
    Fill(scratch_, f, Color{1, 0.84f, 0.2f, 1}, false);
  }
  // The eye looks the way he faces (local -x).
  if (die && fall >= 1) {
    stroke({{-0.13f, 0.78f}, {-0.05f, 0.86f}}, 0.025f, Color{0.1f, 0.1f, 0.1f, 1});
    stroke({{-0.13f, 0.86f}, {-0.05f, 0.78f}}, 0.025f, Color{0.1f, 0.1f, 0.1f, 1});
  } else {
    circle({-0.09f, 0.82f + breathe}, 0.05f, Color{1, 1, 1, 1}, false);
    circle({-0.11f, 0.82f + breathe}, 0.025f, Color{0.08f, 0.08f, 0.1f, 1}, false);
  }
}

// ---------------------------------------------------------------------------
// Particles: a small deterministic spray per look, placed by the effect's
// time so it plays the same way every run.

void FrameBuilder::DrawParticles(ParticleSystem& p) {
  GameObject& o = p.gameObject();
  Vec2 origin = o.position().xy();
  Affine2 m = worldToPixel_ * Affine2::Translate(origin);
  if (!Visible(m, {-2, -2}, {2, 2})) {
    ++stats_.culled;
    return;
  }
  ++stats_.items;
  ParticleLook kind = LookOf(p.look);
  float t = p.time();
  uint32_t seed = Hash(o.id().index * 2654435761u);
  // A flame on a sword is smaller than a burning character.
  float size = Contains(Lower(p.look), {"flame"}) ? 0.6f : 1.0f;
  // A character's fire burns from its feet: its pivot is the body's middle.
  Vec2 base = kind == ParticleLook::Fire && size == 1.0f ? Vec2{0, -0.45f} : Vec2{0, 0};
  DrawEffect(kind, m * Affine2::Translate(base) * Affine2::Scale({size, size}), t, p.loop, seed);
}

FrameBuilder::ParticleLook FrameBuilder::LookOf(const std::string& name) {
  std::string look = Lower(name);
  if (Contains(look, {"toxic", "poison", "gas", "cloud"})) return ParticleLook::Toxic;
  if (Contains(look, {"fire", "flame", "burn"})) return ParticleLook::Fire;
  if (Contains(look, {"sparkle", "shine", "star", "glitter", "twinkle"})) return ParticleLook::Sparkle;
  if (Contains(look, {"smoke", "puff", "steam", "dust"})) return ParticleLook::Smoke;
  if (Contains(look, {"melt", "drip", "lava"})) return ParticleLook::Melt;
  if (Contains(look, {"celebrat", "confetti", "win", "party"})) return ParticleLook::Confetti;
  return ParticleLook::Burst;
}

// A deterministic spray per look, placed by the effect's time so it plays the
// same way every run. `m` maps effect units (world units at the effect's
// origin) to pixels.
void FrameBuilder::DrawEffect(ParticleLook kind, const Affine2& m, float t, bool loop, uint32_t seed) {
  float scale = m.MaxScale();
  auto disc = [&](Vec2 c, float r, Color col) {
    if (r <= 0.004f || col.a <= 0.01f) return;
    MeshBuilder::CirclePoints(c, r, scale, scratch_);
    Fill(scratch_, m, col);
  };
  // A flame tongue: a round bottom and a point on top.
  auto tongue = [&](Vec2 c, float r, float h, float lean, Color col) {
    if (r <= 0.004f || col.a <= 0.01f) return;
    scratch_.clear();
    scratch_.push_back({c.x + lean, c.y + h});
    for (int k = 0; k <= 10; ++k) {
      float a = -kPi * float(k) / 10.0f;
      scratch_.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
    }
    Fill(scratch_, m, col);
  };
  switch (kind) {
    case ParticleLook::Fire: {
      float flick = std::sin(t * 17.0f) * 0.5f + std::sin(t * 29.0f + 1.3f) * 0.5f;
      disc({0, 0.3f}, 0.42f, {1, 0.55f, 0.1f, 0.12f});
      tongue({0, 0.12f}, 0.3f, 0.62f + 0.08f * flick, 0.05f * flick, {0.93f, 0.22f, 0.08f, 0.92f});
      tongue({0.02f, 0.1f}, 0.21f, 0.44f - 0.06f * flick, -0.04f * flick, {1, 0.55f, 0.1f, 0.95f});
      tongue({0, 0.08f}, 0.12f, 0.26f + 0.04f * flick, 0.02f * flick, {1, 0.9f, 0.35f, 1});
      for (int i = 0; i < 12; ++i) {
        uint32_t s = seed + uint32_t(i) * 7919u;
        const float life = 0.7f;
        float age = std::fmod(t + Rand01(s) * life, life), k = age / life;
        float x = (Rand01(s + 2) - 0.5f) * 0.5f * (1 - k) + 0.06f * std::sin(t * 9 + float(i));
        Color c = k < 0.35f ? Color{1, 0.88f, 0.3f, 0.95f} : k < 0.7f ? Color{1, 0.5f, 0.08f, 0.85f}
                                                             : Color{0.85f, 0.18f, 0.06f, 0.7f * (1 - k) / 0.3f};
        float r = 0.1f * (1 - k) + 0.02f;
        tongue({x, 0.15f + k * 0.85f}, r, r * 2.2f, 0, c);
      }
      break;
    }
    case ParticleLook::Sparkle: {
      for (int i = 0; i < 6; ++i) {
        uint32_t s = seed + uint32_t(i) * 7919u;
        const float life = 1.1f;
        float age = std::fmod(t + Rand01(s) * life, life), k = age / life;
        float ang = Rand01(s + 1) * 2 * kPi, dist = 0.12f + 0.3f * Rand01(s + 3);
        Vec2 c{std::cos(ang) * dist, std::sin(ang) * dist};
        float r = 0.16f * std::sin(k * kPi);
        if (r < 0.01f) continue;
        float w = r * 0.22f;
        scratch_ = {{c.x, c.y + r}, {c.x + w, c.y + w}, {c.x + r, c.y}, {c.x + w, c.y - w},
                    {c.x, c.y - r}, {c.x - w, c.y - w}, {c.x - r, c.y}, {c.x - w, c.y + w}};
        Fill(scratch_, m, {1, 0.9f, 0.4f, 1}, false);
        disc(c, w * 1.2f, {1, 1, 1, 1});
      }
      break;
    }
    case ParticleLook::Smoke: {
      for (int i = 0; i < 10; ++i) {
        uint32_t s = seed + uint32_t(i) * 7919u;
        const float life = 1.6f;
        if (!loop && t < Rand01(s) * 0.6f) continue;
        float age = std::fmod(t + Rand01(s) * life, life), k = age / life;
        if (!loop && t > 3.0f - life * 0.3f) k = std::max(k, (t - 2.5f) * 2);  // thins out at the end
        float ang = Rand01(s + 1) * 2 * kPi;
        Vec2 c{std::cos(ang) * 0.25f * k + 0.1f * std::sin(t + float(i)), 0.7f * k};
        float r = 0.14f + 0.28f * k;
        float a = 0.55f * (1 - k);
        disc(c, r, {0.7f, 0.7f, 0.74f, a});
        disc({c.x - r * 0.25f, c.y + r * 0.25f}, r * 0.55f, {0.92f, 0.92f, 0.95f, a * 0.8f});
      }
      break;
    }
    case ParticleLook::Melt: {
      float k0 = std::min(1.0f, t);
      disc({0, 0}, 0.3f * (1 - k0) + 0.04f, {1, 0.45f, 0.08f, 0.5f * (1 - k0)});
      disc({0, 0}, 0.18f * (1 - k0), {1, 0.85f, 0.3f, 0.9f * (1 - k0)});
      for (int i = 0; i < 10; ++i) {
        uint32_t s = seed + uint32_t(i) * 7919u;
        const float life = 0.7f;
        if (!loop && t < Rand01(s) * 0.3f) continue;
        float age = std::fmod(t + Rand01(s) * life, life), k = age / life;
        bool spark = i % 3 == 0;
        Vec2 c{(Rand01(s + 2) - 0.5f) * 0.5f, spark ? 0.5f * k : -0.6f * k * k};
        Color col = spark ? Color{1, 0.9f, 0.4f, 1 - k} : Color{1, 0.5f, 0.1f, 0.95f * (1 - k)};
        float r = spark ? 0.03f : 0.07f * (1 - k * 0.5f);
        if (spark) disc(c, r, col);
        else tongue({c.x, c.y}, r, -r * 1.8f, 0, col);  // a drip hangs down
      }
      break;
    }
    case ParticleLook::Toxic: {
      Vec2 drift{0.12f * std::sin(t * 0.6f), 0.06f * std::sin(t * 0.9f + 1)};
      const float blobs[7][3] = {{-0.42f, -0.05f, 0.36f}, {-0.15f, 0.2f, 0.42f}, {0.22f, 0.18f, 0.4f}, {0.45f, -0.08f, 0.34f},
                                 {0.1f, -0.22f, 0.4f},    {-0.25f, -0.25f, 0.34f}, {0.0f, 0.0f, 0.45f}};
      for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 7; ++i) {
          float a = t * 0.4f + float(i);
          Vec2 c{blobs[i][0] + 0.05f * std::cos(a) + drift.x, blobs[i][1] + 0.05f * std::sin(a) + drift.y};
          float r = blobs[i][2] * (1 + 0.06f * std::sin(t * 1.7f + float(i) * 2));
          if (pass == 0) disc({c.x, c.y - 0.05f}, r, {0.32f, 0.55f, 0.15f, 0.55f});
          else disc({c.x - 0.03f, c.y + 0.03f}, r * 0.86f, {0.6f, 0.85f, 0.28f, 0.6f});
        }
      for (int i = 0; i < 6; ++i) {
        uint32_t s = seed + uint32_t(i) * 7919u;
        const float life = 1.8f;
        float age = std::fmod(t + Rand01(s) * life, life), k = age / life;
        Vec2 c{(Rand01(s + 2) - 0.5f) * 0.9f + drift.x, -0.2f + 0.8f * k + drift.y};
        MeshBuilder::CirclePoints(c, 0.05f, scale, scratch_);
        Outline(scratch_, m, {0.85f, 1, 0.55f, 0.8f * (1 - k)}, 0.015f);
      }
      break;
    }
    case ParticleLook::Confetti: {
      static const Color colours[] = {{1, 0.3f, 0.42f, 1}, {1, 0.82f, 0.25f, 1}, {0.3f, 0.66f, 1, 1},
                                      {0.36f, 0.82f, 0.42f, 1}, {0.66f, 0.48f, 1, 1}};
      for (int i = 0; i < 36; ++i) {
        uint32_t s = seed + uint32_t(i) * 7919u;
        const float life = 2.2f;
        float age = loop ? std::fmod(t + Rand01(s) * life, life) : t;
        if (age > life) continue;
        float ang = kPi * (0.15f + 0.7f * Rand01(s + 1));
        float v = 3.0f + 2.5f * Rand01(s + 2);
        Vec2 c{std::cos(ang) * v * age, std::sin(ang) * v * age - 4.0f * age * age};
        float spin = t * (4 + 6 * Rand01(s + 3)) + float(i);
        Color col = colours[i % 5];
        col.a = std::min(1.0f, (life - age) * 2);
        Affine2 pm = m * Affine2::Translate(c) * Affine2::Rotate(spin * 57.3f);
        RectPoints({0, 0}, {0.12f, 0.07f * std::fabs(std::cos(spin * 0.7f)) + 0.02f}, scratch_);
        Fill(scratch_, pm, col);
      }
      break;
    }
    case ParticleLook::Burst: {
      for (int i = 0; i < 14; ++i) {
        uint32_t s = seed + uint32_t(i) * 7919u;
        const float life = 0.7f;
        float age = std::fmod(t + Rand01(s) * life, life), k = age / life;
        if (!loop && t < Rand01(s) * life * 0.5f) continue;
        float ang = Rand01(s + 1) * 2 * kPi;
        disc({std::cos(ang) * 0.6f * k, std::sin(ang) * 0.6f * k}, 0.07f * (1 - k), {1, 1, 1, 0.85f * (1 - k)});
      }
      break;
    }
  }
}

// Confetti over the level when the round is won, for a few seconds.
void FrameBuilder::DrawCelebration(Engine& e) {
  if (e.outcome() != "won") return;
  float t = float(e.time() - e.outcomeTime());
  if (t < 0 || t > 3.5f) return;
  float unit = float(height_) / 16.0f;  // a world unit of the usual level camera
  static const Color colours[] = {{1, 0.3f, 0.42f, 1}, {1, 0.82f, 0.25f, 1}, {0.3f, 0.66f, 1, 1},
                                  {0.36f, 0.82f, 0.42f, 1}, {0.66f, 0.48f, 1, 1}};
  for (int i = 0; i < 70; ++i) {
    uint32_t s = Hash(uint32_t(i) * 7919u + 17u);
    float start = Rand01(s) * 1.2f;
    float age = t - start;
    if (age < 0) continue;
    float x = Rand01(s + 1) * float(width_) + std::sin(age * 3 + float(i)) * unit * 0.3f;
    float y = float(height_) + unit * 0.5f - age * unit * (2.5f + 1.5f * Rand01(s + 2));
    if (y < -unit) continue;
    float spin = age * (4 + 5 * Rand01(s + 3)) + float(i);
    Color col = colours[i % 5];
    col.a = std::clamp((3.5f - t) * 1.5f, 0.0f, 1.0f);
    Affine2 pm = Affine2::Translate({x, y}) * Affine2::Rotate(spin * 57.3f);
    RectPoints({0, 0}, {unit * 0.22f, unit * (0.12f * std::fabs(std::cos(spin * 0.7f)) + 0.03f)}, scratch_);
    Fill(scratch_, pm, col);
  }
}

// ---------------------------------------------------------------------------
// UI

void FrameBuilder::EmitUi(Engine& e) {
  // The canvases, bottom first; a canvas inside another one is drawn with it.
  std::vector<Canvas*> canvases;
  for (Canvas* c : e.FindObjectsOfType<Canvas>()) {
    bool nested = false;
    for (const GameObject* g = c->gameObject().parent(); g && !nested; g = g->parent())
      if (g->GetComponent<Canvas>()) nested = true;
    if (!nested && !c->gameObject().destroyed()) canvases.push_back(c);
  }
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  const Input& in = e.input();
  pressedButton_ = in.pointerHeld ? UiButtonAt(e, in.pointerPosition) : nullptr;
  for (Canvas* c : canvases) TraverseUi(c->gameObject(), *c, 1, false, {});
}

void FrameBuilder::TraverseUi(GameObject& o, const Canvas& canvas, float alpha, bool pressed, Vec2 pressCentre) {
  if (!o.activeSelf() || o.destroyed() || alpha <= 0.002f) return;
  Vec3 ls = o.lossyScale();
  Vec3 cs = canvas.gameObject().lossyScale();
  float sx = cs.x != 0 ? ls.x / cs.x : ls.x, sy = cs.y != 0 ? ls.y / cs.y : ls.y;
  if (std::fabs(sx) < 1e-4f || std::fabs(sy) < 1e-4f) return;  // closed to nothing

  const Engine& e = *engine_;
  float refH = canvas.referenceResolution.y > 0 ? canvas.referenceResolution.y : 1280.0f;
  float refW = canvas.referenceResolution.x > 0 ? canvas.referenceResolution.x : 720.0f;
  float k = float(e.screenHeight()) / refH * pixelFactor_;  // target pixels per reference pixel
  Vec2 centre;
  if (!UiScreenPoint(o, centre)) return;
  centre = centre * pixelFactor_;
  float rot = o.rotation() - canvas.gameObject().rotation();
  Affine2 m = Affine2::Translate(centre) * Affine2::Rotate(rot) * Affine2::Scale({sx * k, sy * k});

  auto* button = o.GetComponent<Button>();
  if (button && button == pressedButton_ && button->interactable) {
    pressed = true;
    pressCentre = centre;
  }
  if (pressed) m = Affine2::Translate(pressCentre) * Affine2::Scale({0.94f, 0.94f}) * Affine2::Translate(-pressCentre) * m;

  // An animator's fade of this object's image fades what lies on it too.
  if (restAlpha_.size() > 4096) restAlpha_.clear();  // panels of scenes long gone
  float childAlpha = alpha;
  auto* image = o.GetComponent<Image>();
  if (auto* anim = o.GetComponent<Animator>(); anim && image) {
    uint64_t key = (uint64_t(o.id().index) << 32) | o.id().generation;
    auto it = restAlpha_.find(key);
    if (!anim->playing() || it == restAlpha_.end()) {
      if (!anim->playing()) restAlpha_[key] = image->color.a;
      it = restAlpha_.find(key);
    }
    if (anim->playing() && it != restAlpha_.end() && it->second > 0.001f)
      childAlpha *= Clamp01(image->color.a / it->second);
  }

  Color tintPress = pressed ? Color{0.82f, 0.82f, 0.82f, 1} : Color{1, 1, 1, 1};
  if (button && !button->interactable) tintPress = {0.62f, 0.62f, 0.62f, 1};

  auto cover = [&](Vec2 size, Affine2& mm) {
    // A full-canvas picture (a backdrop, a fade) covers the whole screen
    // whatever its aspect.
    if (std::fabs(size.x * sx) < refW * 0.99f || std::fabs(size.y * sy) < refH * 0.99f || rot != 0) return;
    float hw = std::fabs(size.x * sx * k) * 0.5f, hh = std::fabs(size.y * sy * k) * 0.5f;
    float x0 = std::min(centre.x - hw, 0.0f), x1 = std::max(centre.x + hw, float(width_));
    float y0 = std::min(centre.y - hh, 0.0f), y1 = std::max(centre.y + hh, float(height_));
    mm = Affine2::Translate({(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}) *
         Affine2::Scale({(x1 - x0) / std::fabs(size.x), (y1 - y0) / std::fabs(size.y)});
  };

  // A stand-in button names itself unless a label of its own is on it.
  bool labelled = o.GetComponent<Text>() != nullptr;
  for (GameObject* ch : o.children())
    if (ch->activeSelf() && ch->GetComponent<Text>()) labelled = true;
  bool drew = false;
  // How wide the label on this image is, so an icon beside it keeps clear.
  childLabelWidth_ = 0;
  if (labelled && font_.loaded()) {
    const Text* lt = o.GetComponent<Text>();
    for (GameObject* ch : o.children())
      if (!lt && ch->activeSelf()) lt = ch->GetComponent<Text>();
    if (lt) {
      size_t nl = lt->text.find('\n');
      childLabelWidth_ = font_.LineWidth(lt->text, 0, nl == std::string::npos ? lt->text.size() : nl) /
                         Font::kBakedSize * float(lt->fontSize);
    }
  }
  if (image) {
    Color c = Mul(Alpha(image->color, alpha), tintPress);
    Affine2 mm = m;
    cover(image->size, mm);
    const SpriteDef& d = sprites_.Get(image->sprite, atlas_);
    DrawSprite(d, image->size, c, mm, std::clamp(image->fillAmount, 0.0f, 1.0f), o.id().index, !labelled);
    drew = true;
    ++stats_.uiElements;
  }
  if (auto* sr = o.GetComponent<SpriteRenderer>()) {
    Color c = Mul(Alpha(sr->color, alpha), tintPress);
    Affine2 mm = m;
    cover(sr->size, mm);
    const SpriteDef& d = sprites_.Get(sr->sprite, atlas_);
    DrawSprite(d, sr->size, c, mm, 1, o.id().index, !labelled);
    drew = true;
    ++stats_.uiElements;
  }
  if (button && !drew) {
    // A bare button still shows where to press.
    SpriteDef d = sprites_.Get("button", atlas_);
    DrawSprite(d, button->size, Mul(Alpha(Color{1, 1, 1, 1}, alpha), tintPress), m, 1, o.id().index);
    ++stats_.uiElements;
  }
  if (auto* text = o.GetComponent<Text>()) {
    DrawText(*text, m, childAlpha);
    ++stats_.uiElements;
  }
  for (GameObject* ch : o.children()) TraverseUi(*ch, canvas, childAlpha, pressed, pressCentre);
}

void FrameBuilder::DrawText(const Text& t, const Affine2& m, float alpha) {
  if (t.fontSize <= 0) return;
  DrawString(t.text, float(t.fontSize), Alpha(t.color, alpha), m, true);
}

void FrameBuilder::DrawString(const std::string& text, float size, Color color, const Affine2& m, bool withShadow) {
  if (text.empty() || size <= 0 || color.a <= 0.002f) return;
  if (!font_.loaded()) return;  // said once when the font failed
  float k = size / Font::kBakedSize;
  float lineH = font_.lineHeight() * k;
  // Lines, centred on the object.
  size_t lines = 1 + size_t(std::count(text.begin(), text.end(), '\n'));
  float blockH = lineH * float(lines);
  float baseline = blockH * 0.5f - font_.ascent() * k;
  Color shadow{0, 0, 0, 0.35f * color.a};
  for (int pass = withShadow ? 0 : 1; pass < 2; ++pass) {
    Vec2 shift = pass == 0 ? Vec2{size * 0.05f, -size * 0.06f} : Vec2{0, 0};
    uint32_t rgba = PackColor(pass == 0 ? shadow : color);
    size_t begin = 0;
    float y = baseline;
    while (begin <= text.size()) {
      size_t end = text.find('\n', begin);
      if (end == std::string::npos) end = text.size();
      float x = -font_.LineWidth(text, begin, end) * k * 0.5f;
      size_t i = begin;
      while (i < end) {
        uint32_t cp = NextCodepoint(text, i, end);
        const Glyph* g = font_.Find(cp);
        if (!g) continue;
        if (g->x1 > g->x0 && g->y1 > g->y0) {
          float x0 = x + g->x0 * k + shift.x, x1 = x + g->x1 * k + shift.x;
          float y0 = y + g->y0 * k + shift.y, y1 = y + g->y1 * k + shift.y;
          Vec2 corners[4] = {m({x0, y0}), m({x1, y0}), m({x1, y1}), m({x0, y1})};
          Vec2 uv[4] = {{g->uv0.x, g->uv1.y}, {g->uv1.x, g->uv1.y}, {g->uv1.x, g->uv0.y}, {g->uv0.x, g->uv0.y}};
          mesh_->Quad(corners, uv, rgba);
        }
        x += g->advance * k;
      }
      y -= lineH;
      begin = end + 1;
    }
  }
}

}  // namespace pf
