#include "mechanisms/magma.h"
#include "mechanisms/mechanism_links.h"

namespace pinfall {

void Magma::OnCollisionEnter2D(const pf::Collision2D& collision) {
  pf::GameObject* other = collision.gameObject;
  if (!other) return;
  pf::Engine& e = engine();
  pf::GameObject& self = gameObject();
  // The latch holds however many contacts reach the drop before it is gone.
  if (other->CompareTag("Water") && !convert) {
    convert = true;
    if (_rock) e.Instantiate(_rock, self.position(), self.rotation(), nullptr);
    PlaySound(&SoundManager::_rock);
    e.Destroy(&self);
    e.Destroy(other);
  }
  if (other->CompareTag("Rock") && !convert) {
    convert = true;
    if (_rock) e.Instantiate(_rock, self.position(), self.rotation(), nullptr);
    e.Destroy(&self);
  }
}

}  // namespace pinfall
