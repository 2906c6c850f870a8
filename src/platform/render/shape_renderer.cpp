/*
 * Turns one shape's JSON into a checked Shape and back, works out how far an anchored UI object
 * must move on the current screen, and registers the two component types by name. ReadShape fills
 * a local Shape key by key and hands it over once the limits hold; WriteShape leaves out keys the
 * shape has no use for. A UiAnchor remembers the shift it has applied, and Start and Update add
 * only the change since then to the object's position.
 */
#include "platform/render/shape_renderer.h"
#include <cmath>
#include <set>
#include "platform/scene/engine.h"
#include "platform/ui/ui.h"

namespace pf {

// The words stand in the order ShapeKind declares its members, and count must equal their number;
// a kind added to the enum needs its word at the same position.
template <> struct EnumNames<ShapeKind> {
  static constexpr const char* const names[] = {"rect", "roundedRect", "circle", "polygon", "line"};
  static constexpr int count = 5;
};

namespace {

// Puts the key's name in front of the codec's message, so that the content's author learns which
// value is wrong; error may be null.
template <class T> bool ReadKey(const Json& j, const char* key, T& v, std::string* error) {
  FieldContext c;
  if (Codec<T>::Read(j, v, c)) return true;
  if (error) *error = std::string("shape key \"") + key + "\": " + c.error;
  return false;
}

}  // namespace

// On failure out keeps what it held, because everything is read into a local Shape first.
bool ReadShape(const Json& j, Shape& out, std::string* error) {
  if (!j.is_object()) {
    if (error) *error = "expected a shape {\"shape\": \"rect\", ...}, got " + JsonKind(j);
    return false;
  }
  // A new key needs an entry here and a branch in the chain below: with only the entry it would be
  // accepted and ignored, as ok starts out true.
  static const std::set<std::string> known = {"shape", "color",    "outline", "outlineWidth", "offset", "size",
                                              "radius", "rotation", "points",  "width",        "closed"};
  Shape s;
  auto kind = j.find("shape");
  if (kind == j.end()) {
    if (error) *error = "shape without \"shape\" (rect, roundedRect, circle, polygon or line)";
    return false;
  }
  if (!ReadKey(*kind, "shape", s.kind, error)) return false;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k.rfind("//", 0) == 0 || k == "shape") continue;
    if (!known.count(k)) {
      if (error) *error = "unknown shape key \"" + k + "\"";
      return false;
    }
    bool ok = true;
    if (k == "color") ok = ReadKey(*it, "color", s.color, error);
    else if (k == "outline") ok = ReadKey(*it, "outline", s.outline, error);
    else if (k == "outlineWidth") ok = ReadKey(*it, "outlineWidth", s.outlineWidth, error);
    else if (k == "offset") ok = ReadKey(*it, "offset", s.offset, error);
    else if (k == "size") ok = ReadKey(*it, "size", s.size, error);
    else if (k == "radius") ok = ReadKey(*it, "radius", s.radius, error);
    else if (k == "rotation") ok = ReadKey(*it, "rotation", s.rotation, error);
    else if (k == "points") ok = ReadKey(*it, "points", s.points, error);
    else if (k == "width") ok = ReadKey(*it, "width", s.width, error);
    else if (k == "closed") ok = ReadKey(*it, "closed", s.closed, error);
    if (!ok) return false;
  }
  auto fail = [&](const std::string& m) {
    if (error) *error = m;
    return false;
  };
  if (s.outlineWidth < 0) return fail("shape key \"outlineWidth\": must be 0 or more");
  if (s.size.x < 0 || s.size.y < 0) return fail("shape key \"size\": must not be negative");
  if (s.radius < 0) return fail("shape key \"radius\": must be 0 or more");
  if (s.width < 0) return fail("shape key \"width\": must be 0 or more");
  if (s.kind == ShapeKind::Polygon && s.points.size() < 3) return fail("a polygon needs at least 3 \"points\"");
  if (s.kind == ShapeKind::Line && s.points.size() < 2) return fail("a line needs at least 2 \"points\"");
  if (s.points.size() > 1024) return fail("shape key \"points\": at most 1024 points");
  out = std::move(s);
  return true;
}

Json WriteShape(const Shape& s) {
  Json j = Json::object();
  j["shape"] = Codec<ShapeKind>::Write(s.kind);
  j["color"] = Codec<Color>::Write(s.color);
  // Without a width no outline is drawn, so its colour is dropped and reads back as the default
  // clear black.
  if (s.outlineWidth > 0) {
    j["outline"] = Codec<Color>::Write(s.outline);
    j["outlineWidth"] = ShortFloat(s.outlineWidth);
  }
  if (s.offset.x != 0 || s.offset.y != 0) j["offset"] = Codec<Vec2>::Write(s.offset);
  switch (s.kind) {
    case ShapeKind::Rect: j["size"] = Codec<Vec2>::Write(s.size); break;
    case ShapeKind::RoundedRect:
      j["size"] = Codec<Vec2>::Write(s.size);
      j["radius"] = ShortFloat(s.radius);
      break;
    case ShapeKind::Circle: j["radius"] = ShortFloat(s.radius); break;
    case ShapeKind::Polygon: j["points"] = Codec<std::vector<Vec2>>::Write(s.points); break;
    case ShapeKind::Line:
      j["points"] = Codec<std::vector<Vec2>>::Write(s.points);
      j["width"] = ShortFloat(s.width);
      if (s.closed) j["closed"] = true;
      break;
  }
  if (s.rotation != 0) j["rotation"] = ShortFloat(s.rotation);
  return j;
}

// ---------------------------------------------------------------------------

namespace {

// Starts at the object itself and climbs through its parents, so the nearest canvas wins; null
// when there is none.
const Canvas* CanvasAbove(const GameObject& o) {
  for (const GameObject* g = &o; g; g = g->parent())
    if (auto* c = g->GetComponent<Canvas>()) return c;
  return nullptr;
}

}  // namespace

void UiAnchor::Start() { Apply(); }
void UiAnchor::Update() { Apply(); }

Vec2 UiAnchor::Shift() const {
  const Canvas* c = CanvasAbove(gameObject());
  if (!c) return {};
  const Engine& e = engine();
  Vec2 ref = c->referenceResolution;
  if (ref.x <= 0 || ref.y <= 0 || e.screenHeight() <= 0) return {};
  Vec2 canvasSize = UiCanvasFit(*c, e.screenWidth(), e.screenHeight()).size;
  // Measured from the canvas's centre: with a 1080 x 1920 reference on a 1080 x 2340 canvas,
  // anchor (0, 1) gives (-0.5 * 0, 0.5 * 420), 210 pixels up. An anchor of 0.5 does not move on
  // that axis.
  return {(anchor.x - 0.5f) * (canvasSize.x - ref.x), (anchor.y - 0.5f) * (canvasSize.y - ref.y)};
}

void UiAnchor::Apply() {
  Vec2 shift = Shift();
  if (shift == applied_) return;
  // A shift in canvas pixels, expressed in the parent's space.
  Vec2 local = shift - applied_;
  if (const GameObject* p = gameObject().parent()) {
    const Canvas* c = CanvasAbove(*p);
    Vec3 ps = p->lossyScale();
    Vec3 cs = c ? c->gameObject().lossyScale() : Vec3{1, 1, 1};
    // The parent's scale relative to the canvas: a parent at 0.02 under a canvas at 0.01 gives 2,
    // so a shift of 210 pixels becomes 105 local units.
    float sx = cs.x != 0 ? ps.x / cs.x : ps.x, sy = cs.y != 0 ? ps.y / cs.y : ps.y;
    if (std::fabs(sx) < 1e-6f || std::fabs(sy) < 1e-6f) return;  // a closed panel: later
    local = {local.x / sx, local.y / sy};
  }
  Vec3 lp = gameObject().localPosition();
  gameObject().SetLocalPosition({lp.x + local.x, lp.y + local.y, lp.z});
  // Recorded only after the move: the early return above leaves it alone, so a later Update still
  // sees the whole difference.
  applied_ = shift;
}

void RegisterRenderTypes() {
  auto& r = TypeRegistry::Get();
  r.Register<ShapeRenderer>("ShapeRenderer")
      .Field("shapes", &ShapeRenderer::shapes)
      .Field("color", &ShapeRenderer::color)
      .Field("sortingLayer", &ShapeRenderer::sortingLayer)
      .Field("sortingOrder", &ShapeRenderer::sortingOrder);
  r.Register<UiAnchor>("UiAnchor").Field("anchor", &UiAnchor::anchor);
}

}  // namespace pf
