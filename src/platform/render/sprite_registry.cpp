#include "platform/render/sprite_registry.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include "platform/content/read_value.h"
#include "platform/core/text_hash.h"

#include <stb/stb_image.h>  // implemented once in platform/core/stb_libraries.cpp

namespace fs = std::filesystem;

namespace pf {

namespace {

// Takes 0xRRGGBB: 0x2f7fe8 splits into 47, 127 and 232, which become about 0.18, 0.50 and 0.91.
Color Hex(uint32_t rgb, float a = 1) {
  return {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f, a};
}

// Adding 0.5 before the cast rounds to the nearest level: 0.5 gives 128, and 1 gives 255.5, cut to
// 255. The clamp keeps the cast in range.
uint8_t Byte(float v) { return uint8_t(Clamp01(v) * 255.0f + 0.5f); }

// Alpha is mixed like the colours. t is not clamped, so callers keep it in 0..1.
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Smooth value noise on a grid that wraps, so the texture tiles.
float Noise(float x, float y, int period, uint32_t seed) {
  // floor, not a plain cast, so that negative positions go down: -0.5 belongs to cell -1 with a
  // fraction of 0.5.
  int xi = int(std::floor(x)), yi = int(std::floor(y));
  float fx = x - float(xi), fy = y - float(yi);
  auto at = [&](int i, int j) {
    // The remainder of a negative number is negative in C++, hence the second step: with period 4,
    // -1 becomes 3 and 4 becomes 0.
    i = ((i % period) + period) % period;
    j = ((j % period) + period) % period;
    // The low 16 bits of the hash give the grid point's value in 0..1; the same point and seed
    // give the same value each time.
    return float(Hash(uint32_t(i * 73856093) ^ uint32_t(j * 19349663) ^ seed) & 0xFFFF) / 65535.0f;
  };
  // Its slope is zero at 0 and 1, so neighbouring cells meet without a crease; a fraction of 0.25
  // becomes about 0.156.
  auto s = [](float t) { return t * t * (3 - 2 * t); };
  float a = at(xi, yi), b = at(xi + 1, yi), c = at(xi, yi + 1), d = at(xi + 1, yi + 1);
  // Blends along x on the lower and the upper grid row, then between the two results along y.
  return (a + (b - a) * s(fx)) + ((c + (d - c) * s(fx)) - (a + (b - a) * s(fx))) * s(fy);
}

// A layer's index is its place in this list, so inserting a name shifts the layers after it.
const std::vector<std::string> kDefaultLayers = {"Background", "Default", "Level",   "Liquid", "Props",
                                                  "Characters", "Foreground", "Effects", "Overlay", "UI"};

}  // namespace

// Sets defaults that hold when there is no art folder. Content replaces the layer list as a whole,
// but the liquids' colours one by one.
SpriteRegistry::SpriteRegistry() {
  layers_ = kDefaultLayers;
  for (size_t i = 0; i < layers_.size(); ++i) layerIndex_[layers_[i]] = int(i);
  water = {Hex(0x2f7fe8, 0.88f), Hex(0xa9dcff, 0.95f), Hex(0x4a9bff, 0.88f)};
  lava = {Hex(0xe8420c, 1.0f), Hex(0x7a1606, 1.0f), Hex(0xffd34a, 1.0f)};
}

// An unknown layer counts as Default, and as index 0 when the content's own list has no Default.
int SpriteRegistry::LayerIndex(const std::string& layer) const {
  auto it = layerIndex_.find(layer);
  if (it != layerIndex_.end()) return it->second;
  auto d = layerIndex_.find("Default");
  return d != layerIndex_.end() ? d->second : 0;
}

// Returns false and leaves both colours untouched for a tag that is unknown or was never given a
// fill, so a caller can set its own beforehand.
bool SpriteRegistry::TagColor(const std::string& tag, Color& fill, Color& outline) const {
  auto it = tags_.find(tag);
  if (it == tags_.end() || !it->second.colored) return false;
  fill = it->second.fill;
  outline = it->second.outline;
  return true;
}

// An unknown tag yields one shared default style, so the result can be read without a check,
// unlike StyleOfLayer, which returns null.
const TagStyle& SpriteRegistry::StyleOfTag(const std::string& tag) const {
  static const TagStyle kNone;
  auto it = tags_.find(tag);
  return it != tags_.end() ? it->second : kNone;
}

const LayerStyle* SpriteRegistry::StyleOfLayer(const std::string& layer) const {
  auto it = layerStyles_.find(layer);
  return it == layerStyles_.end() ? nullptr : &it->second;
}

// Only the tag is lowered here; the caller must pass a path already in lower case. The match is on
// any part of the path, so a tag Knight fits units/knight_red, and the first fit in the table's
// order wins. The default figure's tag is passed over, so an empty result means that no other
// figure fits.
std::string SpriteRegistry::FigureTagOfPath(const std::string& lowerPath) const {
  for (auto& [tag, st] : tags_) {
    if (st.figure == Figure::None || tag == defaultFigureTag_) continue;
    if (lowerPath.find(Lower(tag)) != std::string::npos) return tag;
  }
  return "";
}

void SpriteRegistry::ReadTags(const Json& j, const std::string& file, std::vector<std::string>& problems) {
  if (!j.is_object()) {
    problems.push_back(file + ": \"tags\": expected {\"Tag\": {...}}");
    return;
  }
  // These words are the content's vocabulary; a look or figure added to its enum can be named in
  // the content only once it is listed here.
  static const std::map<std::string, ColliderLook> kLooks = {
      {"plain", ColliderLook::Plain}, {"bar", ColliderLook::Bar},     {"ground", ColliderLook::Ground},
      {"chest", ColliderLook::Chest}, {"sword", ColliderLook::Sword}, {"coin", ColliderLook::Coin},
      {"saw", ColliderLook::Saw},     {"stone", ColliderLook::Stone}, {"cloud", ColliderLook::Cloud}};
  static const std::map<std::string, Figure> kFigures = {
      {"helmeted", Figure::Helmeted}, {"eared", Figure::Eared}, {"crowned", Figure::Crowned}};
  for (auto t = j.begin(); t != j.end(); ++t) {
    if (t.key().rfind("//", 0) == 0) continue;
    std::string where = file + ": \"tags\", tag \"" + t.key() + "\"";
    if (!t->is_object()) {
      problems.push_back(where + ": expected an object");
      continue;
    }
    // Starts from the style read so far, so a later file can add keys to a tag without repeating
    // the others.
    TagStyle st = tags_[t.key()];
    std::string err;
    bool outlineGiven = false;
    for (auto f = t->begin(); f != t->end(); ++f) {
      const std::string& k = f.key();
      bool ok = true;
      std::string word;
      if (k.rfind("//", 0) == 0) continue;
      // Some branches use the comma operator to do a second step after the read. A fill sets
      // colored, and a bad fill does not take back a colour given earlier.
      if (k == "order") ok = ReadValue(*f, st.order, err);
      else if (k == "fill") ok = ReadValue(*f, st.fill, err), st.colored = st.colored || ok;
      else if (k == "outline") ok = ReadValue(*f, st.outline, err), outlineGiven = ok;
      else if (k == "hidden") ok = ReadValue(*f, st.hidden, err);
      else if (k == "skipTriggers") ok = ReadValue(*f, st.skipTriggers, err);
      else if (k == "defaultFigure") {
        bool d = false;
        ok = ReadValue(*f, d, err);
        // There is one default figure: the last tag that says true takes it, and false does not
        // clear it.
        if (ok && d) defaultFigureTag_ = t.key();
      } else if (k == "swordClips") ok = ReadLowerWords(*f, st.swordClips, err);
      else if (k == "swordSkins") ok = ReadLowerWords(*f, st.swordSkins, err);
      else if (k == "bowSkins") ok = ReadLowerWords(*f, st.bowSkins, err);
      else if (k == "look" || k == "liquid" || k == "figure") {
        // These three keys hold a word that must be looked up, so it is read first and a read
        // error skips the lookup.
        ok = ReadValue(*f, word, err);
        if (ok && k == "look") {
          auto it = kLooks.find(word);
          if (it == kLooks.end()) ok = false, err = "unknown look \"" + word + "\"";
          else st.look = it->second;
        } else if (ok && k == "liquid") {
          // Liquids are kept as numbers, 0 for water and 1 for lava.
          if (word == "water") st.liquid = 0;
          else if (word == "lava") st.liquid = 1;
          else ok = false, err = "expected \"water\" or \"lava\"";
        } else if (ok) {
          auto it = kFigures.find(word);
          if (it == kFigures.end()) ok = false, err = "unknown figure \"" + word + "\"";
          else st.figure = it->second;
        }
      } else {
        ok = false;
        err = "unknown key";
      }
      // A bad key costs only itself: the loop goes on and the tag keeps its other values. err is
      // then emptied so that it cannot leak into the next message.
      if (!ok) problems.push_back(where + ", \"" + k + "\": " + err);
      err.clear();
    }
    // Done after the loop, since an outline may follow the fill. The derived one is the fill at
    // 55%, so 0.8 becomes 0.44, with alpha unchanged.
    if (st.colored && !outlineGiven)
      st.outline = Color{st.fill.r * 0.55f, st.fill.g * 0.55f, st.fill.b * 0.55f, st.fill.a};
    tags_[t.key()] = st;
  }
}

void SpriteRegistry::ReadLayers(const Json& j, const std::string& file, std::vector<std::string>& problems) {
  if (!j.is_object()) {
    problems.push_back(file + ": \"layers\": expected {\"Layer\": {...}}");
    return;
  }
  for (auto l = j.begin(); l != j.end(); ++l) {
    if (l.key().rfind("//", 0) == 0) continue;
    std::string where = file + ": \"layers\", layer \"" + l.key() + "\"";
    if (!l->is_object()) {
      problems.push_back(where + ": expected an object");
      continue;
    }
    // A fresh style, unlike in ReadTags: a second entry for the same layer replaces the first as a
    // whole.
    LayerStyle st;
    std::string err;
    for (auto f = l->begin(); f != l->end(); ++f) {
      const std::string& k = f.key();
      bool ok = true;
      if (k.rfind("//", 0) == 0) continue;
      if (k == "hidden") ok = ReadValue(*f, st.hidden, err);
      else if (k == "drawAs") ok = ReadValue(*f, st.drawAs, err);
      else if (k == "skipTriggers") ok = ReadValue(*f, st.skipTriggers, err);
      else ok = false, err = "unknown key";
      if (!ok) problems.push_back(where + ", \"" + k + "\": " + err);
      err.clear();
    }
    layerStyles_[l.key()] = st;
  }
}

void SpriteRegistry::Load(const std::string& contentDir, Atlas& atlas, std::vector<std::string>& problems) {
  // The error_code overloads report a failure through ec instead of throwing, so a missing folder
  // simply ends the load.
  fs::path dir = fs::path(contentDir) / "art";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;  // no art yet: stand-ins only
  std::vector<fs::path> files;
  for (auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  // A directory is listed in no fixed order, and later files override earlier ones, so sorting
  // makes the result the same everywhere. The order is by text: 10.json comes before 2.json.
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    std::ifstream in(f);
    std::stringstream ss;
    ss << in.rdbuf();
    LoadText(ss.str(), "art/" + f.filename().string(), contentDir, atlas, problems);
  }
}

void SpriteRegistry::LoadText(const std::string& text, const std::string& file, const std::string& contentDir,
                              Atlas& atlas, std::vector<std::string>& problems) {
  // The last two arguments turn exceptions off and allow comments in the text; malformed input
  // comes back as a discarded value, tested next.
  Json j = Json::parse(text, nullptr, false, true);
  if (j.is_discarded() || !j.is_object()) {
    problems.push_back(file + ": not a JSON object");
    return;
  }
  static const std::set<std::string> known = {"sprites", "sortingLayers", "tags",     "layers",    "fallbackColors",
                                              "liquids", "liquidSorting", "confettiOn", "standIns", "figurePoses",
                                              "particleLooks"};
  // An unknown key is reported but does not stop the load, so a misspelt section leaves the others
  // in force.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key().rfind("//", 0) != 0 && !known.count(it.key()))
      problems.push_back(file + ": unknown key \"" + it.key() + "\"");

  std::string err;
  if (auto it = j.find("sortingLayers"); it != j.end()) {
    std::vector<std::string> layers;
    if (!ReadValue(*it, layers, err) || layers.empty()) {
      // err is still empty when the value was read well but the list has no names; the fixed
      // wording covers that case.
      problems.push_back(file + ": \"sortingLayers\": " + (err.empty() ? "expected a list of names" : err));
    } else {
      layers_ = layers;
      layerIndex_.clear();
      // emplace keeps the first entry of a repeated name: in A, B, A the layer A has index 0.
      for (size_t i = 0; i < layers_.size(); ++i) layerIndex_.emplace(layers_[i], int(i));
    }
  }
  if (auto it = j.find("tags"); it != j.end()) ReadTags(*it, file, problems);
  if (auto it = j.find("layers"); it != j.end()) ReadLayers(*it, file, problems);
  if (auto it = j.find("standIns"); it != j.end()) standInStyle_.Read(*it, file + ": \"standIns\"", problems);
  if (auto it = j.find("figurePoses"); it != j.end()) figurePoses.Read(*it, file + ": \"figurePoses\"", problems);
  if (auto it = j.find("particleLooks"); it != j.end()) particleLooks.Read(*it, file + ": \"particleLooks\"", problems);
  if (auto it = j.find("fallbackColors"); it != j.end()) {
    if (!it->is_object()) problems.push_back(file + ": \"fallbackColors\": expected {\"Tag\": colour}");
    else
      for (auto c = it->begin(); c != it->end(); ++c) {
        Color fill;
        if (!ReadValue(*c, fill, err)) {
          problems.push_back(file + ": \"fallbackColors\", tag \"" + c.key() + "\": " + err);
          continue;
        }
        // Runs after tags, so a colour given here replaces both the fill and the outline that the
        // same file's tags set.
        TagStyle& st = tags_[c.key()];
        st.fill = fill;
        st.outline = Color{fill.r * 0.55f, fill.g * 0.55f, fill.b * 0.55f, fill.a};
        st.colored = true;
      }
  }
  if (auto it = j.find("liquids"); it != j.end()) {
    // Each colour is optional and replaced on its own; a kind or key left out keeps its present
    // value.
    for (const char* kind : {"water", "lava"}) {
      auto l = it->find(kind);
      if (l == it->end()) continue;
      LiquidLook& look = std::string(kind) == "water" ? water : lava;
      for (const char* key : {"body", "edge", "hot"}) {
        auto v = l->find(key);
        if (v == l->end()) continue;
        Color& c = std::string(key) == "body" ? look.body : std::string(key) == "edge" ? look.edge : look.hot;
        if (!ReadValue(*v, c, err))
          problems.push_back(file + ": \"liquids\", " + kind + ", \"" + key + "\": " + err);
      }
    }
  }
  if (auto it = j.find("confettiOn"); it != j.end() && !ReadValue(*it, confettiOutcome, err)) {
    problems.push_back(file + ": \"confettiOn\": " + err);
    err.clear();
  }
  if (auto it = j.find("liquidSorting"); it != j.end()) {
    if (auto l = it->find("sortingLayer"); l != it->end() && !ReadValue(*l, liquidSortingLayer, err))
      problems.push_back(file + ": \"liquidSorting\", \"sortingLayer\": " + err);
    if (auto o = it->find("sortingOrder"); o != it->end() && !ReadValue(*o, liquidSortingOrder, err))
      problems.push_back(file + ": \"liquidSorting\", \"sortingOrder\": " + err);
  }
  if (auto it = j.find("sprites"); it != j.end()) {
    if (!it->is_object()) {
      problems.push_back(file + ": \"sprites\": expected {\"name\": {...}}");
      // Sprites are the last section, so leaving here skips nothing else in the file.
      return;
    }
    for (auto s = it->begin(); s != it->end(); ++s) {
      if (s.key().rfind("//", 0) == 0) continue;
      SpriteDef def;
      std::string e;
      // A sprite with any error is dropped whole, and def, perhaps half filled, goes with it. One
      // that reads well replaces an earlier sprite of the same name.
      if (!ReadSprite(*s, file, s.key(), contentDir, atlas, def, e)) {
        problems.push_back(file + ": sprite \"" + s.key() + "\": " + e);
        continue;
      }
      sprites_[s.key()] = std::move(def);
    }
  }
}

// Checks the keys common to all kinds first, then handles shapes, image or texture and returns
// from that branch. After a false return out may be partly filled and must not be used.
bool SpriteRegistry::ReadSprite(const Json& j, const std::string&, const std::string& name,
                                const std::string& contentDir, Atlas& atlas, SpriteDef& out, std::string& error) {
  out = SpriteDef{};
  out.name = name;
  if (!j.is_object()) {
    error = "expected {\"shapes\": [...]}, {\"texture\": {...}} or {\"image\": \"file.png\"}";
    return false;
  }
  // Counts the kinds present, so both none and two of them are refused; the code below relies on
  // exactly one.
  int kinds = int(j.contains("shapes")) + int(j.contains("texture")) + int(j.contains("image"));
  if (kinds != 1) {
    error = "give exactly one of \"shapes\", \"texture\" and \"image\"";
    return false;
  }
  static const std::set<std::string> keys = {"shapes", "texture", "image", "fit", "plate", "label", "spin"};
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key().rfind("//", 0) != 0 && !keys.count(it.key())) {
      error = "unknown key \"" + it.key() + "\"";
      return false;
    }
  if (auto f = j.find("fit"); f != j.end()) {
    if (!f->is_string() || (*f != "stretch" && *f != "contain")) {
      error = "\"fit\": expected \"stretch\" or \"contain\"";
      return false;
    }
    out.contain = *f == "contain";
  }
  if (auto sp = j.find("spin"); sp != j.end() && !ReadValue(*sp, out.spin, error)) {
    error = "\"spin\": " + error;
    return false;
  }
  if (auto l = j.find("label"); l != j.end() && !ReadValue(*l, out.label, error)) {
    error = "\"label\": " + error;
    return false;
  }
  if (auto p = j.find("plate"); p != j.end()) {
    if (!p->is_object()) {
      error = "\"plate\": expected {\"color\": ..., \"outline\": ...}";
      return false;
    }
    for (auto it = p->begin(); it != p->end(); ++it) {
      const std::string& k = it.key();
      if (k.rfind("//", 0) == 0) continue;
      if (k != "color" && k != "outline") {
        error = "\"plate\": unknown key \"" + k + "\"";
        return false;
      }
      if (!ReadValue(*it, k == "color" ? out.plateFill : out.plateOutline, error)) {
        error = "\"plate\", \"" + k + "\": " + error;
        return false;
      }
    }
    out.plate = true;
  }
  // Comes after the options are parsed, because it tests their values: a fit of stretch or a spin
  // of 0 equals the default and passes with an image too.
  if ((out.contain || out.plate || out.spin != 0) && !j.contains("shapes")) {
    error = "\"fit\", \"plate\" and \"spin\" go with \"shapes\"";
    return false;
  }
  if (auto s = j.find("shapes"); s != j.end()) {
    if (!s->is_array()) {
      error = "\"shapes\": expected a list";
      return false;
    }
    // One bad shape fails the whole sprite; the message counts items from 0.
    for (size_t i = 0; i < s->size(); ++i) {
      Shape sh;
      std::string e;
      if (!ReadShape((*s)[i], sh, &e)) {
        error = "\"shapes\" item " + std::to_string(i) + ": " + e;
        return false;
      }
      out.shapes.push_back(std::move(sh));
    }
    return true;
  }
  if (auto im = j.find("image"); im != j.end()) {
    std::string rel;
    if (!ReadValue(*im, rel, error)) {
      error = "\"image\": " + error;
      return false;
    }
    // Joining an absolute path would discard contentDir, hence the test for a leading slash. The
    // dots are looked for anywhere in the text, so a name like a..b.png is refused as well.
    if (rel.empty() || rel[0] == '/' || rel.find("..") != std::string::npos) {
      error = "\"image\": \"" + rel + "\" must be a path inside the content folder";
      return false;
    }
    std::string path = (fs::path(contentDir) / rel).string();
    int w = 0, h = 0, n = 0;
    // The 4 asks for RGBA whatever channels the file has, so px holds w * h * 4 bytes; n receives
    // the file's own count and is not used.
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!px) {
      error = "\"image\": cannot read the PNG file " + rel;
      return false;
    }
    bool ok = atlas.Allocate(w, h, out.region);
    if (ok) atlas.Put(out.region, px);
    // Released before ok is tested, so that both ways out free the pixels, and after Put, which
    // reads them.
    stbi_image_free(px);
    if (!ok) {
      error = "\"image\": " + rel + " (" + std::to_string(w) + "x" + std::to_string(h) + ") does not fit the atlas";
      return false;
    }
    out.textured = true;
    return true;
  }
  // Generated textures.
  const Json& t = j["texture"];
  // Only texture can be left here: exactly one kind is present, and the other two have returned.
  if (!t.is_object()) {
    error = "\"texture\": expected {\"kind\": \"gradient\", ...}";
    return false;
  }
  // With these defaults an empty texture object gives a 64 x 64 gradient from white at the top to
  // black at the bottom.
  std::string kind = "gradient";
  Vec2 size{64, 64};
  Color a{1, 1, 1, 1}, b{0, 0, 0, 1};
  float count = 8, scale = 4;
  bool horizontal = false;
  static const std::set<std::string> tkeys = {"kind", "size", "from", "to", "count", "scale", "horizontal"};
  for (auto it = t.begin(); it != t.end(); ++it) {
    const std::string& k = it.key();
    if (k.rfind("//", 0) == 0) continue;
    bool ok = true;
    if (!tkeys.count(k)) {
      error = "\"texture\": unknown key \"" + k + "\"";
      return false;
    }
    if (k == "kind") ok = ReadValue(*it, kind, error);
    else if (k == "size") ok = ReadValue(*it, size, error);
    else if (k == "from") ok = ReadValue(*it, a, error);
    else if (k == "to") ok = ReadValue(*it, b, error);
    else if (k == "count") ok = ReadValue(*it, count, error);
    else if (k == "scale") ok = ReadValue(*it, scale, error);
    else if (k == "horizontal") ok = ReadValue(*it, horizontal, error);
    if (!ok) {
      error = "\"texture\", \"" + k + "\": " + error;
      return false;
    }
  }
  static const std::set<std::string> kinds2 = {"gradient", "radial", "noise", "stripes", "checker"};
  if (!kinds2.count(kind)) {
    error = "\"texture\", \"kind\": unknown \"" + kind + "\" (gradient, radial, noise, stripes or checker)";
    return false;
  }
  // Fractions are cut off, so 64.9 gives 64 texels and 0.9 gives 0, which is refused.
  int w = int(size.x), h = int(size.y);
  if (w < 1 || h < 1 || w > 512 || h > 512) {
    error = "\"texture\", \"size\": each side must be 1 to 512 texels";
    return false;
  }
  // Room is taken only after the description has passed its checks, and nothing below can fail, so
  // a refused texture uses up no atlas space.
  if (!atlas.Allocate(w, h, out.region)) {
    error = "\"texture\": no room left in the atlas";
    return false;
  }
  std::vector<uint8_t> px(size_t(w) * h * 4);
  uint32_t seed = 0;
  // The seed comes from the sprite's name: noise looks the same on every load and differs between
  // sprites, and renaming one changes its pattern.
  for (char ch : name) seed = Hash(seed ^ uint8_t(ch));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Sampled at texel centres: with 64 texels u runs from about 0.008 to 0.992, so a gradient
      // stops just short of its two end colours.
      float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);  // v from the top
      // The share of the second colour, 0 to 1. Radial reaches 1 at the middle of each side, and
      // the clamp holds the corners there, where the sum would be 1.41. Stripes and checker use
      // the lowest bit of the cell number, so odd cells take the second colour.
      float k = 0;
      if (kind == "gradient") k = horizontal ? u : v;
      else if (kind == "radial") k = Clamp01(std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2.0f);
      else if (kind == "noise") {
        // The period must be a whole number of cells for the edges to meet: a scale of 4.9 gives
        // 4, and 0.3 is raised to 1.
        int period = std::max(1, int(scale));
        // The finer layer doubles both position and period, so it wraps at the same edges; the
        // weights 0.65 and 0.35 add up to 1 and keep k in range.
        k = Noise(u * float(period), v * float(period), period, seed) * 0.65f +
            Noise(u * float(period) * 2, v * float(period) * 2, period * 2, seed + 7) * 0.35f;
      } else if (kind == "stripes") k = float(int(std::floor((horizontal ? u : v) * count)) & 1);
      else k = float((int(std::floor(u * count)) + int(std::floor(v * count))) & 1);
      Color c = Mix(a, b, k);
      // Four bytes a texel with no padding between rows, the top row first, matching v.
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      p[0] = Byte(c.r), p[1] = Byte(c.g), p[2] = Byte(c.b), p[3] = Byte(c.a);
    }
  atlas.Put(out.region, px.data());
  out.textured = true;
  return true;
}

const SpriteDef& SpriteRegistry::Get(const std::string& name, Atlas& /*atlas*/) {
  if (auto it = sprites_.find(name); it != sprites_.end()) return it->second;
  if (auto it = standIns_.find(name); it != standIns_.end()) return it->second;
  return standIns_.emplace(name, MakeStandIn(name)).first->second;
}

// The name's words pick a rule, and the rule gives look, colours and label; a name without words
// or without a rule still gets something visible.
SpriteDef SpriteRegistry::MakeStandIn(const std::string& original) {
  SpriteDef d;
  d.name = original;
  std::vector<std::string> w = NameWords(Lower(original));
  if (w.empty()) {  // nothing to go by: a flat box in the image's colour
    d.standIn = StandIn::Box;
    // The same colour as the fill, so that the box shows no edge.
    d.outline = d.fill;
    return d;
  }
  const StandInRule* rule = standInStyle_.Find(w);
  if (!rule) {  // a plain grey panel
    d.standIn = StandIn::Rounded;
    d.fill = Hex(0xdde3ea);
    d.outline = Hex(0x7d8791);
    return d;
  }
  if (rule->nothing) return d;  // an overlay that shows nothing: what lies below stays readable
  // The label comes from the sprite's own words or from the rule's fixed text, never both.
  if (rule->labelFromName) d.label = standInStyle_.LabelOf(w);
  else d.label = rule->label;
  d.standIn = rule->look;
  d.fill = rule->fill;
  d.outline = rule->outline;
  d.accent = rule->accent;
  // A backdrop's ramp is opaque; it is drawn flat with a colour at each
  // corner, without a texture fetch across the whole screen.
  if (d.standIn == StandIn::Gradient) d.fill.a = d.accent.a = 1;
  // A colour in the name ("coin_silver", "gem_red") colours the stand-in.
  if (d.standIn == StandIn::Coin || d.standIn == StandIn::Gem || d.standIn == StandIn::Circle ||
      d.standIn == StandIn::Star) {
    // There is no break, so when a name holds several colour words the last match in the list
    // decides.
    for (auto& [word, colour] : standInStyle_.colours)
      if (MatchesWords(w, {word})) {
        d.fill = colour;
        d.outline = Color{d.fill.r * 0.55f, d.fill.g * 0.55f, d.fill.b * 0.55f, 1};
        // Halfway from the fill to white, as a highlight: 0.4 becomes 0.7, and a channel already
        // at 1 stays there.
        d.accent = Color{d.fill.r + (1 - d.fill.r) * 0.5f, d.fill.g + (1 - d.fill.g) * 0.5f,
                         d.fill.b + (1 - d.fill.b) * 0.5f, 1};
      }
  }
  return d;
}

}  // namespace pf
