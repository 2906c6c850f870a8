// Named sprites: what "ui/icon_coin" looks like. A sprite is a list of shapes
// in a unit box (-0.5..0.5, stretched to the size it is drawn at), a
// generated texture (gradient, radial, noise, stripes, checker) or a PNG
// file, all described in JSON files under content/art/. A name that no file
// describes gets a stand-in chosen from words in the name ("coin", "heart",
// "button", "panel", "bar", ...), so scenes read well before the art exists.
//
// The same files hold the sorting layers in drawing order, the colours of
// the stand-in shapes of objects without a renderer (by tag) and the looks
// of the two liquids. docs/rendering.md describes the format.
#pragma once
#include <map>
#include <string>
#include <unordered_map>
#include <vector>
#include "platform/render/atlas.h"
#include "platform/render/draw_list.h"
#include "platform/render/shape_renderer.h"

namespace pf {

// How a stand-in is drawn at the size it is given.
enum class StandIn {
  None,      // a registered sprite
  Box,       // a flat rectangle in the tint (masks, fades, plain images)
  Rounded,   // a rounded panel with an outline
  Circle,
  Coin,
  Heart,
  Star,
  Gem,
  Lock,
  Check,
  Face,
  Chest,
  Saw,
  Stone,
  Cloud,
  Sword,
  Gradient,  // a backdrop: the generated gradient texture
};

struct SpriteDef {
  std::string name;
  std::vector<Shape> shapes;  // unit box
  bool textured = false;
  AtlasRegion region;
  StandIn standIn = StandIn::None;
  Color fill{1, 1, 1, 1}, outline{0, 0, 0, 0}, accent{1, 1, 1, 1};  // stand-in colours
  std::string label;  // what a stand-in button says ("PLAY" for "ui/btn_play")
  // Described sprites: shapes kept round ("fit": "contain", scaled by the
  // shorter side) instead of stretched, and an optional rounded plate behind
  // them whose corners keep their size at any aspect (buttons, panels).
  bool contain = false;
  bool plate = false;
  float spin = 0;  // degrees a second, clockwise (a saw's blade)
  Color plateFill{1, 1, 1, 1}, plateOutline{0, 0, 0, 1};
};

class SpriteRegistry {
 public:
  SpriteRegistry();
  // Reads every content/art/*.json file (in name order). Each problem is one
  // line naming the file, the sprite and the key; what is sound is kept.
  void Load(const std::string& contentDir, Atlas& atlas, std::vector<std::string>& problems);
  // Reads one art file's text (also used by tests).
  void LoadText(const std::string& text, const std::string& file, const std::string& contentDir, Atlas& atlas,
                std::vector<std::string>& problems);

  // The sprite of a name: a described one, else a stand-in (cached).
  const SpriteDef& Get(const std::string& name, Atlas& atlas);
  bool Has(const std::string& name) const { return sprites_.count(name) > 0; }

  // Drawing order of sorting layers; an unknown layer draws as "Default".
  int LayerIndex(const std::string& layer) const;
  const std::vector<std::string>& sortingLayers() const { return layers_; }
  // Stand-in colour of a collider's object by tag ("Ground", "Pin", ...).
  bool TagColor(const std::string& tag, Color& fill, Color& outline) const;
  LiquidLook water, lava;
  // Where the merged liquid surface sits among the world's sprites.
  std::string liquidSortingLayer = "Default";
  int liquidSortingOrder = -10;

 private:
  bool ReadSprite(const Json& j, const std::string& file, const std::string& name, const std::string& contentDir,
                  Atlas& atlas, SpriteDef& out, std::string& error);
  SpriteDef MakeStandIn(const std::string& name, Atlas& atlas);
  std::unordered_map<std::string, SpriteDef> sprites_;
  std::unordered_map<std::string, SpriteDef> standIns_;
  std::vector<std::string> layers_;
  std::unordered_map<std::string, int> layerIndex_;
  std::map<std::string, std::pair<Color, Color>> tagColors_;
};

}  // namespace pf
