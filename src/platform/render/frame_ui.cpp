// Drawing the UI canvases.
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
// UI

void FrameBuilder::EmitUi(Engine& e) {
  // The canvases, bottom first; a canvas inside another one is drawn with it.
  std::vector<Canvas*> canvases;
  for (Canvas* c : e.FindObjectsOfType<Canvas>()) {
    bool nested = false;
    for (const GameObject* g = c->gameObject().parent(); g && !nested; g = g->parent())
      if (g->GetComponent<Canvas>()) nested = true;
    if (!nested && !c->gameObject().destroyed()) canvases.push_back(c);
  }
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  const Input& in = e.input();
  pressedButton_ = in.pointerHeld ? UiButtonAt(e, in.pointerPosition) : nullptr;
  for (Canvas* c : canvases) TraverseUi(c->gameObject(), *c, 1, false, {});
}

void FrameBuilder::TraverseUi(GameObject& o, const Canvas& canvas, float alpha, bool pressed, Vec2 pressCentre) {
  if (!o.activeSelf() || o.destroyed() || alpha <= 0.002f) return;
  Vec3 ls = o.lossyScale();
  Vec3 cs = canvas.gameObject().lossyScale();
  float sx = cs.x != 0 ? ls.x / cs.x : ls.x, sy = cs.y != 0 ? ls.y / cs.y : ls.y;
  if (std::fabs(sx) < 1e-4f || std::fabs(sy) < 1e-4f) return;  // closed to nothing

  const Engine& e = *engine_;
  float refH = canvas.referenceResolution.y > 0 ? canvas.referenceResolution.y : 1280.0f;
  float refW = canvas.referenceResolution.x > 0 ? canvas.referenceResolution.x : 720.0f;
  float k = UiCanvasFit(canvas, e.screenWidth(), e.screenHeight()).scale * pixelFactor_;  // target pixels per reference pixel
  Vec2 centre;
  if (!UiScreenPoint(o, centre)) return;
  centre = centre * pixelFactor_;
  float rot = o.rotation() - canvas.gameObject().rotation();
  Affine2 m = Affine2::Translate(centre) * Affine2::Rotate(rot) * Affine2::Scale({sx * k, sy * k});

  auto* button = o.GetComponent<Button>();
  if (button && button == pressedButton_ && button->interactable) {
    pressed = true;
    pressCentre = centre;
  }
  if (pressed) m = Affine2::Translate(pressCentre) * Affine2::Scale({0.94f, 0.94f}) * Affine2::Translate(-pressCentre) * m;

  // An animator's fade is the whole object's: its image (which the animator
  // fades itself), its text and everything on it, so a panel comes and goes
  // as one piece.
  float childAlpha = alpha;
  auto* image = o.GetComponent<Image>();
  if (auto* anim = o.GetComponent<Animator>()) childAlpha *= Clamp01(anim->groupAlpha());
  if (auto* modal = o.GetComponent<ModalPanel>(); modal && modal->dim > 0) {
    // An open panel darkens the screen behind it.
    const SpriteDef& black = sprites_.Get("ui/black", atlas_);
    Affine2 full = Affine2::Translate({width_ * 0.5f, height_ * 0.5f}) * Affine2::Scale({float(width_), float(height_)});
    DrawSprite(black, {1, 1}, Color{0, 0, 0, Clamp01(modal->dim) * childAlpha}, full, 1, o.id().index, false);
  }

  Color tintPress = pressed ? Color{0.82f, 0.82f, 0.82f, 1} : Color{1, 1, 1, 1};
  if (button && !button->interactable) tintPress = {0.62f, 0.62f, 0.62f, 1};

  auto cover = [&](Vec2 size, Affine2& mm) {
    // A full-canvas picture (a backdrop, a fade) covers the whole screen
    // whatever its aspect, grown evenly about its middle (cropped, never
    // stretched).
    if (std::fabs(size.x * sx) < refW * 0.99f || std::fabs(size.y * sy) < refH * 0.99f || rot != 0) return;
    float hw = std::fabs(size.x * sx * k) * 0.5f, hh = std::fabs(size.y * sy * k) * 0.5f;
    float x0 = std::min(centre.x - hw, 0.0f), x1 = std::max(centre.x + hw, float(width_));
    float y0 = std::min(centre.y - hh, 0.0f), y1 = std::max(centre.y + hh, float(height_));
    float grow = std::max((x1 - x0) / std::fabs(size.x), (y1 - y0) / std::fabs(size.y));
    mm = Affine2::Translate({(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}) * Affine2::Scale({grow, grow});
  };

  // A stand-in button names itself unless a label of its own is on it.
  bool labelled = o.GetComponent<Text>() != nullptr;
  for (GameObject* ch : o.children())
    if (ch->activeSelf() && ch->GetComponent<Text>()) labelled = true;
  bool drew = false;
  // How wide the label on this image is, so an icon beside it keeps clear.
  childLabelWidth_ = 0;
  if (labelled && font_.loaded()) {
    const Text* lt = o.GetComponent<Text>();
    for (GameObject* ch : o.children())
      if (!lt && ch->activeSelf()) lt = ch->GetComponent<Text>();
    if (lt) {
      size_t nl = lt->text.find('\n');
      float size = FitFontSize(font_, lt->text, float(lt->fontSize), UiLabelBox(lt->gameObject()));
      childLabelWidth_ = font_.LineWidth(lt->text, 0, nl == std::string::npos ? lt->text.size() : nl) /
                         Font::kBakedSize * size;
    }
  }
  if (image) {
    Color c = Mul(Alpha(image->color, alpha), tintPress);
    Affine2 mm = m;
    cover(image->size, mm);
    const SpriteDef& d = sprites_.Get(image->sprite, atlas_);
    DrawSprite(d, image->size, c, mm, std::clamp(image->fillAmount, 0.0f, 1.0f), o.id().index, !labelled);
    drew = true;
    ++stats_.uiElements;
  }
  if (auto* sr = o.GetComponent<SpriteRenderer>()) {
    Color c = Mul(Alpha(sr->color, alpha), tintPress);
    Affine2 mm = m;
    cover(sr->size, mm);
    const SpriteDef& d = sprites_.Get(sr->sprite, atlas_);
    DrawSprite(d, sr->size, c, mm, 1, o.id().index, !labelled);
    drew = true;
    ++stats_.uiElements;
  }
  if (button && !drew) {
    // A bare button still shows where to press.
    const SpriteDef& d = sprites_.Get("button", atlas_);
    DrawSprite(d, button->size, Mul(Alpha(Color{1, 1, 1, 1}, alpha), tintPress), m, 1, o.id().index);
    ++stats_.uiElements;
  }
  if (auto* text = o.GetComponent<Text>()) {
    DrawText(*text, UiLabelBox(o), m, childAlpha);
    ++stats_.uiElements;
  }
  for (GameObject* ch : o.children()) TraverseUi(*ch, canvas, childAlpha, pressed, pressCentre);
}

void FrameBuilder::DrawText(const Text& t, Vec2 box, const Affine2& m, float alpha) {
  if (t.fontSize <= 0) return;
  // Shrink to fit: a label never spills out of its box.
  float size = FitFontSize(font_, t.text, float(t.fontSize), box);
  DrawString(t.text, size, Alpha(t.color, alpha), m, true);
}

void FrameBuilder::DrawString(const std::string& text, float size, Color color, const Affine2& m, bool withShadow) {
  if (text.empty() || size <= 0 || color.a <= 0.002f) return;
  if (!font_.loaded()) return;  // said once when the font failed
  float k = size / Font::kBakedSize;
  float lineH = font_.lineHeight() * k;
  // Lines, centred on the object.
  size_t lines = 1 + size_t(std::count(text.begin(), text.end(), '\n'));
  float blockH = lineH * float(lines);
  float baseline = blockH * 0.5f - font_.ascent() * k;
  // Light text gets a thin ink outline and a soft drop below it, so it reads
  // on any background (a pale sky, a bright button): at least 4.5:1 at its
  // edge. Dark text keeps just the shadow.
  const bool light = color.r + color.g + color.b > 1.8f;
  Color shadow{0, 0, 0, 0.35f * color.a};
  Color ink{0.16f, 0.1f, 0.2f, 0.9f * color.a};
  const float o = std::max(1.0f, size * 0.045f);
  const Vec2 rings[] = {{o, 0}, {-o, 0}, {0, o}, {0, -o}, {o * 0.7f, o * 0.7f}, {-o * 0.7f, o * 0.7f},
                        {o * 0.7f, -o * 0.7f}, {-o * 0.7f, -o * 0.7f}};
  const int outlinePasses = withShadow && light ? 8 : 0;
  for (int pass = withShadow ? -outlinePasses : 1; pass < 2; ++pass) {
    Vec2 shift = pass < 0 ? rings[-pass - 1] : pass == 0 ? Vec2{size * 0.05f, -size * 0.06f} : Vec2{0, 0};
    uint32_t rgba = PackColor(pass < 0 ? ink : pass == 0 ? shadow : color);
    size_t begin = 0;
    float y = baseline;
    while (begin <= text.size()) {
      size_t end = text.find('\n', begin);
      if (end == std::string::npos) end = text.size();
      float x = -font_.LineWidth(text, begin, end) * k * 0.5f;
      size_t i = begin;
      while (i < end) {
        uint32_t cp = NextCodepoint(text, i, end);
        const Glyph* g = font_.Find(cp);
        if (!g) continue;
        if (g->x1 > g->x0 && g->y1 > g->y0) {
          float x0 = x + g->x0 * k + shift.x, x1 = x + g->x1 * k + shift.x;
          float y0 = y + g->y0 * k + shift.y, y1 = y + g->y1 * k + shift.y;
          Vec2 corners[4] = {m({x0, y0}), m({x1, y0}), m({x1, y1}), m({x0, y1})};
          Vec2 uv[4] = {{g->uv0.x, g->uv1.y}, {g->uv1.x, g->uv1.y}, {g->uv1.x, g->uv0.y}, {g->uv0.x, g->uv0.y}};
          mesh_->Quad(corners, uv, rgba);
        }
        x += g->advance * k;
      }
      y -= lineH;
      begin = end + 1;
    }
  }
}

}  // namespace pf
