// Drawing particle effects and the win celebration.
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
// Particles: a small deterministic spray per look, placed by the effect's
// time so it plays the same way every run.

void FrameBuilder::DrawParticles(ParticleSystem& p) {
  GameObject& o = p.gameObject();
  Vec2 origin = o.position().xy();
  Affine2 m = worldToPixel_ * Affine2::Translate(origin);
  // The test box reaches two world units each way from the object's position. The look's offset
  // and size are applied later and play no part in it.
  if (!Visible(m, {-2, -2}, {2, 2})) {
    ++stats_.culled;
    return;
  }
  ++stats_.items;
  // The style places and sizes each look (a flame on a sword is smaller
  // than a burning character, whose fire starts at its feet).
  const ParticleLookRule& rule = sprites_.particleLooks.Find(p.look);
  float t = p.time();
  // Seeding from the object's id gives two effects of one look different sprays, while the same
  // object gets the same seed again next frame, so its particles don't jump.
  uint32_t seed = Hash(o.id().index * 2654435761u);
  float size = rule.size;
  // Points are scaled first and moved second, so the offset stays in world units and isn't
  // multiplied by the size.
  DrawEffect(rule.look, m * Affine2::Translate(rule.offset) * Affine2::Scale({size, size}), t, p.loop, seed);
}

// A deterministic spray per look, placed by the effect's time so it plays the
// same way every run. `m` maps effect units (world units at the effect's
// origin) to pixels.
void FrameBuilder::DrawEffect(ParticleLook kind, const Affine2& m, float t, bool loop, uint32_t seed) {
  float scale = m.MaxScale();
  auto disc = [&](Vec2 c, float r, Color col) {
    // Particles shrink and fade to nothing at the end of their life. This test drops them there,
    // and also catches a radius or alpha that has gone below zero.
    if (r <= 0.004f || col.a <= 0.01f) return;
    MeshBuilder::CirclePoints(c, r, scale, scratch_);
    Fill(scratch_, m, col);
  };
  // A flame tongue: a round bottom and a point on top.
  auto tongue = [&](Vec2 c, float r, float h, float lean, Color col) {
    if (r <= 0.004f || col.a <= 0.01f) return;
    scratch_.clear();
    // The tip comes first, then eleven points of the lower half circle from right to left. The
    // closing edge back to the tip makes the other flank.
    scratch_.push_back({c.x + lean, c.y + h});
    for (int k = 0; k <= 10; ++k) {
      float a = -kPi * float(k) / 10.0f;
      scratch_.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
    }
    Fill(scratch_, m, col);
  };
  switch (kind) {
    case ParticleLook::Fire: {
      // Two sines of unrelated speed, halved, keep flick within -1 to 1. The outer tongue's height
      // thus runs from 0.54 to 0.70, while the middle one shrinks as the outer grows.
      float flick = std::sin(t * 17.0f) * 0.5f + std::sin(t * 29.0f + 1.3f) * 0.5f;
      disc({0, 0.3f}, 0.42f, {1, 0.55f, 0.1f, 0.12f});
      tongue({0, 0.12f}, 0.3f, 0.62f + 0.08f * flick, 0.05f * flick, {0.93f, 0.22f, 0.08f, 0.92f});
      tongue({0.02f, 0.1f}, 0.21f, 0.44f - 0.06f * flick, -0.04f * flick, {1, 0.55f, 0.1f, 0.95f});
      tongue({0, 0.08f}, 0.12f, 0.26f + 0.04f * flick, 0.02f * flick, {1, 0.9f, 0.35f, 1});
      for (int i = 0; i < 12; ++i) {
        uint32_t s = seed + uint32_t(i) * 7919u;
        const float life = 0.7f;
        // A random head start spreads the particles over the cycle, and fmod restarts each one
        // without stored state. With a share of 0.5 and t = 0.5, age is 0.85 mod 0.7 = 0.15 and k
        // is about 0.21.
        float age = std::fmod(t + Rand01(s) * life, life), k = age / life;
        float x = (Rand01(s + 2) - 0.5f) * 0.5f * (1 - k) + 0.06f * std::sin(t * 9 + float(i));
        // The last stage starts at alpha 0.7 when k is 0.7 and reaches zero at k = 1, so a flame
        // has faded out before it restarts at the bottom.
        Color c = k < 0.35f ? Color{1, 0.88f, 0.3f, 0.95f} : k < 0.7f ? Color{1, 0.5f, 0.08f, 0.85f}
                                                             : Color{0.85f, 0.18f, 0.06f, 0.7f * (1 - k) / 0.3f};
        float r = 0.1f * (1 - k) + 0.02f;
        tongue({x, 0.15f + k * 0.85f}, r, r * 2.2f, 0, c);
      }
      break;
    }
    case ParticleLook::Sparkle: {
      for (int i = 0; i < 6; ++i) {
        uint32_t s = seed + uint32_t(i) * 7919u;
        const float life = 1.1f;
        float age = std::fmod(t + Rand01(s) * life, life), k = age / life;
        float ang = Rand01(s + 1) * 2 * kPi, dist = 0.12f + 0.3f * Rand01(s + 3);
        Vec2 c{std::cos(ang) * dist, std::sin(ang) * dist};
        // The half sine wave swells from nothing to 0.16 at mid-life and back, so the jump to a
        // new cycle isn't seen.
        float r = 0.16f * std::sin(k * kPi);
        if (r < 0.01f) continue;
        float w = r * 0.22f;
        // Long tips alternate with waist points at 0.22 of the radius. The outline is concave,
        // which is why the fill below passes false for convex.
        scratch_ = {{c.x, c.y + r}, {c.x + w, c.y + w}, {c.x + r, c.y}, {c.x + w, c.y - w},
                    {c.x, c.y - r}, {c.x - w, c.y - w}, {c.x - r, c.y}, {c.x - w, c.y + w}};
        Fill(scratch_, m, {1, 0.9f, 0.4f, 1}, false);
        disc(c, w * 1.2f, {1, 1, 1, 1});
      }
      break;
    }
    case ParticleLook::Smoke: {
      for (int i = 0; i < 10; ++i) {
        uint32_t s = seed + uint32_t(i) * 7919u;
        const float life = 1.6f;
        // A single puff of smoke builds up: its parts join at random moments within the first 0.6
        // seconds instead of all at once.
        if (!loop && t < Rand01(s) * 0.6f) continue;
        float age = std::fmod(t + Rand01(s) * life, life), k = age / life;
        // From 2.52 seconds on k has a rising floor: at least 0.5 at 2.75 seconds and 1 at 3
        // seconds. Alpha is then zero or less, and disc draws nothing more.
        if (!loop && t > 3.0f - life * 0.3f) k = std::max(k, (t - 2.5f) * 2);  // thins out at the end
        float ang = Rand01(s + 1) * 2 * kPi;
        Vec2 c{std::cos(ang) * 0.25f * k + 0.1f * std::sin(t + float(i)), 0.7f * k};
        float r = 0.14f + 0.28f * k;
        float a = 0.55f * (1 - k);
        disc(c, r, {0.7f, 0.7f, 0.74f, a});
        disc({c.x - r * 0.25f, c.y + r * 0.25f}, r * 0.55f, {0.92f, 0.92f, 0.95f, a * 0.8f});
      }
      break;
    }
    case ParticleLook::Melt: {
      // k0 stops at 1 after the first second, so the opening flash plays once even in a looping
      // effect. Both discs then have zero alpha and are skipped.
      float k0 = std::min(1.0f, t);
      disc({0, 0}, 0.3f * (1 - k0) + 0.04f, {1, 0.45f, 0.08f, 0.5f * (1 - k0)});
      disc({0, 0}, 0.18f * (1 - k0), {1, 0.85f, 0.3f, 0.9f * (1 - k0)});
      for (int i = 0; i < 10; ++i) {
        uint32_t s = seed + uint32_t(i) * 7919u;
        const float life = 0.7f;
        if (!loop && t < Rand01(s) * 0.3f) continue;
        float age = std::fmod(t + Rand01(s) * life, life), k = age / life;
        bool spark = i % 3 == 0;
        // Sparks climb at a steady rate, while the other particles gather speed as they fall: 0.15
        // units down at half their life, 0.6 at the end.
        Vec2 c{(Rand01(s + 2) - 0.5f) * 0.5f, spark ? 0.5f * k : -0.6f * k * k};
        Color col = spark ? Color{1, 0.9f, 0.4f, 1 - k} : Color{1, 0.5f, 0.1f, 0.95f * (1 - k)};
        float r = spark ? 0.03f : 0.07f * (1 - k * 0.5f);
        if (spark) disc(c, r, col);
        else tongue({c.x, c.y}, r, -r * 1.8f, 0, col);  // a drip hangs down
      }
      break;
    }
    case ParticleLook::Toxic: {
      Vec2 drift{0.12f * std::sin(t * 0.6f), 0.06f * std::sin(t * 0.9f + 1)};
      const float blobs[7][3] = {{-0.42f, -0.05f, 0.36f}, {-0.15f, 0.2f, 0.42f}, {0.22f, 0.18f, 0.4f}, {0.45f, -0.08f, 0.34f},
                                 {0.1f, -0.22f, 0.4f},    {-0.25f, -0.25f, 0.34f}, {0.0f, 0.0f, 0.45f}};
      // All dark discs go down before the first light one. In a single pass the dark rim of a
      // later blob would cut across the light face of an earlier one.
      for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 7; ++i) {
          float a = t * 0.4f + float(i);
          Vec2 c{blobs[i][0] + 0.05f * std::cos(a) + drift.x, blobs[i][1] + 0.05f * std::sin(a) + drift.y};
          float r = blobs[i][2] * (1 + 0.06f * std::sin(t * 1.7f + float(i) * 2));
          if (pass == 0) disc({c.x, c.y - 0.05f}, r, {0.32f, 0.55f, 0.15f, 0.55f});
          else disc({c.x - 0.03f, c.y + 0.03f}, r * 0.86f, {0.6f, 0.85f, 0.28f, 0.6f});
        }
      for (int i = 0; i < 6; ++i) {
        uint32_t s = seed + uint32_t(i) * 7919u;
        const float life = 1.8f;
        float age = std::fmod(t + Rand01(s) * life, life), k = age / life;
        Vec2 c{(Rand01(s + 2) - 0.5f) * 0.9f + drift.x, -0.2f + 0.8f * k + drift.y};
        MeshBuilder::CirclePoints(c, 0.05f, scale, scratch_);
        Outline(scratch_, m, {0.85f, 1, 0.55f, 0.8f * (1 - k)}, 0.015f);
      }
      break;
    }
    case ParticleLook::Confetti: {
      static const Color colours[] = {{1, 0.3f, 0.42f, 1}, {1, 0.82f, 0.25f, 1}, {0.3f, 0.66f, 1, 1},
                                      {0.36f, 0.82f, 0.42f, 1}, {0.66f, 0.48f, 1, 1}};
      for (int i = 0; i < 36; ++i) {
        uint32_t s = seed + uint32_t(i) * 7919u;
        const float life = 2.2f;
        // A looping effect staggers its pieces. A single shot throws them together at t = 0, and
        // the next line ends them after 2.2 seconds.
        float age = loop ? std::fmod(t + Rand01(s) * life, life) : t;
        if (age > life) continue;
        // The throw angle lies between 27 and 153 degrees, so pieces leave upwards.
        float ang = kPi * (0.15f + 0.7f * Rand01(s + 1));
        float v = 3.0f + 2.5f * Rand01(s + 2);
        // A thrown path with a downward pull of 8 units per second squared. A piece going straight
        // up at 5 units per second peaks after 0.625 seconds at about 1.56 units.
        Vec2 c{std::cos(ang) * v * age, std::sin(ang) * v * age - 4.0f * age * age};
        float spin = t * (4 + 6 * Rand01(s + 3)) + float(i);
        Color col = colours[i % 5];
        col.a = std::min(1.0f, (life - age) * 2);
        // Rotate takes degrees and spin is in radians, hence the factor 57.3.
        Affine2 pm = m * Affine2::Translate(c) * Affine2::Rotate(spin * 57.3f);
        // The height swings between 0.02 and 0.09 with the spin, which looks like a flat piece of
        // paper tumbling.
        RectPoints({0, 0}, {0.12f, 0.07f * std::fabs(std::cos(spin * 0.7f)) + 0.02f}, scratch_);
        Fill(scratch_, pm, col);
      }
      break;
    }
    case ParticleLook::Burst: {
      for (int i = 0; i < 14; ++i) {
        uint32_t s = seed + uint32_t(i) * 7919u;
        const float life = 0.7f;
        float age = std::fmod(t + Rand01(s) * life, life), k = age / life;
        if (!loop && t < Rand01(s) * life * 0.5f) continue;
        float ang = Rand01(s + 1) * 2 * kPi;
        disc({std::cos(ang) * 0.6f * k, std::sin(ang) * 0.6f * k}, 0.07f * (1 - k), {1, 1, 1, 0.85f * (1 - k)});
      }
      break;
    }
  }
}

// Confetti over the level for a few seconds when the round ends with the
// outcome the style celebrates.
void FrameBuilder::DrawCelebration(Engine& e) {
  // An empty outcome in the style turns the celebration off.
  if (sprites_.confettiOutcome.empty() || e.outcome() != sprites_.confettiOutcome) return;
  float t = float(e.time() - e.outcomeTime());
  if (t < 0 || t > 3.5f) return;
  float unit = float(height_) / 16.0f;  // a world unit of the usual level camera
  static const Color colours[] = {{1, 0.3f, 0.42f, 1}, {1, 0.82f, 0.25f, 1}, {0.3f, 0.66f, 1, 1},
                                  {0.36f, 0.82f, 0.42f, 1}, {0.66f, 0.48f, 1, 1}};
  for (int i = 0; i < 70; ++i) {
    // The seed depends on the piece's number alone, so the shower falls the same way in any level.
    uint32_t s = Hash(uint32_t(i) * 7919u + 17u);
    float start = Rand01(s) * 1.2f;
    float age = t - start;
    if (age < 0) continue;
    float x = Rand01(s + 1) * float(width_) + std::sin(age * 3 + float(i)) * unit * 0.3f;
    // This works directly in pixels with y pointing up: pieces start half a unit above the top
    // edge and sink by 2.5 to 4 units per second.
    float y = float(height_) + unit * 0.5f - age * unit * (2.5f + 1.5f * Rand01(s + 2));
    if (y < -unit) continue;
    float spin = age * (4 + 5 * Rand01(s + 3)) + float(i);
    Color col = colours[i % 5];
    // The whole shower fades together over the last two thirds of a second. The fastest piece has
    // fallen 14 of the 16 units by then, so it is the fade that clears the screen.
    col.a = std::clamp((3.5f - t) * 1.5f, 0.0f, 1.0f);
    Affine2 pm = Affine2::Translate({x, y}) * Affine2::Rotate(spin * 57.3f);
    RectPoints({0, 0}, {unit * 0.22f, unit * (0.12f * std::fabs(std::cos(spin * 0.7f)) + 0.03f)}, scratch_);
    Fill(scratch_, pm, col);
  }
}

}  // namespace pf
