/*
 * Connects the game's C++ to the page around it, in both directions. The functions in pf::web at
 * the end pass their arguments to JavaScript bodies, and the exported pf_web_ functions let the
 * page call back. The mount comes first: it creates Module.pinfallSaves, the state that the flush,
 * mirror and pending calls share, and without which they do nothing. A flush writes the
 * localStorage mirror before it returns and only then starts the slower copy to IndexedDB.
 */
#include "platform/backend/web/web_page.h"
#include <emscripten.h>
#include <utility>

namespace {

// Held on the heap because the storage answers after MountSaves has returned; null when no mount
// is waiting.
std::function<void()>* g_savesReady = nullptr;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void pf_web_flush_saves() { pf::web::FlushSaves(); }

extern "C" EMSCRIPTEN_KEEPALIVE void pf_web_saves_mounted() {
  if (!g_savesReady) return;
  // Moved out and the global cleared before the call, so a repeated notice returns above, and a
  // callback that mounts again can fill the slot without losing it here.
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
  // A file of the mirror newer than this tab's copy: one IndexedDB never got
  // (the page closed while it was being stored), or one another tab wrote
  // since this one read it. The newer one wins.
  Module.pinfallTakeMirror = function () {
    var taken = false;
    try {
      var prefix = "pinfall:" + dir + "/";
      for (var i = 0; i < localStorage.length; i++) {
        var key = localStorage.key(i);
        // localStorage is shared by everything on the page's origin, so keys outside this save
        // folder are passed over.
        if (key.indexOf(prefix) !== 0) continue;
        var m = JSON.parse(localStorage.getItem(key));
        var path = key.substring("pinfall:".length), have = null;
        try { have = FS.stat(path).mtime.getTime(); } catch (e) {}
        // A file that does not exist has a null time and takes any well-formed entry. Equal times
        // keep the file: with the file at 1000, an entry of 1000 is ignored and one of 1001 is
        // taken.
        if (m && typeof m.text === "string" && typeof m.t === "number" && (have === null || m.t > have)) {
          FS.writeFile(path, m.text);
          // Writing stamps the file with the current time. Putting the mirror's time back makes
          // the two equal, so the next call does not take the same entry again.
          FS.utime(path, m.t, m.t);
          taken = true;
        }
      }
    } catch (e) {
      console.warn("pinfall: the save's mirror could not be read:", e);
    }
    // Outside the try, so files replaced before a failure are still reported.
    return taken;
  };
  FS.syncfs(true, function (err) {
    // A failed read is only logged: the mirror is still tried and the game still starts.
    if (err) console.warn("pinfall: saved progress could not be read from IndexedDB:", err);
    // Only after the sync, since the comparison needs the file times that came from IndexedDB.
    var restored = Module.pinfallTakeMirror();
    _pf_web_saves_mounted();
    // Restored files are so far only in memory and the mirror; this sends them to IndexedDB.
    if (restored) _pf_web_flush_saves();
  });
});

// The first test covers a call made before the mount, which answers 0.
EM_JS(int, pf_js_take_newer_saves, (), {
  return Module.pinfallTakeMirror && Module.pinfallTakeMirror() ? 1 : 0;
});

// IndexedDB is asynchronous: a page closed or reloaded in the same moment
// loses what was on its way. localStorage is written at once, so each file
// of the save folder is mirrored there with its time, and the mount above
// takes whichever is newer.
EM_JS(void, pf_js_mirror_saves, (), {
  var s = Module.pinfallSaves;
  if (!s) return;
  try {
    var prefix = "pinfall:" + s.dir + "/", present = {};
    FS.readdir(s.dir).forEach(function (name) {
      var path = s.dir + "/" + name;
      if (name === "." || name === "..") return;
      var st = FS.stat(path);
      // Folders and files above 65536 bytes are not mirrored. They are not marked present either,
      // so an entry left from when such a file was smaller is removed below.
      if (!FS.isFile(st.mode) || st.size > 65536) return;
      present[prefix + name] = true;
      localStorage.setItem(prefix + name, JSON.stringify({ t: st.mtime.getTime(), text: FS.readFile(path, { encoding: "utf8" }) }));
    });
    // Counts down because removing an entry shrinks the list under the index.
    for (var i = localStorage.length - 1; i >= 0; i--) {
      var key = localStorage.key(i);
      if (key.indexOf(prefix) === 0 && !present[key]) localStorage.removeItem(key);
    }
  } catch (e) {
    console.warn("pinfall: the save could not be mirrored:", e);
  }
});

// One copy runs at a time. Calls made meanwhile only set `again`, so three flushes during a copy
// lead to one more copy, which picks up all their writes.
EM_JS(void, pf_js_flush_saves, (), {
  var s = Module.pinfallSaves;
  if (!s) return;
  if (s.busy) { s.again = true; return; }
  s.busy = true;
  FS.syncfs(false, function done(err) {
    if (err) console.warn("pinfall: progress could not be saved to IndexedDB:", err);
    // Passes itself as the callback of the next copy and leaves `busy` set, so SavesPending stays
    // true between the two. This also happens after an error.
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

// Does nothing until OpenAL has a context. Both calls return promises, and the empty catch keeps a
// refusal from surfacing as an unhandled rejection.
EM_JS(void, pf_js_suspend_sound, (int suspend), {
  if (typeof AL === "undefined" || !AL.currentCtx || !AL.currentCtx.audioCtx) return;
  var ac = AL.currentCtx.audioCtx;
  (suspend ? ac.suspend() : ac.resume()).catch(function () {});
});

EM_JS(void, pf_js_unlock_sound, (), {
  var unlock = function () {
    // A gesture that ends as the page is hidden must not bring back sound that was suspended.
    if (document.visibilityState === "hidden") return;
    if (typeof AL !== "undefined" && AL.currentCtx && AL.currentCtx.audioCtx &&
        AL.currentCtx.audioCtx.state !== "running") AL.currentCtx.audioCtx.resume().catch(function () {});
  };
  ["touchend", "pointerup", "click", "keydown"].forEach(function (name) {
    // The listeners stay after the first gesture, so a context that stops later is resumed by the
    // next one. Capturing on the window sees the event before an element of the page can stop it.
    window.addEventListener(name, unlock, { capture: true, passive: true });
  });
});

EM_JS(void, pf_js_watch_visibility, (), {
  document.addEventListener("visibilitychange", function () {
    _pf_web_visibility_changed(document.visibilityState === "hidden" ? 1 : 0);
  });
  // A window beside another one (no visibility change) that the player
  // turns to: the other may have saved meanwhile.
  window.addEventListener("focus", function () { _pf_web_page_focused(); });
});

EM_JS(void, pf_js_vibrate, (int ms), {
  if (navigator.vibrate) { try { navigator.vibrate(ms); } catch (e) {} }
});

EM_JS(void, pf_js_download, (const char* pathPtr, const char* namePtr), {
  var path = UTF8ToString(pathPtr), name = UTF8ToString(namePtr);
  try {
    // The bytes are copied out before the file is removed, so the download no longer depends on
    // it. If the read throws, the file stays.
    var bytes = FS.readFile(path);
    FS.unlink(path);
    var url = URL.createObjectURL(new Blob([bytes], { type: "image/png" }));
    var a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    // The URL holds the picture in memory until revoked; ten seconds leave the browser time to
    // start the download.
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
  } catch (e) {
    console.warn("pinfall: the screenshot could not be offered:", e);
  }
});

EM_JS(void, pf_js_first_frame, (), {
  if (Module.onFirstFrame) Module.onFirstFrame();
});

// Matches `test` as a whole parameter: "?test" and "?a=1&test=1" do, "?testing" does not.
EM_JS(int, pf_js_test_hook_wanted, (), {
  return /[?&]test(=|&|$)/.test(location.search) ? 1 : 0;
});

// Creates the hook and its list when absent. The line must be JSON text, as it is stored parsed.
EM_JS(void, pf_js_publish_trace, (const char* linePtr), {
  var hook = window.pinfall || (window.pinfall = {});
  (hook.trace || (hook.trace = [])).push(JSON.parse(UTF8ToString(linePtr)));
});
// clang-format on

namespace pf::web {

void MountSaves(const std::string& dir, std::function<void()> ready) {
  // Stored before the mount starts, so it is in place whenever the answer arrives.
  g_savesReady = new std::function<void()>(std::move(ready));
  pf_js_mount_saves(dir.c_str());
}

void FlushSaves() {
  pf_js_mirror_saves();
  pf_js_flush_saves();
}
bool TakeNewerSaves() { return pf_js_take_newer_saves() != 0; }
bool SavesPending() { return pf_js_saves_pending() != 0; }
bool PageHidden() { return pf_js_page_hidden() != 0; }
void SuspendSound(bool suspend) { pf_js_suspend_sound(suspend ? 1 : 0); }
void UnlockSoundOnFirstGesture() { pf_js_unlock_sound(); }
void WatchVisibility() { pf_js_watch_visibility(); }
void Vibrate(int milliseconds) { pf_js_vibrate(milliseconds); }
void DownloadAndRemove(const std::string& path, const std::string& name) { pf_js_download(path.c_str(), name.c_str()); }
void FirstFrameDrawn() { pf_js_first_frame(); }
bool TestHookWanted() { return pf_js_test_hook_wanted() != 0; }
void PublishTraceLine(const std::string& json) { pf_js_publish_trace(json.c_str()); }

}  // namespace pf::web
