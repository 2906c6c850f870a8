/*
 * Hands the scene name it is given to the engine unchanged.
 */
#include "frontend/ovu_scene_control1a.h"
#include "platform/scene/engine.h"

namespace pinfall {

void ovuSceneControl1a::SceneLoad(const std::string& sceneName) { engine().LoadScene(sceneName); }

}  // namespace pinfall
