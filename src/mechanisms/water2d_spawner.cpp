/*
 * Scatters drops at random within 0.25 units of the spawner on each axis when Start runs, and
 * keeps a reference to each by index. A negative count makes none.
 */
#include "mechanisms/water2d_spawner.h"
#include "mechanisms/mechanism_links.h"
#include "platform/liquid/liquid_drop.h"

namespace pinfall {

void Water2DSpawner::Start() {
  const int32_t n = sizeOfLiquid > 0 ? sizeOfLiquid : 0;
  // Sized before the template check, so the list has its n empty slots even when no drop can be
  // made.
  WaterDropsObjects.assign(size_t(n), pf::ObjRef());
  if (n > 0 && !DropObject) {
    pf::ReportContent(gameObject(), "Water2DSpawner.DropObject is not set; no drops are made");
    return;
  }
  pf::Engine& e = engine();
  const pf::Vec3 at = gameObject().position();
  for (int32_t i = 0; i < n; ++i) {
    float dx = e.random().Range(-0.25f, 0.25f);
    float dy = e.random().Range(-0.25f, 0.25f);
    // Drops live at the top level of the scene, on the plane z = 0.
    pf::GameObject* drop = e.Instantiate(DropObject, {at.x + dx, at.y + dy, 0.0f}, 0.0f, nullptr);
    WaterDropsObjects[size_t(i)] = drop;
    if (!drop) continue;
    drop->SetLocalScale({size, size, 1.0f});
    // A LiquidDrop takes the velocity if there is one; otherwise the rigid body does.
    if (auto* d = drop->GetComponent<pf::LiquidDrop>()) d->SetVelocity(initSpeed);
    else if (auto* rb = drop->GetComponent<pf::Rigidbody2D>()) rb->SetVelocity(initSpeed);
  }
}

}  // namespace pinfall
