#include "platform/ui/ui.h"
#include <cmath>
#include <functional>
#include "platform/content/template.h"
#include "platform/scene/engine.h"

namespace pf {

void Button::Awake() {
  if (operation.empty() && component.empty() && !target) return;  // an unbound control
  std::string problem;
  const char* field = "target";
  if (!target) {
    problem = "no target object";
  } else if (!target->GetComponentByType(component)) {
    field = "component";
    problem = "\"" + target->name() + "\" has no " + (component.empty() ? "component" : "\"" + component + "\"");
  } else {
    const TypeDesc* d = TypeRegistry::Get().Find(component);
    if (!d || !d->operations.count(operation)) {
      field = "operation";
      problem = component + " has no operation \"" + operation + "\"";
    }
  }
  if (problem.empty()) return;
  const auto& src = gameObject().sourceNode();
  std::string file = src ? src->file : std::string("(no file)");
  engine().log().Write(file + ": object \"" + gameObject().PathName() + "\", Button." + field + ": " + problem);
}

bool Button::Click() {
  GameObject* t = target.get();
  std::string err;
  if (!t) {
    err = "no target object";
  } else if (Component* c = t->GetComponentByType(component)) {
    if (CallOperation(*c, operation, argument, &err)) return true;
  } else {
    err = "\"" + t->name() + "\" has no " + component;
  }
  engine().log().Write("Button \"" + gameObject().PathName() + "\": " + operation + ": " + err);
  return false;
}

namespace {

// The canvas a UI object is drawn on: its nearest ancestor (or itself) with one.
const Canvas* CanvasOf(const GameObject& o) {
  for (const GameObject* g = &o; g; g = g->parent())
    if (auto* c = g->GetComponent<Canvas>()) return c;
  return nullptr;
}

struct CanvasMap {
  float scale = 1;
  float offsetX = 0;
};

CanvasMap MapOf(const Canvas& c) {
  const Engine& e = c.engine();
  CanvasMap m;
  float refH = c.referenceResolution.y > 0 ? c.referenceResolution.y : 1280.0f;
  m.scale = float(e.screenHeight()) / refH;
  m.offsetX = (float(e.screenWidth()) - c.referenceResolution.x * m.scale) * 0.5f;
  return m;
}

// Position of `o` in the reference pixels of canvas `c`.
Vec2 CanvasPoint(const GameObject& o, const Canvas& c) {
  return c.gameObject().InverseTransformPoint(o.position().xy());
}

struct Candidate {
  Button* button;
  int order;
  size_t index;  // tree order: later is drawn on top
};

void Collect(GameObject& o, const Canvas* canvas, std::vector<Candidate>& out, size_t& index) {
  if (!o.activeSelf() || o.destroyed()) return;
  if (auto* c = o.GetComponent<Canvas>()) canvas = c;
  if (canvas) {
    if (auto* b = o.GetComponent<Button>()) out.push_back({b, canvas->sortingOrder, index});
  }
  ++index;
  for (auto* ch : o.children()) Collect(*ch, canvas, out, index);
}

bool Contains(const Button& b, Vec2 pixel) {
  const Canvas* canvas = CanvasOf(b.gameObject());
  if (!canvas) return false;
  Vec2 centre;
  if (!UiScreenPoint(b.gameObject(), centre)) return false;
  CanvasMap m = MapOf(*canvas);
  Vec3 s = b.gameObject().lossyScale();
  Vec3 cs = canvas->gameObject().lossyScale();
  float sx = cs.x != 0 ? s.x / cs.x : s.x, sy = cs.y != 0 ? s.y / cs.y : s.y;
  float hw = std::fabs(b.size.x * sx) * m.scale * 0.5f;
  float hh = std::fabs(b.size.y * sy) * m.scale * 0.5f;
  return std::fabs(pixel.x - centre.x) <= hw && std::fabs(pixel.y - centre.y) <= hh;
}

// Sorting order of the topmost active modal canvas, if any.
bool TopModal(Engine& e, int& order) {
  bool any = false;
  for (auto* c : e.FindObjectsOfType<Canvas>()) {
    if (!c->modal || c->gameObject().destroyed()) continue;
    if (!any || c->sortingOrder > order) order = c->sortingOrder;
    any = true;
  }
  return any;
}

}  // namespace

bool UiScreenPoint(const GameObject& o, Vec2& pixel) {
  const Canvas* c = CanvasOf(o);
  if (!c) return false;
  CanvasMap m = MapOf(*c);
  Vec2 p = CanvasPoint(o, *c);
  pixel = {m.offsetX + p.x * m.scale, p.y * m.scale};
  return true;
}

Button* UiButtonAt(Engine& engine, Vec2 pixel, int minSortingOrder) {
  std::vector<Candidate> all;
  size_t index = 0;
  for (auto* root : engine.RootObjects()) Collect(*root, nullptr, all, index);
  Candidate* best = nullptr;
  for (auto& c : all) {
    if (c.order < minSortingOrder || !c.button->interactable) continue;
    if (!Contains(*c.button, pixel)) continue;
    if (!best || c.order > best->order || (c.order == best->order && c.index > best->index)) best = &c;
  }
  return best ? best->button : nullptr;
}

void UiInputSystem::Process(Engine& engine) {
  Input& in = engine.input();
  if (!in.pointerPressed && !in.pointerReleased) return;
  int modalOrder = INT32_MIN;
  bool modal = TopModal(engine, modalOrder);
  if (in.pointerPressed) pressed_ = UiButtonAt(engine, in.pointerPosition, modalOrder);
  if (in.pointerReleased) {
    Button* over = UiButtonAt(engine, in.pointerPosition, modalOrder);
    Button* down = pressed_.get();
    pressed_.reset();
    if (down && down == over) down->Click();
  }
  if (modal) {
    // Nothing below a full-screen ad sees the pointer.
    in.pointerPressed = in.pointerReleased = in.pointerHeld = false;
  }
}

}  // namespace pf
