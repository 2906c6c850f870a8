// What the level mechanisms need of the rest of the game. Every singleton may
// be missing (a level run on its own has no round state or sound manager),
// so each access is guarded. (The round-over test is GameManager::RoundOver,
// the content report pf::ReportContent.)
#pragma once
#include <string>
#include "audio/sound_manager.h"
#include "platform/content/content_report.h"
#include "platform/physics/physics.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "rounds/game_manager.h"

namespace pinfall {

// The press test: the collider on `layer` under the pointer this frame.
// Without a main camera nothing is under it.
inline pf::RaycastHit PressTest(pf::Engine& e, const char* layer) {
  pf::Camera* cam = e.mainCamera();
  if (!cam) return {};
  pf::Vec2 world = cam->ScreenToWorldPoint(e.input().pointerPosition);
  return e.physics().Raycast(world, {0, 0}, 1, pf::LayerMask::Of({layer}));
}

// The name of the object a ray-cast result found, for snapshots.
inline pf::Json HitName(const pf::RaycastHit& h) {
  pf::GameObject* o = h.gameObject();
  return o && h ? pf::Json(o->name()) : pf::Json(nullptr);
}

// Interpolates from a to b; the fraction 1 lands exactly on b.
inline pf::Vec3 LerpTo(pf::Vec3 a, pf::Vec3 b, float t) {
  if (t >= 1.0f) return b;
  return pf::Vec3::Lerp(a, b, t);
}

}  // namespace pinfall
