// One line to the engine's log about content that a behaviour cannot use,
// naming the file the object was made from and the object's path, so the
// author finds it ("levels/Level 3.json: object \"Level/Pin 1\": ...").
#pragma once
#include <string>
#include "platform/content/template.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace pf {

inline void ReportContent(GameObject& self, const std::string& what) {
  const TemplateNode* src = self.sourceNode().get();
  std::string file = src && !src->file.empty() ? src->file + ": " : "";
  self.engine().log().Write(file + "object \"" + self.PathName() + "\": " + what);
}

}  // namespace pf
