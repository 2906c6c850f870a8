#include "mechanisms/rope.h"
#include "mechanisms/mechanism_links.h"

namespace pinfall {

// Ropes react by name, so two ropes of one name are cut by one tap. They do
// not ask the round state: a rope can be cut after the round is decided.
void Rope::Update() {
  pf::Engine& e = engine();
  if (!e.input().pointerPressed) return;
  hit = PressTest(e, "Rope");
  pf::GameObject* touched = hit.gameObject();
  if (!hit || !touched || touched->name() != gameObject().name()) return;
  pf::GameObject* assembly = gameObject().parent();
  if (!assembly) {
    // A rope without an assembly still goes when cut.
    ReportContent(gameObject(), "Rope has no assembly above it; only the rope is removed");
    assembly = &gameObject();
  }
  e.Destroy(assembly);
}

}  // namespace pinfall
