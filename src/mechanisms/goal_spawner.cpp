/*
 * Places all the coins in one pass during Awake, each turned like the spawner.
 */
#include "mechanisms/goal_spawner.h"
#include "mechanisms/mechanism_links.h"

namespace pinfall {

void GoalSpawner::Awake() { SpawnCoin(); }

void GoalSpawner::SpawnCoin() {
  pf::Engine& e = engine();
  pf::GameObject& self = gameObject();
  const pf::Vec3 at = self.position();
  const float rot = self.rotation();
  bool reported = false;
  for (int32_t i = 0; i < totalCoin; ++i) {
    // All three draws come before the template test, so a skipped coin uses up the same random
    // numbers as a placed one.
    int32_t k = e.random().Range(0, 10);
    float dx = e.random().Range(-0.25f, 0.25f);
    float dy = e.random().Range(-0.25f, 0.25f);
    // Mind the order: 0 to 2 gives coin1, 3 to 5 coin2, 6 or 7 coin4, and anything higher coin3.
    const pf::Template& t = k <= 2 ? coin1 : k <= 5 ? coin2 : k <= 7 ? coin4 : coin3;
    if (!t) {
      if (!reported) pf::ReportContent(self, "GoalSpawner: a coin template (coin1 to coin4) is not set; those coins are skipped");
      reported = true;
      continue;
    }
    // Coins live at the top level of the scene, on the plane z = 0.
    coinPre = e.Instantiate(t, {at.x + dx, at.y + dy, 0.0f}, rot, nullptr);
  }
}

}  // namespace pinfall
