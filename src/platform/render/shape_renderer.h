// Vector art described by content: a list of flat shapes drawn in the
// object's own space (so they follow its position, rotation and scale), on a
// sorting layer and order like a sprite. Also the UI anchor, which keeps a UI
// object at its place relative to a side of the screen when the window's
// aspect differs from the reference canvas.
#pragma once
#include <string>
#include <vector>
#include "platform/content/template.h"
#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace pf {

enum class ShapeKind { Rect, RoundedRect, Circle, Polygon, Line };

// One shape. Sizes are in the object's units (world units in the world,
// reference pixels under a canvas; a sprite's shapes use a unit box from
// -0.5 to 0.5 that is stretched to the sprite's size).
struct Shape {
  ShapeKind kind = ShapeKind::Rect;
  Color color{1, 1, 1, 1};
  Color outline{0, 0, 0, 0};  // drawn when outlineWidth > 0
  float outlineWidth = 0;     // inside the shape's edge
  Vec2 offset{};              // centre of rect, rounded rect and circle; added to points
  Vec2 size{1, 1};            // rect and rounded rect
  float radius = 0.5f;        // circle radius; corner radius of a rounded rect
  float rotation = 0;         // degrees, about the offset
  std::vector<Vec2> points;   // polygon (simple, any winding) and line
  float width = 0.1f;         // line width
  bool closed = false;        // a line that returns to its first point
};

// Reads one shape; false with a message naming the key at fault.
bool ReadShape(const Json& j, Shape& out, std::string* error);
Json WriteShape(const Shape& s);

template <> struct Codec<Shape> {
  static bool Read(const Json& j, Shape& v, FieldContext& c) {
    std::string err;
    if (!ReadShape(j, v, &err)) return c.Fail(err);
    return true;
  }
  static Json Write(const Shape& v) { return WriteShape(v); }
};

class ShapeRenderer : public Component {
 public:
  std::vector<Shape> shapes;
  Color color{1, 1, 1, 1};  // multiplies every shape's colours
  std::string sortingLayer = "Default";
  int sortingOrder = 0;
};

// Keeps a UI object where it was placed relative to a point of the canvas:
// `anchor` (0..1 of the screen's width and height) follows the screen's side
// when the screen is wider or narrower than the reference canvas, so a coin
// label anchored at (0, 1) stays in the top left corner of a tall phone.
// The anchor moves the object by the difference only, so code may still move
// it; a closed (zero-scale) parent postpones the move until it opens.
class UiAnchor : public Component {
 public:
  Vec2 anchor{0.5f, 0.5f};

  void Start() override;
  void Update() override;
  // Offset, in reference pixels, that the anchor adds on the current screen.
  Vec2 Shift() const;

 private:
  void Apply();
  Vec2 applied_{};
};

void RegisterRenderTypes();

}  // namespace pf
