#include "platform/backend/web/web_page.h"
#include <emscripten.h>
#include <utility>

namespace {

std::function<void()>* g_savesReady = nullptr;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void pf_web_saves_mounted() {
  if (!g_savesReady) return;
  std::function<void()> ready = std::move(*g_savesReady);
  delete g_savesReady;
  g_savesReady = nullptr;
  if (ready) ready();
}

// clang-format off
EM_JS(void, pf_js_mount_saves, (const char* dirPtr), {
  var dir = UTF8ToString(dirPtr);
  Module.pinfallSaves = { dir: dir, busy: false, again: false };
  try { FS.mkdir(dir); } catch (e) {}
  FS.mount(IDBFS, {}, dir);
  if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
  FS.syncfs(true, function (err) {
    if (err) console.warn("pinfall: saved progress could not be read from IndexedDB:", err);
    _pf_web_saves_mounted();
  });
});

EM_JS(void, pf_js_flush_saves, (), {
  var s = Module.pinfallSaves;
  if (!s) return;
  if (s.busy) { s.again = true; return; }
  s.busy = true;
  FS.syncfs(false, function done(err) {
    if (err) console.warn("pinfall: progress could not be saved to IndexedDB:", err);
    if (s.again) { s.again = false; FS.syncfs(false, done); return; }
    s.busy = false;
  });
});

EM_JS(int, pf_js_saves_pending, (), {
  var s = Module.pinfallSaves;
  return s && (s.busy || s.again) ? 1 : 0;
});

EM_JS(int, pf_js_page_hidden, (), {
  return document.visibilityState === "hidden" ? 1 : 0;
});

EM_JS(void, pf_js_suspend_sound, (int suspend), {
  if (typeof AL === "undefined" || !AL.currentCtx || !AL.currentCtx.audioCtx) return;
  var ac = AL.currentCtx.audioCtx;
  (suspend ? ac.suspend() : ac.resume()).catch(function () {});
});

EM_JS(void, pf_js_unlock_sound, (), {
  var unlock = function () {
    if (document.visibilityState === "hidden") return;
    if (typeof AL !== "undefined" && AL.currentCtx && AL.currentCtx.audioCtx &&
        AL.currentCtx.audioCtx.state !== "running") AL.currentCtx.audioCtx.resume().catch(function () {});
  };
  ["touchend", "pointerup", "click", "keydown"].forEach(function (name) {
    window.addEventListener(name, unlock, { capture: true, passive: true });
  });
});

EM_JS(void, pf_js_vibrate, (int ms), {
  if (navigator.vibrate) { try { navigator.vibrate(ms); } catch (e) {} }
});

EM_JS(void, pf_js_download, (const char* pathPtr, const char* namePtr), {
  var path = UTF8ToString(pathPtr), name = UTF8ToString(namePtr);
  try {
    var bytes = FS.readFile(path);
    FS.unlink(path);
    var url = URL.createObjectURL(new Blob([bytes], { type: "image/png" }));
    var a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
  } catch (e) {
    console.warn("pinfall: the screenshot could not be offered:", e);
  }
});

EM_JS(void, pf_js_first_frame, (), {
  if (Module.onFirstFrame) Module.onFirstFrame();
});

EM_JS(int, pf_js_test_hook_wanted, (), {
  return /[?&]test(=|&|$)/.test(location.search) ? 1 : 0;
});

EM_JS(void, pf_js_publish_trace, (const char* linePtr), {
  var hook = window.pinfall || (window.pinfall = {});
  (hook.trace || (hook.trace = [])).push(JSON.parse(UTF8ToString(linePtr)));
});
// clang-format on

namespace pf::web {

void MountSaves(const std::string& dir, std::function<void()> ready) {
  g_savesReady = new std::function<void()>(std::move(ready));
  pf_js_mount_saves(dir.c_str());
}

void FlushSaves() { pf_js_flush_saves(); }
bool SavesPending() { return pf_js_saves_pending() != 0; }
bool PageHidden() { return pf_js_page_hidden() != 0; }
void SuspendSound(bool suspend) { pf_js_suspend_sound(suspend ? 1 : 0); }
void UnlockSoundOnFirstGesture() { pf_js_unlock_sound(); }
void Vibrate(int milliseconds) { pf_js_vibrate(milliseconds); }
void DownloadAndRemove(const std::string& path, const std::string& name) { pf_js_download(path.c_str(), name.c_str()); }
void FirstFrameDrawn() { pf_js_first_frame(); }
bool TestHookWanted() { return pf_js_test_hook_wanted() != 0; }
void PublishTraceLine(const std::string& json) { pf_js_publish_trace(json.c_str()); }

}  // namespace pf::web
