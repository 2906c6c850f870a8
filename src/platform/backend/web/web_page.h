// What the game asks of the page it runs in: saves kept in IndexedDB, the
// tab's visibility, sound unlocked by the first touch, a short buzz, a file
// handed to the player as a download, and a test hook for browser tests.
#pragma once
#include <functional>
#include <string>

namespace pf::web {

// Mounts IndexedDB at `dir` and copies what it holds into it, then calls
// `ready` (the page's storage answers asynchronously). Asks the browser to
// keep the storage (not to evict it under pressure).
void MountSaves(const std::string& dir, std::function<void()> ready);
// Copies `dir` back to IndexedDB now. Writes made while a copy is under way
// are copied once it ends, so the last write always reaches the disk.
void FlushSaves();
// Takes into `dir` any file another tab of the game stored later than this
// tab's copy (from the synchronous mirror every tab writes at once). True
// when a file was replaced.
bool TakeNewerSaves();
// True while a copy is under way or waiting.
bool SavesPending();

bool PageHidden();
// Tells the game (pf_web_visibility_changed) the moment the page is hidden or
// shown: a hidden page gets no frames in which to notice it.
void WatchVisibility();
// Suspends or resumes every sound (the page's audio context).
void SuspendSound(bool suspend);
// Resumes the audio context on the first touch, click or key: browsers keep
// sound off until the player does something.
void UnlockSoundOnFirstGesture();
// A short vibration where the browser has one (Android's do; iOS has none).
void Vibrate(int milliseconds);
// Offers the file at `path` (in the wasm file system) as a download called
// `name`, then removes it.
void DownloadAndRemove(const std::string& path, const std::string& name);
// The page's loading screen goes once the first frame is drawn.
void FirstFrameDrawn();

// The test hook: window.pinfall.trace collects the engine's trace lines when
// the page was opened with ?test.
bool TestHookWanted();
void PublishTraceLine(const std::string& json);

}  // namespace pf::web
