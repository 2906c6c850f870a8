// The engine's screen captures: asked for during a frame, written after it
// was drawn, into the data folder only.
#include <filesystem>
#include "platform/capture/screen_capture.h"
#include "platform/core/prefs.h"
#include "platform/scene/engine.h"

namespace fs = std::filesystem;

namespace pf {

// Without a configured folder, the preference file decides: "saves/prefs.json" gives "saves", and
// a bare "prefs.json" has no parent and gives ".".
std::string Engine::dataDir() const {
  if (!config_.dataDir.empty()) return config_.dataDir;
  std::string prefsPath;
  if (auto* file = dynamic_cast<const FilePrefStore*>(prefs_)) prefsPath = file->path();
  else prefsPath = FilePrefStore::DefaultPath();
  fs::path dir = fs::path(prefsPath).parent_path();
  return dir.empty() ? std::string(".") : dir.string();
}

void Engine::CaptureScreenshot(const std::string& file, int factor) {
  // Traced before the checks, so refused requests show up in the trace as well.
  Trace({{"ev", "capture"}, {"file", file}, {"factor", factor}});
  if (!SafeDataFileName(file)) {
    log_.Write("screen capture refused: \"" + file + "\" is not a file name inside the data folder");
    return;
  }
  if (factor < 1 || factor > kMaxCaptureFactor) {
    log_.Write("screen capture refused: size factor " + std::to_string(factor) + " is not between 1 and " +
               std::to_string(kMaxCaptureFactor));
    return;
  }
  // Held until Step calls WriteCaptures, after the frame's updates and before any scene switch.
  captures_.push_back({file, factor});
}

void Engine::WriteCaptures() {
  if (captures_.empty()) return;
  std::vector<CaptureRequest> todo;
  // Takes the whole list at once, so each request is tried a single time. One that fails is logged
  // and the others still go ahead.
  todo.swap(captures_);
  for (auto& r : todo) {
    if (!capture_) {
      log_.Write("screen capture: no renderer, \"" + r.file + "\" not written");
      continue;
    }
    Picture pic;
    std::string err;
    if (!capture_->ReadFrame(r.factor, pic, &err)) {
      log_.Write("screen capture: \"" + r.file + "\" not written: " + err);
      continue;
    }
    // The folder is looked up at writing time, so a preference store set since the request counts.
    std::string path = (fs::path(dataDir()) / r.file).string();
    if (!WritePng(path, pic, &err)) log_.Write("screen capture: \"" + r.file + "\" not written: " + err);
  }
}

}  // namespace pf
