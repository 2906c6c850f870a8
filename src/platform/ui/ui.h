// User-interface components: sprites, images with colour and fill amount,
// text labels, buttons bound by name to an operation of a behaviour, and
// panels with animation triggers. The desktop renderer draws them; headless
// runs read them as data.
#pragma once
#include <string>
#include "platform/core/math.h"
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

}  // namespace pf
