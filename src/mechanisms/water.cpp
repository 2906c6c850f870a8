/*
 * Destroys the drop when it hits an object tagged Magma or Rock, leaving smoke for the first.
 */
#include "mechanisms/water.h"
#include "mechanisms/mechanism_links.h"

namespace pinfall {

void Water::OnCollisionEnter2D(const pf::Collision2D& collision) {
  pf::GameObject* other = collision.gameObject;
  if (!other) return;
  pf::Engine& e = engine();
  pf::GameObject& self = gameObject();
  if (other->CompareTag("Magma")) {
    if (_smoke) {
      // Created without a parent, so the smoke outlasts the drop destroyed below.
      pf::GameObject* smoke = e.Instantiate(_smoke, self.position(), self.rotation(), nullptr);
      e.Destroy(smoke, 3.0);
    }
    e.Destroy(&self);
  }
  if (other->CompareTag("Rock")) e.Destroy(&self);
}

}  // namespace pinfall
