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

class Engine;

// Where the centre of a UI object (an object under a canvas) is on the
// screen, in pixels from the bottom left. The canvas is scaled by
// screenHeight / referenceResolution.y, its bottom left on the screen's bottom
// left, centred horizontally when the aspect differs. False when the object
// is under no canvas.
bool UiScreenPoint(const GameObject& o, Vec2& pixel);

// The topmost active, interactable button whose rectangle holds `pixel`
// (higher canvas sortingOrder first, then later in the canvas's tree), or
// null. Buttons of canvases below `minSortingOrder` are not considered.
Button* UiButtonAt(Engine& engine, Vec2 pixel, int minSortingOrder = INT32_MIN);

// Buttons and the pointer: a press on a button and a release over the same
// button click it. The engine runs this every frame right after input is
// polled, before any behaviour.
class UiInputSystem {
 public:
  void Process(Engine& engine);

 private:
  Ref<Button> pressed_;
};

}  // namespace pf
