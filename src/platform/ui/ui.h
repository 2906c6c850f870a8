// User-interface components: sprites, images with colour and fill amount,
// text labels, buttons bound by name to an operation of a behaviour, and
// panels with animation triggers. The desktop renderer draws them; headless
// runs read them as data.
#pragma once
#include <climits>
#include <cstdint>
#include <string>
#include "platform/core/math.h"
#include "platform/core/trace.h"
#include "platform/scene/handle.h"
#include "platform/scene/component.h"

namespace pf {

using Sprite = std::string;  // sprite name; empty means none

// A sprite drawn in the world (under a canvas its size is in reference
// pixels, like every UI object's).
class SpriteRenderer : public Component {
 public:
  Sprite sprite;
  Color color{1, 1, 1, 1};
  Vec2 size{1, 1};
  int sortingOrder = 0;
  std::string sortingLayer = "Default";
};

// An image on the UI canvas.
class Image : public Component {
 public:
  Sprite sprite;
  Color color{1, 1, 1, 1};
  float fillAmount = 1;  // 0..1, for bars
  Vec2 size{100, 100};   // reference pixels
};

class Text : public Component {
 public:
  std::string text;
  Color color{1, 1, 1, 1};
  int fontSize = 36;
};

// The UI canvas. Positions of UI objects under it are in reference pixels
// (720 by 1280, origin at the canvas's bottom left); the renderer scales the
// canvas to the screen.
class Canvas : public Component {
 public:
  Vec2 referenceResolution{720, 1280};
  int sortingOrder = 0;
  // A modal canvas (a full-screen ad) takes every pointer event while it is
  // active: buttons of canvases below it and the world see none.
  bool modal = false;
};

// A control bound by name to an operation of a behaviour: on a click it calls
// `operation` of the component of type `component` on `target`, with
// `argument` (null, a number or a string).
class Button : public Component {
 public:
  ObjRef target;
  std::string component;
  std::string operation;
  Json argument;
  bool interactable = true;
  Vec2 size{200, 100};  // reference pixels, centred on the object

  // Checks the binding and logs what is broken (file, object and field).
  void Awake() override;
  // Calls the bound operation; false (with a log line) if the binding is broken.
  bool Click();
};

// A panel that holds the pointer while it is active: every press on the
// screen goes to it and to the buttons drawn over it (its own controls);
// nothing drawn beneath it, buttons or the world, sees the press. A tap
// (press and release) outside its area calls its close binding when it has
// one (a closable panel); on a panel without one it does nothing.
class ModalPanel : public Component {
 public:
  Vec2 size{0, 0};  // reference pixels, centred; 0 by 0: the size of the object's Image
  ObjRef closeTarget;
  std::string closeComponent;
  std::string closeOperation;
  float dim = 0.45f;  // how dark the screen behind the panel is drawn, 0..1

  bool closable() const { return !closeOperation.empty(); }
  // The panel's area holds this screen pixel.
  bool Contains(Vec2 pixel) const;
  // Calls the close binding; false (with a log line) when it is broken.
  bool Close();
};

class Engine;

// How a canvas sits on a screen: a point in reference pixels maps to the
// screen pixel `offset + point * scale`. The whole reference area is always
// in view, as large as fits and centred: scaled to the screen's height, or to
// its width on a screen narrower than the reference (a tall phone), so no
// panel is ever cut at the sides. The screen beyond the reference area shows
// the canvas past its edges (a backdrop covers it; UiAnchor moves corner
// controls out to it).
struct CanvasFit {
  float scale = 1;
  Vec2 offset{};
  Vec2 size{};  // the whole screen, in reference pixels
};
CanvasFit UiCanvasFit(const Canvas& canvas, int screenWidth, int screenHeight);

// Where the centre of a UI object (an object under a canvas) is on the
// screen, in pixels from the bottom left (see UiCanvasFit). False when the
// object is under no canvas.
bool UiScreenPoint(const GameObject& o, Vec2& pixel);

// The box a label must fit, in reference pixels: the Image (else Button) on
// its own object, else that of the button or image it labels (its parent,
// when it sits at the parent's middle), else the width the canvas leaves it
// on both sides of its centre (no height limit).
Vec2 UiLabelBox(const GameObject& label);

// The topmost active, interactable button whose rectangle holds `pixel`
// (higher canvas sortingOrder first, then later in the canvas's tree), or
// null. Buttons of canvases below `minSortingOrder` and buttons drawn under
// the topmost open modal panel are not considered.
Button* UiButtonAt(Engine& engine, Vec2 pixel, int minSortingOrder = INT32_MIN);
// The topmost active modal panel, or null.
ModalPanel* UiTopModalPanel(Engine& engine);

// Buttons and the pointer: a press on a button and a release over the same
// button click it. A press the UI takes (on a button, or anywhere while a
// modal panel is open) is hidden from the world, and so is its release. The
// engine runs this every frame right after input is polled, before any
// behaviour.
class UiInputSystem {
 public:
  void Process(Engine& engine);

 private:
  Ref<Button> pressed_;
  Ref<ModalPanel> outside_;  // pressed outside this panel
  bool captured_ = false;    // the press in progress belongs to the UI
};

}  // namespace pf
