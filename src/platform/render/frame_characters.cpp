// Drawing characters.
#include "platform/render/frame_builder.h"
#include <algorithm>
#include <cmath>
#include "platform/render/frame_builder_internal.h"
#include "platform/anim/skeleton_animation.h"
#include "platform/core/log.h"
#include "platform/effects/particle_system.h"
#include "platform/liquid/liquid_drop.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics.h"
#include "platform/render/shape_renderer.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "platform/ui/animator.h"
#include "platform/ui/ui.h"

namespace pf {

using namespace frame_detail;

// ---------------------------------------------------------------------------
// Characters: the skeleton's rig posed by the clip that plays, its slots'
// shapes drawn on their bones. Skeleton data without bones (small fixtures)
// gets a stand-in figure posed by the clip's name (walk, attack, die, win).

void FrameBuilder::DrawCharacter(GameObject& o, SkeletonAnimation& s) {
  // The body's size: the nearest non-trigger collider on the object or above.
  const GameObject* owner = nullptr;
  // The owner is kept with the collider because size and offset are in that object's local units,
  // and it may be an ancestor of the skeleton's object.
  const Collider2D* col = nullptr;
  for (const GameObject* g = &o; g && !col; g = g->parent())
    for (auto& up : g->components())
      if (auto* c = dynamic_cast<Collider2D*>(up.get()); c && !c->isTrigger) {
        col = c, owner = g;
        break;
      }
  // Used when no solid collider is found; the feet are then at the object's own position.
  float height = 1.0f, width = 0.6f;
  Vec2 feet = o.position().xy();
  // Whose figure: the nearest tag with one in the style data.
  std::string tag;
  // This walk is separate from the one for the collider, so tag and size may come from different
  // ancestors.
  for (const GameObject* g = &o; g; g = g->parent())
    if (sprites_.StyleOfTag(g->tag()).figure != Figure::None) {
      tag = g->tag();
      break;
    }
  if (col) {
    // Stays in force for collider kinds other than the three below. A circle counts as a square of
    // its diameter.
    Vec2 size{0.6f, 1.0f};
    if (auto* b = dynamic_cast<const BoxCollider2D*>(col)) size = b->size;
    else if (auto* c = dynamic_cast<const CapsuleCollider2D*>(col)) size = c->size;
    else if (auto* ci = dynamic_cast<const CircleCollider2D*>(col)) size = {ci->radius * 2, ci->radius * 2};
    Vec3 sc = owner->lossyScale();
    // Mirrored objects have negative scale, hence the absolute values: a 0.8 x 2 box at scale
    // (-0.5, 0.5) gives width 0.4 and height 1.
    height = size.y * std::fabs(sc.y);
    width = size.x * std::fabs(sc.x);
    Vec2 centre = owner->TransformPoint(col->offset);
    // The feet are half a height below the collider's centre: a centre at y = 3 with height 2 puts
    // them at y = 2.
    feet = {centre.x, centre.y - height * 0.5f};
  }
  // Without a tagged ancestor, the skeleton's path decides the figure, then the default. With no
  // skeleton data either, the tag stays empty.
  if (tag.empty() && s.skeletonData) {
    tag = sprites_.FigureTagOfPath(Lower(s.skeletonData->path));
    if (tag.empty()) tag = sprites_.defaultFigureTag();
  }
  float facing = o.lossyScale().x < 0 ? -1.0f : 1.0f;  // +1 faces left
  // A mirrored object that is also flipped faces left again, since the two signs cancel.
  if (s.flipX) facing = -facing;
  // The lower limit keeps the figure's scale, and the division by it further down, away from zero.
  float hsz = std::max(height, 0.2f);
  Affine2 base = worldToPixel_ * Affine2::Translate(feet);
  // The box is wider and taller than the body to leave room for raised arms, weapons and a fallen
  // figure.
  if (!Visible(base, {-hsz, -0.2f * hsz}, {hsz, 1.3f * hsz})) {
    ++stats_.culled;
    return;
  }
  ++stats_.items;

  if (s.skeletonData && !s.skeletonData->bones.empty()) {
    // The rig, authored facing +x with its feet at the origin and 1 unit
    // tall; +1 x scale faces left.
    const SkeletonData& data = *s.skeletonData;
    const SkeletonAnimationDef* def = s.currentAnimation(0).empty() ? nullptr : s.FindAnimation(s.currentAnimation(0));
    // A clip without length is treated as no clip, which also drops its tint and its slot
    // attachments.
    if (def && def->duration <= 0) def = nullptr;
    bool hold = def && def->hold;
    // A held clip stops on its last moment and is not looped: with a duration of 0.5, a track time
    // of 2 is posed at 0.5.
    float at = hold ? std::min(s.trackTime(0), def->duration) : s.animationTime(0);
    PoseSkeleton(data, def, at, def && s.currentLoop(0) && !hold, bones_);
    // The rig looks towards +x, so facing left (+1) needs the negative x scale.
    Affine2 f = base * Affine2::Scale({-facing * hsz, hsz});
    Color tint = def ? def->tint : Color{1, 1, 1, 1};
    // Slots are drawn in list order, later ones over earlier ones. Each takes its bone's transform
    // from bones_, which PoseSkeleton has just filled for this character.
    for (size_t i = 0; i < data.slots.size(); ++i) {
      const std::vector<Shape>* shapes = SlotAttachment(data, i, s.skin(), def);
      if (!shapes) continue;
      const BoneTransform& b = bones_[size_t(data.slots[i].bone)];
      Affine2 m = f * Affine2{b.a, b.b, b.c, b.d, b.tx, b.ty};
      for (auto& sh : *shapes) DrawShape(sh, m, tint);
    }
    return;
  }

  std::string anim = Lower(s.currentAnimation(0));
  float t = s.trackTime(0);
  float at = s.animationTime(0);
  const FigurePoses& poses = sprites_.figurePoses;
  bool walk = ClipMatches(anim, poses.walk);
  bool die = ClipMatches(anim, poses.die);
  bool win = ClipMatches(anim, poses.win);
  bool attack = ClipMatches(anim, poses.attack);
  std::string skin = Lower(s.skin());
  // With no tag the colours come from the default figure, but the figure stays None, so a plain
  // body without helmet, ears or crown is drawn.
  const std::string& colorTag = tag.empty() ? sprites_.defaultFigureTag() : tag;
  const TagStyle& style = sprites_.StyleOfTag(tag);
  const Figure figure = tag.empty() ? Figure::None : style.figure;
  const bool helmeted = figure == Figure::Helmeted, eared = figure == Figure::Eared, crowned = figure == Figure::Crowned;
  // What the figure carries comes with its clip or its skin.
  auto isSkin = [&](const std::vector<std::string>& names) {
    return std::find(names.begin(), names.end(), skin) != names.end();
  };
  bool sword = !tag.empty() && (ClipMatches(anim, style.swordClips) || isSkin(style.swordSkins));
  bool bow = !tag.empty() && isSkin(style.bowSkins);

  Color body, line;
  sprites_.TagColor(colorTag, body, line);
  Color skinColor = eared ? Lighten(body, 0.2f) : Color{0.96f, 0.8f, 0.64f, 1};
  if (die) {
    body = Shade(body, 0.75f);
    skinColor = Shade(skinColor, 0.8f);
  }

  // Pose: figure units are the body's height, origin at the feet.
  float bounce = win ? 0.08f * std::fabs(std::sin(t * 7.0f)) : 0.0f;
  // The fall takes 0.35 seconds: after 0.175 it is 0.5, a turn of 45 degrees, and from 0.35 on the
  // figure stays down.
  float fall = die ? std::min(1.0f, at / 0.35f) : 0.0f;
  // Read from right to left: scale the figure, lift it by the bounce, turn it about the feet, then
  // move it into place. The width follows the collider, with 0.56 of the height as normal: width
  // 0.6 at height 1 gives 1.07, limited to 0.7 to 1.5. Facing mirrors both the figure and the
  // direction of its fall.
  Affine2 f = base * Affine2::Rotate(-90.0f * fall * facing) * Affine2::Translate({0, bounce * hsz}) *
              Affine2::Scale({hsz * facing * (width > 0 ? std::clamp(width / hsz / 0.56f, 0.7f, 1.5f) : 1.0f), hsz});
  float scale = f.MaxScale();
  // One full cycle of the legs takes 0.6 seconds. Breathing is switched off while walking.
  float phase = walk ? t * 2 * kPi / 0.6f : 0;
  float breathe = walk ? 0 : 0.012f * std::sin(t * 3.0f);
  float ow = 0.035f;

  // These helpers all build their points in scratch_, overwriting what was there, so each shape
  // must be filled and outlined before the next is begun.
  auto roundRect = [&](Vec2 c, Vec2 sz, float r, Color fillc) {
    MeshBuilder::RoundedRectPoints(c, sz, r, scale, scratch_);
    Fill(scratch_, f, fillc);
    Outline(scratch_, f, line, ow);
  };
  auto circle = [&](Vec2 c, float r, Color fillc, bool outlined = true) {
    MeshBuilder::CirclePoints(c, r, scale, scratch_);
    Fill(scratch_, f, fillc);
    if (outlined) Outline(scratch_, f, line, ow);
  };
  auto stroke = [&](std::initializer_list<Vec2> pts, float w, Color c) {
    scratch_.assign(pts);
    Outline(scratch_, f, c, w, false);
  };

  // There is no depth here: parts cover what was drawn before them, so the order from body to arms
  // to head matters. The crowned figure gets one long robe and no legs.
  if (crowned) {
    scratch_ = {{-0.3f, 0.0f}, {0.3f, 0.0f}, {0.15f, 0.62f + breathe}, {-0.15f, 0.62f + breathe}};
    Fill(scratch_, f, body);
    Outline(scratch_, f, line, ow);
  } else {
    // The legs swing by the same amount in opposite directions and are drawn first, so the torso
    // hides their tops.
    float swing = 0.07f * std::sin(phase);
    roundRect({-0.1f + swing, 0.15f}, {0.15f, 0.3f}, 0.05f, Shade(body, 0.7f));
    roundRect({0.1f - swing, 0.15f}, {0.15f, 0.3f}, 0.05f, Shade(body, 0.7f));
    roundRect({0, 0.47f + breathe}, {0.44f, 0.38f}, 0.1f, body);
    scratch_.clear();
    RectPoints({0, 0.34f}, {0.42f, 0.05f}, scratch_);
    Fill(scratch_, f, Shade(line, 1.3f));
  }
  // Arms: the front arm carries what he holds.
  Vec2 shoulder{0.02f, 0.6f + breathe};
  Vec2 hand{-0.08f, 0.38f};
  if (walk) hand = {-0.08f - 0.1f * std::sin(phase), 0.4f};
  if (win) hand = {-0.14f, 0.96f};
  float swingA = 0;
  if (attack) {
    // A swing goes out and back in half a second. At t = 0.125, k is 0.25 and swingA 0.5, so the
    // arm is at 25 degrees, between 100 overhead and -50 at full reach. An attack replaces the
    // hand position set for walking or winning.
    float k = std::fmod(t, 0.5f) / 0.5f;
    swingA = (k < 0.5f ? k * 2 : 2 - k * 2);
    float a = (100.0f - 150.0f * swingA) * kDegToRad;  // from overhead to forward
    hand = {shoulder.x - std::cos(a) * 0.3f, shoulder.y + std::sin(a) * 0.3f};
  }
  if (win) stroke({{0.06f, 0.6f}, {0.16f, 0.95f}}, 0.08f, skinColor);  // the back arm cheers too
  if (sword || bow) {
    Vec2 dir = (hand - shoulder).Normalized();
    // While not attacking or cheering the weapon is held nearly upright instead of in line with
    // the arm.
    if (!attack && !win) dir = Vec2{-0.3f, 0.95f}.Normalized();
    // A figure with both weapons shows only the sword.
    if (sword) {
      Vec2 tip = hand + dir * 0.45f;
      stroke({hand, tip}, 0.055f, Color{0.86f, 0.89f, 0.93f, 1});
      Vec2 cross{-dir.y * 0.08f, dir.x * 0.08f};
      stroke({hand + dir * 0.04f - cross, hand + dir * 0.04f + cross}, 0.04f, Color{0.55f, 0.36f, 0.2f, 1});
    } else {
      scratch_.clear();
      for (int i = 0; i <= 10; ++i) {
        float a = -0.9f + 1.8f * float(i) / 10.0f;
        scratch_.push_back({hand.x - std::cos(a) * 0.18f, hand.y + std::sin(a) * 0.25f});
      }
      Outline(scratch_, f, Color{0.55f, 0.36f, 0.2f, 1}, 0.03f, false);
    }
  }
  // Drawn after the weapon so that the arm lies over the grip.
  stroke({shoulder, hand}, 0.08f, skinColor);

  // Head.
  Vec2 head{0, 0.8f + breathe};
  if (crowned) circle({0.03f, 0.78f}, 0.23f, Color{0.96f, 0.77f, 0.25f, 1});  // hair
  if (eared) {
    for (float sx : {-1.0f, 1.0f}) {
      // The ears come before the head, whose circle then covers their inner ends.
      scratch_ = {{sx * 0.12f, 0.84f}, {sx * 0.34f, 0.94f}, {sx * 0.16f, 0.74f}};
      Fill(scratch_, f, skinColor);
      Outline(scratch_, f, line, ow);
    }
  }
  circle(head, 0.19f, skinColor);
  if (helmeted) {  // a helmet
    scratch_.clear();
    // Thirteen points along a half circle, slightly larger than the head and raised by 0.02, so
    // the dome covers its top.
    for (int i = 0; i <= 12; ++i) {
      float a = kPi * float(i) / 12.0f;
      scratch_.push_back({head.x + std::cos(a) * 0.2f, head.y + 0.02f + std::sin(a) * 0.2f});
    }
    Fill(scratch_, f, body);
    Outline(scratch_, f, line, ow);
  } else if (crowned) {
    scratch_ = {{-0.12f, 0.97f}, {0.12f, 0.97f}, {0.15f, 1.1f}, {0.06f, 1.03f}, {0, 1.12f}, {-0.06f, 1.03f}, {-0.15f, 1.1f}};
    // The crown's spikes make the outline concave, so it must not be filled as a convex shape.
    Fill(scratch_, f, Color{1, 0.84f, 0.2f, 1}, false);
  }
  // The eye looks the way he faces (local -x).
  if (die && fall >= 1) {
    stroke({{-0.13f, 0.78f}, {-0.05f, 0.86f}}, 0.025f, Color{0.1f, 0.1f, 0.1f, 1});
    stroke({{-0.13f, 0.86f}, {-0.05f, 0.78f}}, 0.025f, Color{0.1f, 0.1f, 0.1f, 1});
  } else {
    circle({-0.09f, 0.82f + breathe}, 0.05f, Color{1, 1, 1, 1}, false);
    circle({-0.11f, 0.82f + breathe}, 0.025f, Color{0.08f, 0.08f, 0.1f, 1}, false);
  }
}

}  // namespace pf
