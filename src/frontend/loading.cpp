/*
 * Sets the 60-frame target in Awake; the wait is a coroutine, so frames keep running meanwhile.
 */
#include "frontend/loading.h"
#include "platform/scene/engine.h"

namespace pinfall {

void Loading::Awake() { engine().SetTargetFrameRate(60); }

void Loading::Start() { StartCoroutine(LoadHomeIE()); }

pf::Routine Loading::LoadHomeIE() {
  co_await pf::WaitForSeconds(2);
  engine().LoadScene("MainHome");
}

}  // namespace pinfall
