// Gathering the world: what is seen, sorted by layer, order and creation; the
// liquid field; the frame as a whole.
#include "platform/render/frame_builder.h"
#include <algorithm>
#include <cmath>
#include "platform/render/fill_plan.h"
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

FrameBuilder::FrameBuilder(RenderSettings settings) : settings_(std::move(settings)) {}

void FrameBuilder::LoadResources(const std::string& contentDir, Log* log) {
  // The flag is set before any reading starts, so a failed font or sprite load is reported once
  // and not tried again on each frame by Build.
  if (loaded_) return;
  loaded_ = true;
  log_ = log;
  std::string err;
  // A missing font does not end loading: the sprites below are still read and the rest of the
  // frame is drawn.
  if (!font_.Load(settings_.fontPath, atlas_, &err) && log)
    log->Write("renderer: no font, labels are not drawn: " + err);
  std::vector<std::string> problems;
  sprites_.Load(contentDir, atlas_, problems);
  // Room for a few dozen small pictures (picture_cache.h).
  if (settings_.pictures && !pictures_.Reserve(atlas_, 512) && log)
    log->Write("renderer: no room in the atlas for pictures of small sprites; drawn as shapes");
  if (log)
    for (auto& p : problems) log->Write("renderer: " + p);
}

// Packs layer and order into one integer, so that sorting compares the layer first and the order
// only within a layer. The check for unknown layers runs only when an owner is given; keys made
// for the fixed "Default" layer and for the liquid skip it. The map entry is set before logging,
// so a bad name is reported for the first object that uses it and then stays silent.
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
  // Flipping the top bit makes signed orders compare correctly as unsigned numbers: -1 becomes
  // 0x7FFFFFFF, 0 becomes 0x80000000 and 1 becomes 0x80000001. Layer 2 with order 0 thus gives
  // 0x0000000280000000. A plain cast would put negative orders above all positive ones.
  uint64_t o = uint64_t(uint32_t(order) ^ 0x80000000u);
  return (l << 32) | o;
}

// Recovers the matrix by transforming the local origin and the two unit points. Subtracting the
// origin leaves where each axis ends up, with the rotation and scale of the parents included.
Affine2 FrameBuilder::ObjectAffine(const GameObject& o) const {
  Vec2 origin = o.TransformPoint({0, 0});
  Vec2 ax = o.TransformPoint({1, 0}) - origin;
  Vec2 ay = o.TransformPoint({0, 1}) - origin;
  return {ax.x, ax.y, ay.x, ay.y, origin.x, origin.y};
}

// Tests the upright box around the four transformed corners against the target. A rotated object
// may pass although it lies just outside, but one that overlaps the target is not dropped as long
// as lo and hi enclose it.
bool FrameBuilder::Visible(const Affine2& m, Vec2 lo, Vec2 hi) const {
  Vec2 c[4] = {m(lo), m({hi.x, lo.y}), m(hi), m({lo.x, hi.y})};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& p : c) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  // Pixels kept around the target, so that something ending just past its edge still counts as
  // seen.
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
  // Wrapping at 600 seconds keeps the float small enough for fine steps in long sessions; 1250
  // seconds becomes 50. Motion driven by this time may jump at the wrap.
  time_ = float(std::fmod(e.time(), 600.0));
  out.time = time_;
  stats_ = {};
  keptUsed_ = 0;
  picturesMade_ = 0;
  pictures_.NextFrame();
  // The mesh builder lives on this stack frame and writes into `out`. The members set below let
  // the drawing helpers reach both, so those helpers may run only during Build.
  MeshBuilder mesh(out);
  engine_ = &e;
  out_ = &out;
  mesh_ = &mesh;
  width_ = width;
  height_ = height;
  // A capture twice as wide as the screen gives 2; a screen without width falls back to 1.
  pixelFactor_ = e.screenWidth() > 0 ? float(width) / float(e.screenWidth()) : 1.0f;

  Camera* cam = e.mainCamera();
  // Without a camera of positive size the world is skipped entirely, while the UI below is still
  // drawn over the clear colour.
  haveCamera_ = cam != nullptr && cam->orthographicSize > 0;
  out.clear = cam ? cam->backgroundColor : Color{0, 0, 0, 1};
  out.clear.a = 1;
  if (haveCamera_) {
    Vec3 c = cam->gameObject().position();
    // ViewSize counts as half the visible height. With a height of 1000 and a view size of 5, one
    // unit is 100 pixels. For a width of 600 and a camera at x = 2, the x offset is 300 - 200 =
    // 100, so world x = 2 lands on pixel 300, the middle. Both scales are positive, so y grows
    // upwards in pixels as in the world.
    pixelsPerUnit_ = float(height) / (2.0f * cam->ViewSize(float(width), float(height)));
    worldToPixel_ = {pixelsPerUnit_, 0, 0, pixelsPerUnit_, float(width) * 0.5f - c.x * pixelsPerUnit_,
                     float(height) * 0.5f - c.y * pixelsPerUnit_};
    GatherWorld(e);
    // Has to come after GatherWorld, which empties items_ and collects the legacy drops used here,
    // and before the sort, because it adds the item that places the liquid surface among the
    // others.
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
  // The fill is what a frame costs where pixels are filled in software.
  if (settings_.planFill) {
    // Both limits are shares of the target's area: for 800 x 600 pixels they are 15000 and 30000.
    const float screen = float(width) * float(height);
    SplitRuns(out, screen / 32.0f, screen / 16.0f, 3);  // first: the spans name the indices as made
    HideCovered(out);
  }
  // Counted after the fill planning, so the numbers describe the list as it is handed over.
  stats_.drawCalls = out.drawCalls();
  stats_.vertices = out.vertices.size();
  // These pointed at the local mesh builder and at the caller's objects, so they must not outlive
  // the call.
  mesh_ = nullptr;
  out_ = nullptr;
  engine_ = nullptr;
}

// Finds the role by comparing addresses, so typeName() must give the same string object for every
// component of a type; otherwise roles_ would grow with each miss. The casts run only on a miss,
// and the first that fits decides.
FrameBuilder::Role FrameBuilder::RoleOf(const Component& c) {
  const std::string* type = &c.typeName();
  for (auto& [t, r] : roles_)
    if (t == type) return r;
  const Component* p = &c;
  Role r = dynamic_cast<const ShapeRenderer*>(p)       ? Role::Shapes
           : dynamic_cast<const SpriteRenderer*>(p)    ? Role::Sprite
           : dynamic_cast<const SkeletonAnimation*>(p) ? Role::Character
           : dynamic_cast<const ParticleSystem*>(p)    ? Role::Particles
           : dynamic_cast<const LiquidDrop*>(p)        ? Role::Drop
           : dynamic_cast<const Collider2D*>(p)        ? Role::Collider
           : dynamic_cast<const Canvas*>(p)            ? Role::Canvas
                                                        : Role::None;
  // None is remembered too, which spares types that draw nothing the whole chain of casts next
  // time.
  roles_.push_back({type, r});
  return r;
}

// Fills items_ with raw pointers into the scene and legacyDrops_ with circles to be merged into
// the liquid. The pointers are meant for this frame only; both lists are emptied at the start of
// the next gathering.
void FrameBuilder::GatherWorld(Engine& e) {
  items_.clear();
  legacyDrops_[0].clear();
  legacyDrops_[1].clear();
  uint32_t seq = 0;
  e.ForEachObject([&](GameObject& o) {
    // Counted before anything is skipped, so hiding one object does not renumber the others. The
    // first object gets 1, which leaves 0 for the liquid.
    ++seq;
    if (o.destroyed()) return;
    // One walk up: active in the hierarchy, and not on a canvas.
    for (const GameObject* g = &o; g; g = g->parent()) {
      if (!g->activeSelf()) return;
      // A canvas on the object itself or on any ancestor ends the visit, since EmitUi draws those
      // objects.
      for (auto& up : g->components())
        if (RoleOf(*up) == Role::Canvas) return;
    }
    bool drawn = false, drop = false, colliders = false;
    for (auto& up : o.components()) {
      Component* c = up.get();
      switch (RoleOf(*c)) {
        case Role::Shapes: {
          auto* s = static_cast<ShapeRenderer*>(c);
          items_.push_back({Key(s->sortingLayer, s->sortingOrder, &o), seq, ItemKind::Shapes, s});
          drawn = true;
          break;
        }
        case Role::Sprite: {
          auto* sr = static_cast<SpriteRenderer*>(c);
          items_.push_back({Key(sr->sortingLayer, sr->sortingOrder, &o), seq, ItemKind::Sprite, sr});
          drawn = true;
          break;
        }
        case Role::Character:
          // Characters and particles have fixed places in "Default", 5 and 20, so effects appear
          // over characters.
          items_.push_back({Key("Default", 5), seq, ItemKind::Character, static_cast<SkeletonAnimation*>(c)});
          drawn = true;
          break;
        case Role::Particles: {
          auto* ps = static_cast<ParticleSystem*>(c);
          // A stopped system adds no item and leaves `drawn` false, so the object's colliders may
          // still be drawn in its place.
          if (ps->isPlaying()) {
            items_.push_back({Key("Default", 20), seq, ItemKind::Particles, ps});
            // A toxic cloud is its drifting effect; no stand-in under it.
            if (LookOf(ps->look) == ParticleLook::Toxic) drawn = true;
          }
          break;
        }
        // Drops make no item of their own: EmitLiquidField samples them. The flag only keeps their
        // colliders from being drawn as well.
        case Role::Drop: drop = true; break;
        case Role::Collider: colliders = true; break;
        case Role::Canvas:
        case Role::None: break;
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
    const TagStyle& style = sprites_.StyleOfTag(o.tag());
    // The style's number doubles as the index into legacyDrops_, 0 for water and 1 for lava; a
    // negative number means no liquid. A liquid tag without a circle collider falls through and is
    // drawn from its colliders.
    if (style.liquid >= 0) {
      if (auto* cc = o.GetComponent<CircleCollider2D>()) {
        Vec3 s = o.lossyScale();
        // A circle stays a circle under uneven scale by taking the larger axis: radius 0.5 at
        // scale (2, -3) gives 1.5.
        float r = cc->radius * std::max(std::fabs(s.x), std::fabs(s.y));
        legacyDrops_[style.liquid].push_back({o.position().xy(), r});
        return;
      }
    }
    // For this kind the pointer is the object, not a component; EmitItem must cast each pointer
    // according to its kind.
    items_.push_back({Key("Default", style.order), seq, ItemKind::Collider, &o});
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
    // The bounds start inside out, so the first drop sets them. If no drop is seen they stay
    // meaningless, which is why liquidAny_ must be checked before they are used.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (auto& d : drops) {
      Vec2 c = worldToPixel_(d.position);
      // Radii below 0.02 units are raised to that. A drop of radius 0.1 at 100 pixels per unit and
      // a blob scale of 2.6 gets a blob of 26 pixels.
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
  // One item stands for both liquids. Its sequence 0 sorts it beneath objects with the same layer
  // and order.
  if (liquidAny_[0] || liquidAny_[1])
    items_.push_back({Key(sprites_.liquidSortingLayer, sprites_.liquidSortingOrder), 0, ItemKind::Liquid, nullptr});
}

// Draws one rectangle per visible liquid, just large enough for the blobs gathered by
// EmitLiquidField. The u coordinate is the same at all four corners, so it carries the liquid's
// index across the quad instead of a texture position.
void FrameBuilder::DrawLiquidSurface() {
  mesh_->Use(Pass::Screen, Pipeline::LiquidSurface);
  for (int k = 0; k < 2; ++k) {
    if (!liquidAny_[k]) continue;
    Vec2 lo = liquidLo_[k], hi = liquidHi_[k];
    Vec2 corners[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
    Vec2 uv[4] = {{float(k), 0}, {float(k), 0}, {float(k), 0}, {float(k), 0}};
    mesh_->Quad(corners, uv, 0xFFFFFFFFu);
  }
  // The items that follow expect the atlas pipeline, so it is restored here.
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
        // Three quarters of the largest side covers the shape at any rotation: a square of side 1
        // reaches 0.71 from its centre, and this allows 0.75.
        float ext = std::max({s.size.x, s.size.y, s.radius * 2}) * 0.75f + s.width;
        auto grow = [&](Vec2 p, float e2) {
          lo = {std::min(lo.x, p.x - e2), std::min(lo.y, p.y - e2)};
          hi = {std::max(hi.x, p.x + e2), std::max(hi.y, p.y + e2)};
        };
        // Shapes without points are bounded by their size around the offset, the others by each
        // point widened by the stroke.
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
      // The object's index serves as the seed, so whatever is varied by it stays the same from
      // frame to frame.
      DrawSprite(d, r->size, r->color, m, 1, r->gameObject().id().index);
      ++stats_.items;
      return;
    }
    case ItemKind::Collider: {
      auto* o = static_cast<GameObject*>(it.ptr);
      const std::string& tag = o->tag();
      const TagStyle& style = sprites_.StyleOfTag(tag);
      if (style.hidden) return;
      const LayerStyle* layer = sprites_.StyleOfLayer(LayerToName(o->layer()));
      if (layer && layer->hidden) return;  // touch areas
      bool skipTriggers = style.skipTriggers || (layer && layer->skipTriggers);
      // The layer can replace the tag used for drawing, but `hidden` and `skipTriggers` above
      // still come from the object's own tag as well.
      const std::string& drawAs = layer && !layer->drawAs.empty() ? layer->drawAs : tag;
      Affine2 m = worldToPixel_ * ObjectAffine(*o);
      bool any = false;
      for (auto& up : o->components())
        if (auto* c = dynamic_cast<Collider2D*>(up.get())) {
          if (c->isTrigger && skipTriggers) continue;
          DrawCollider(*c, m, drawAs, o->id().index);
          any = true;
        }
      // Counted once per object, however many colliders it has.
      if (any) ++stats_.items;
      return;
    }
    case ItemKind::Character: {
      auto* s = static_cast<SkeletonAnimation*>(it.ptr);
      // DrawCharacter does its own culling and counting, because its bounds depend on the collider
      // it finds.
      DrawCharacter(s->gameObject(), *s);
      return;
    }
    case ItemKind::Particles: DrawParticles(*static_cast<ParticleSystem*>(it.ptr)); return;
  }
}

}  // namespace pf
