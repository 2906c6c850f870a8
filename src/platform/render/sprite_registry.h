// Named sprites: what "ui/icon_coin" looks like. A sprite is a list of shapes
// in a unit box (-0.5..0.5, stretched to the size it is drawn at), a
// generated texture (gradient, radial, noise, stripes, checker) or a PNG
// file, all described in JSON files under content/art/. A name that no file
// describes gets a stand-in chosen by the style data's rules from the words
// of the name, so scenes read well before the art exists.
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
#include "platform/render/stand_in_style.h"

namespace pf {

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

// How an object that nothing else draws is drawn from its colliders.
enum class ColliderLook {
  Plain,   // a rounded box or a circle in the tag's colours
  Bar,     // a box with fully rounded ends
  Ground,  // a box with a grassy top edge
  Chest,   // boxes
  Sword,
  Coin,    // circles
  Saw,
  Stone,   // boxes and circles
  Cloud,
};

// The stand-in figure of a character without a rig.
enum class Figure { None, Helmeted, Eared, Crowned };

// The game's words for the renderer, from the style data ("tags" and
// "layers" in content/art/style.json): what each tag and layer looks like
// when drawn from colliders. The engine itself names none.
struct TagStyle {
  int order = -15;  // sorting order in "Default"
  bool colored = false;
  Color fill{0.64f, 0.61f, 0.55f, 1}, outline{0.37f, 0.35f, 0.31f, 1};
  ColliderLook look = ColliderLook::Plain;
  bool hidden = false;        // never drawn (markers)
  bool skipTriggers = false;  // its trigger colliders are not drawn
  int liquid = -1;            // drawn in the merged liquid: 0 water, 1 lava
  Figure figure = Figure::None;
  // What its figure carries: a sword while the clip's name holds one of
  // swordClips or the skin is one of swordSkins, a bow with one of bowSkins.
  std::vector<std::string> swordClips, swordSkins, bowSkins;
};
struct LayerStyle {
  bool hidden = false;        // touch areas: never drawn
  std::string drawAs;         // drawn as this tag, whatever the object's tag
  bool skipTriggers = false;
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
  // Stand-in colour of a collider's object by tag; false for a tag the style
  // gives no colour.
  bool TagColor(const std::string& tag, Color& fill, Color& outline) const;
  // The style of a tag; the defaults (order -15, plain, no colour) for a tag
  // the style does not name.
  const TagStyle& StyleOfTag(const std::string& tag) const;
  // The style of a physics layer by name; nullptr when it has none.
  const LayerStyle* StyleOfLayer(const std::string& layer) const;
  // The tag whose figure a character without a tag of its own gets.
  const std::string& defaultFigureTag() const { return defaultFigureTag_; }
  // The tag with a figure (other than the default one) whose name in lower
  // case the path holds, or "".
  std::string FigureTagOfPath(const std::string& lowerPath) const;
  LiquidLook water, lava;
  // Where the merged liquid surface sits among the world's sprites.
  std::string liquidSortingLayer = "Default";
  int liquidSortingOrder = -10;
  // The round outcome (as reported to the engine) that confetti celebrates;
  // empty: none.
  std::string confettiOutcome;
  // The clip words of a rig-less figure's poses.
  FigurePoses figurePoses;
  ParticleLooks particleLooks;

 private:
  bool ReadSprite(const Json& j, const std::string& file, const std::string& name, const std::string& contentDir,
                  Atlas& atlas, SpriteDef& out, std::string& error);
  SpriteDef MakeStandIn(const std::string& name);
  std::unordered_map<std::string, SpriteDef> sprites_;
  std::unordered_map<std::string, SpriteDef> standIns_;
  std::vector<std::string> layers_;
  std::unordered_map<std::string, int> layerIndex_;
  void ReadTags(const Json& j, const std::string& file, std::vector<std::string>& problems);
  void ReadLayers(const Json& j, const std::string& file, std::vector<std::string>& problems);
  std::map<std::string, TagStyle> tags_;
  std::map<std::string, LayerStyle> layerStyles_;
  std::string defaultFigureTag_;
  StandInStyle standInStyle_;
};

}  // namespace pf
