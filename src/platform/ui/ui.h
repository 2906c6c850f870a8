// User-interface components: sprites, images with colour and fill amount,
// text labels, buttons bound by name to an operation of a behaviour, and
// panels with animation triggers. The desktop renderer draws them; headless
// runs read them as data.
#pragma once
#include <string>
#include "platform/core/math.h"
#include "platform/core/trace.h"
#include "platform/scene/handle.h"
#include "platform/scene/component.h"

namespace pf {

using Sprite = std::string;  // sprite name; empty means none

// A sprite drawn in the world.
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

  // Calls the bound operation; false (with a log line) if the binding is broken.
  bool Click();
};

}  // namespace pf
