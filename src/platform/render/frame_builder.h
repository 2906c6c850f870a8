// The CPU side of drawing: builds one frame's draw list from the scene.
//
// World: everything under the engine's main camera (orthographic), culled to
// the view, sorted by sorting layer, then order, then creation; shape
// renderers, sprites, characters (the skeleton's rig posed by its current
// clip), particle effects and the merged liquids. Objects with
// colliders but nothing to draw them are drawn from their colliders in a
// colour of their tag, so levels read before their art exists.
//
// UI: each canvas over the world (by sortingOrder), its objects in tree
// order, placed exactly where the UI input finds them (UiScreenPoint);
// images with sprite, colour and fill amount, buttons with a pressed look,
// text in the font, and panels faded by their animator.
//
// Everything but the liquids comes from one atlas texture, so a frame takes
// a handful of draw calls: the liquid field, the world below the liquid, the
// liquid surface, the world above it and the UI.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>
#include "platform/anim/skeleton_animation.h"
#include "platform/render/atlas.h"
#include "platform/render/draw_list.h"
#include "platform/render/font.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/picture_cache.h"
#include "platform/render/sprite_registry.h"

namespace pf {

class Engine;
class Log;
class GameObject;
class Canvas;
class Collider2D;
class SkeletonAnimation;
class ParticleSystem;
class Text;
class Button;

struct RenderSettings {
  // The font of every label, read when the game starts. Missing: no text,
  // one log line.
  std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  bool fallbackShapes = true;     // draw colliders of objects that have no renderer
  float liquidFieldScale = 0.5f;  // resolution of the liquid field against the screen
  float blobScale = 2.6f;         // radius of a drop's soft blob against the drop's radius
  // Hide what later opaque rectangles cover and draw long opaque runs
  // without blending (fill_plan.h); off only to compare pictures.
  bool planFill = true;
  // Small sprites drawn many times a frame as pictures in the atlas, a quad
  // each (picture_cache.h); off only to compare pictures.
  bool pictures = true;
};

struct FrameStats {
  int items = 0;       // world items drawn
  int culled = 0;      // world items outside the view
  int drops = 0;       // liquid drops drawn
  int uiElements = 0;  // UI components drawn
  int drawCalls = 0;
  size_t vertices = 0;
};

class FrameBuilder {
 public:
  explicit FrameBuilder(RenderSettings settings = {});
  // Reads the font and content/art/ once; problems go to `log` (if any)
  // once each.
  void LoadResources(const std::string& contentDir, Log* log);
  bool resourcesLoaded() const { return loaded_; }

  // The frame of `engine` as it is now, for a target of width x height pixels
  // (the screen, or a capture at a multiple of it).
  void Build(Engine& engine, int width, int height, DrawList& out);

  const FrameStats& stats() const { return stats_; }
  Atlas& atlas() { return atlas_; }
  const Font& font() const { return font_; }
  SpriteRegistry& sprites() { return sprites_; }
  const RenderSettings& settings() const { return settings_; }
  // Changes take effect when resources are loaded (before the first frame).
  RenderSettings& mutableSettings() { return settings_; }

 private:
  enum class ItemKind : uint8_t { Shapes, Sprite, Collider, Character, Particles, Liquid };
  struct Item {
    uint64_t key;
    uint32_t seq;
    ItemKind kind;
    void* ptr;
  };

  // What a component is to the frame. Looked up by its type's name (one
  // string per type, so its address will do) and worked out once per type:
  // a frame meets every component of every object.
  enum class Role : uint8_t { None, Shapes, Sprite, Character, Particles, Drop, Collider, Canvas };
  Role RoleOf(const Component& c);

  void GatherWorld(Engine& e);
  void EmitLiquidField(Engine& e);
  void EmitItem(const Item& it);
  void EmitUi(Engine& e);
  void TraverseUi(GameObject& o, const Canvas& canvas, float alpha, bool pressed, Vec2 pressCentre);

  // Drawing helpers: `m` maps local units to target pixels.
  void Fill(const std::vector<Vec2>& local, const Affine2& m, Color c, bool convex = true);
  void Outline(const std::vector<Vec2>& local, const Affine2& m, Color c, float localWidth, bool closed = true);
  void DrawShape(const Shape& s, const Affine2& m, Color tint);
  // A run of stacked opaque bands from shapes[first], drawn as hard-edged
  // quads; how many shapes it drew (0: not such a run).
  size_t DrawBands(const std::vector<Shape>& shapes, size_t first, const Affine2& m, Color tint);
  // A sprite's shapes; copies of one already drawn this frame at the same
  // scale, turn and tint are stamped from it. `d` is the registry's: its
  // address names the sprite for the frame.
  void DrawShapes(const SpriteDef& d, const Affine2& m, Color tint);
  void DrawSprite(const SpriteDef& d, Vec2 size, Color tint, const Affine2& m, float fill, uint32_t seed,
                  bool label = false);
  void DrawStandIn(const SpriteDef& d, Vec2 size, Color tint, const Affine2& m, uint32_t seed, bool label);
  void DrawText(const Text& t, Vec2 box, const Affine2& m, float alpha);
  // Centred lines of text, `size` local units high per line.
  void DrawString(const std::string& text, float size, Color color, const Affine2& m, bool shadow);
  void DrawCollider(Collider2D& c, const Affine2& objectToPixel, const std::string& tag, uint32_t seed);
  void DrawCharacter(GameObject& o, SkeletonAnimation& s);
  void DrawParticles(ParticleSystem& p);

 public:
  // Effect looks by name, as the style's "particleLooks" pick them.
  using ParticleLook = pf::ParticleLook;
  ParticleLook LookOf(const std::string& look) const { return sprites_.particleLooks.Find(look).look; }

 private:
  void DrawEffect(ParticleLook kind, const Affine2& m, float t, bool loop, uint32_t seed);
  void DrawCelebration(Engine& e);
  void DrawLiquidSurface();

  Affine2 ObjectAffine(const GameObject& o) const;  // object local -> world
  bool Visible(const Affine2& m, Vec2 lo, Vec2 hi) const;
  uint64_t Key(const std::string& layer, int order, const GameObject* owner = nullptr);

  RenderSettings settings_;
  Atlas atlas_;
  Font font_;
  SpriteRegistry sprites_;
  bool loaded_ = false;
  Log* log_ = nullptr;
  std::unordered_map<std::string, bool> unknownLayers_;  // said once each
  std::vector<std::pair<const std::string*, Role>> roles_;

  // Per frame.
  Engine* engine_ = nullptr;
  DrawList* out_ = nullptr;
  MeshBuilder* mesh_ = nullptr;
  int width_ = 0, height_ = 0;
  float pixelFactor_ = 1;  // target pixels per screen pixel
  Affine2 worldToPixel_;
  float pixelsPerUnit_ = 1;
  float time_ = 0;
  float childLabelWidth_ = 0;  // width of the label on the UI image being drawn  // game time the round was seen won (the celebration's start)
  bool haveCamera_ = false;
  Button* pressedButton_ = nullptr;
  std::vector<Item> items_;
  std::vector<std::pair<Vec2, float>> legacyDrops_[2];
  Vec2 liquidLo_[2], liquidHi_[2];
  bool liquidAny_[2] = {false, false};
  std::vector<Vec2> scratch_, scratch2_, pixels_;
  struct KeptShapes {
    const SpriteDef* def = nullptr;
    float a = 0, b = 0, c = 0, d = 0;  // the linear part it was drawn with
    Vec2 at{};                         // ... and where
    Color tint{};
    MeshBuilder::Stamp stamp;
    int copies = 0;         // drawn this frame
    bool pictured = false;  // a picture was tried
  };
  std::vector<KeptShapes> kept_;  // this frame's first kept[0, keptUsed_); storage reused between frames
  size_t keptUsed_ = 0;
  PictureCache pictures_;
  int picturesMade_ = 0;  // this frame
  void DrawPicture(const PictureCache::Picture& p, const Affine2& m);
  std::vector<BoneTransform> bones_;
  // Rest alpha of images whose animator fades them (the fade also fades
  // their children).
  FrameStats stats_;
};

}  // namespace pf
