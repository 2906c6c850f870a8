// The game teaches itself: a hand shows the first swipe on the first level
// (on the pin that wins), and the first tap on the first level with a pad
// and the first level with a rope. It goes away at the first touch, and once
// the player has made that move it never comes back (kept in the
// preferences "TutorialSwipe", "TutorialPad" and "TutorialRope").
#pragma once
#include <string>
#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/ui.h"

namespace pinfall {

class TutorialHand : public pf::Component {
 public:
  pf::Ref<pf::Image> hand;  // an image directly under the canvas
  int32_t swipeLevel = 1;   // the level that teaches the swipe
  std::string swipePin;     // the pin of that level that wins
  float handSize = 150;     // reference pixels

  enum class Lesson { None, Swipe, Pad, Rope };
  Lesson lesson() const { return lesson_; }
  bool showing() const { return showing_; }

  void Start() override;
  void Update() override;

 private:
  static const char* PrefKey(Lesson l);
  bool MoveDone() const;
  bool TargetPoint(pf::Vec2& world, pf::Vec2& pull) const;
  void Place(float t);
  void Hide();

  Lesson lesson_ = Lesson::None;
  bool showing_ = false;
  pf::ObjRef target_;
  size_t ropesAtStart_ = 0;
  double shownAt_ = 0;
};

}  // namespace pinfall
