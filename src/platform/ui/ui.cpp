/*
 * Hit-tests buttons and modal panels against the pointer, and maps canvas reference pixels to
 * screen pixels. Each query walks the scene tree afresh into a list ordered by canvas sortingOrder
 * and then tree position. UiInputSystem::Process remembers what a press began on, acts on the
 * release, and clears the pointer flags while the UI holds the pointer, so code reading them later
 * in the frame sees nothing. Button and panel actions are looked up by name when they fire, and a
 * failed lookup or call ends in a log line.
 */
#include "platform/ui/ui.h"
#include <algorithm>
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
    // A failed call leaves its reason in err and falls through to the log line shared with the
    // lookup failures.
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

CanvasFit MapOf(const Canvas& c) {
  const Engine& e = c.engine();
  return UiCanvasFit(c, e.screenWidth(), e.screenHeight());
}

// Position of `o` in the reference pixels of canvas `c`.
Vec2 CanvasPoint(const GameObject& o, const Canvas& c) {
  return c.gameObject().InverseTransformPoint(o.position().xy());
}

// One entry of the draw order, with either button or panel set and the other null. Above is
// strict, so a panel and a button on the same object share an index and neither is above the
// other.
struct Candidate {
  Button* button;
  ModalPanel* panel;
  int order;
  size_t index;  // tree order: later is drawn on top
  bool Above(const Candidate& o) const { return order > o.order || (order == o.order && index > o.index); }
};

void Collect(GameObject& o, const Canvas* canvas, std::vector<Candidate>& out, size_t& index) {
  // An inactive or destroyed object drops its whole subtree, so nothing below it can be hit.
  if (!o.activeSelf() || o.destroyed()) return;
  if (auto* c = o.GetComponent<Canvas>()) canvas = c;
  if (canvas) {
    // A panel comes before the buttons on it, so they count as above it.
    if (auto* p = o.GetComponent<ModalPanel>()) out.push_back({nullptr, p, canvas->sortingOrder, index});
    if (auto* b = o.GetComponent<Button>()) out.push_back({b, nullptr, canvas->sortingOrder, index});
  }
  // Counted before the children are visited and shared across all roots: a parent gets a lower
  // index than its children, and they get lower ones than its next sibling.
  ++index;
  for (auto* ch : o.children()) Collect(*ch, canvas, out, index);
}

std::vector<Candidate> CollectAll(Engine& engine, const Candidate** topPanel) {
  std::vector<Candidate> all;
  size_t index = 0;
  for (auto* root : engine.RootObjects()) Collect(*root, nullptr, all, index);
  *topPanel = nullptr;
  // Runs after the list is complete, because growing the vector would move its entries. topPanel
  // points into the returned vector, so the caller must keep that vector alive while using it.
  for (auto& c : all)
    if (c.panel && (!*topPanel || c.Above(**topPanel))) *topPanel = &c;
  return all;
}

bool Contains(const Button& b, Vec2 pixel) {
  const Canvas* canvas = CanvasOf(b.gameObject());
  if (!canvas) return false;
  Vec2 centre;
  if (!UiScreenPoint(b.gameObject(), centre)) return false;
  CanvasFit m = MapOf(*canvas);
  Vec3 s = b.gameObject().lossyScale();
  Vec3 cs = canvas->gameObject().lossyScale();
  // Scale is taken relative to the canvas, since m.scale already covers canvas to screen. A button
  // 200 wide at scale 2 under a canvas at scale 2 has sx 1, and with m.scale 1.5 its half width is
  // 150 pixels. A zero canvas scale skips the division.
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
    // The first modal canvas overwrites whatever order held; with none found, the caller's value
    // stays.
    if (!any || c->sortingOrder > order) order = c->sortingOrder;
    any = true;
  }
  return any;
}

}  // namespace

CanvasFit UiCanvasFit(const Canvas& c, int screenWidth, int screenHeight) {
  float refW = c.referenceResolution.x > 0 ? c.referenceResolution.x : 720.0f;
  float refH = c.referenceResolution.y > 0 ? c.referenceResolution.y : 1280.0f;
  // At least one pixel each way keeps the scale above zero, which the division for size below
  // relies on.
  float w = float(std::max(screenWidth, 1)), h = float(std::max(screenHeight, 1));
  CanvasFit f;
  // The smaller ratio wins so both sides fit. For 720 by 1280 on a 1080 by 2400 screen the ratios
  // are 1.5 and 1.875: scale is 1.5, offset is 0 by 240 and size is 720 by 1600.
  f.scale = std::min(w / refW, h / refH);
  f.offset = {(w - refW * f.scale) * 0.5f, (h - refH * f.scale) * 0.5f};
  f.size = {w / f.scale, h / f.scale};
  return f;
}

bool UiScreenPoint(const GameObject& o, Vec2& pixel) {
  const Canvas* c = CanvasOf(o);
  if (!c) return false;
  CanvasFit m = MapOf(*c);
  pixel = m.offset + CanvasPoint(o, *c) * m.scale;
  return true;
}

Button* UiButtonAt(Engine& engine, Vec2 pixel, int minSortingOrder) {
  const Candidate* top = nullptr;
  std::vector<Candidate> all = CollectAll(engine, &top);
  Candidate* best = nullptr;
  for (auto& c : all) {
    if (!c.button || c.order < minSortingOrder || !c.button->interactable) continue;
    if (top && !c.Above(*top)) continue;  // under an open modal panel
    if (!Contains(*c.button, pixel)) continue;
    if (!best || c.Above(*best)) best = &c;
  }
  return best ? best->button : nullptr;
}

Vec2 UiLabelBox(const GameObject& o) {
  auto sizeOf = [](const GameObject& g, Vec2& out) {
    if (auto* img = g.GetComponent<Image>()) return out = img->size, true;
    if (auto* b = g.GetComponent<Button>()) return out = b->size, true;
    return false;
  };
  Vec2 box;
  if (sizeOf(o, box)) return {std::fabs(box.x), std::fabs(box.y)};
  const GameObject* parent = o.parent();
  Vec3 at = o.localPosition();
  // Less than one reference pixel off on both axes counts as sitting at the parent's middle.
  if (parent && std::fabs(at.x) < 1 && std::fabs(at.y) < 1 && sizeOf(*parent, box)) return {std::fabs(box.x), std::fabs(box.y)};
  const Canvas* canvas = CanvasOf(o);
  if (!canvas) return {0, 0};
  float x = CanvasPoint(o, *canvas).x;
  float w = canvas->referenceResolution.x > 0 ? canvas->referenceResolution.x : 720.0f;
  // Twice the distance to the nearer canvas edge: at x 100 of 720 the label gets 200, at 360 the
  // full 720. A centre outside the canvas gives 0.
  return {2.0f * std::max(0.0f, std::min(x, w - x)), 0};
}

ModalPanel* UiTopModalPanel(Engine& engine) {
  const Candidate* top = nullptr;
  std::vector<Candidate> all = CollectAll(engine, &top);
  return top ? top->panel : nullptr;
}

bool ModalPanel::Contains(Vec2 pixel) const {
  const Canvas* canvas = CanvasOf(gameObject());
  if (!canvas) return false;
  Vec2 centre;
  if (!UiScreenPoint(gameObject(), centre)) return false;
  Vec2 sz = size;
  // One non-positive side is enough to take both from the Image. Without an Image the area shrinks
  // to the centre point.
  if (sz.x <= 0 || sz.y <= 0) {
    const Image* img = gameObject().GetComponent<Image>();
    sz = img ? img->size : Vec2{0, 0};
  }
  CanvasFit m = MapOf(*canvas);
  Vec3 s = gameObject().lossyScale();
  Vec3 cs = canvas->gameObject().lossyScale();
  float sx = cs.x != 0 ? s.x / cs.x : s.x, sy = cs.y != 0 ? s.y / cs.y : s.y;
  float hw = std::fabs(sz.x * sx) * m.scale * 0.5f;
  float hh = std::fabs(sz.y * sy) * m.scale * 0.5f;
  return std::fabs(pixel.x - centre.x) <= hw && std::fabs(pixel.y - centre.y) <= hh;
}

bool ModalPanel::Close() {
  GameObject* t = closeTarget.get();
  std::string err;
  if (!t) {
    err = "no target object";
  } else if (Component* c = t->GetComponentByType(closeComponent)) {
    if (CallOperation(*c, closeOperation, Json(), &err)) return true;
  } else {
    err = "\"" + t->name() + "\" has no " + closeComponent;
  }
  engine().log().Write("ModalPanel \"" + gameObject().PathName() + "\": " + closeOperation + ": " + err);
  return false;
}

void UiInputSystem::Process(Engine& engine) {
  Input& in = engine.input();
  // Most frames carry no pointer at all: skip the scene-wide canvas search.
  if (!in.pointerPressed && !in.pointerReleased && !in.pointerHeld && !captured_) return;
  // The lowest value lets every button pass the order test when no modal canvas is found.
  // Otherwise buttons on canvases at or above the topmost modal order stay reachable.
  int modalOrder = INT32_MIN;
  bool modal = TopModal(engine, modalOrder);
  if (in.pointerPressed) {
    pressed_ = UiButtonAt(engine, in.pointerPosition, modalOrder);
    // A modal canvas outranks the panels, so while one is up a tap cannot close a panel.
    ModalPanel* panel = modal ? nullptr : UiTopModalPanel(engine);
    outside_.reset();
    if (panel && !pressed_ && panel->closable() && !panel->Contains(in.pointerPosition)) outside_ = panel;
    captured_ = pressed_ || panel;
  }
  // Read before the release resets captured_, so the release that ends a captured press is hidden
  // too.
  const bool captured = captured_ || modal;
  if (in.pointerReleased) {
    Button* over = UiButtonAt(engine, in.pointerPosition, modalOrder);
    Button* down = pressed_.get();
    ModalPanel* out = outside_.get();
    // Press state is cleared before Click or Close runs, so the press is over whatever the called
    // operation does.
    pressed_.reset();
    outside_.reset();
    captured_ = false;
    // Sliding from one button to another clicks neither. The null test keeps a release over no
    // button from matching an empty press.
    if (down && down == over) down->Click();
    // A tap beside a closable panel closes it, if it is still the one on top.
    else if (out && !out->Contains(in.pointerPosition) && UiTopModalPanel(engine) == out) out->Close();
  }
  if (captured) {
    // Nothing beneath a panel or a control the finger is on sees the pointer
    // (nothing below a full-screen ad, at all).
    in.pointerPressed = in.pointerReleased = in.pointerHeld = false;
  }
}

}  // namespace pf
