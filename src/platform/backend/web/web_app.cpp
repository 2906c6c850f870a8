#include "platform/backend/web/web_app.h"
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <memory>
#include "platform/backend/desktop/desktop_window.h"
#include "platform/backend/desktop/gl_capture.h"
#include "platform/backend/desktop/openal_audio.h"
#include "platform/backend/desktop/sdl_input.h"
#include "platform/backend/desktop/system_clock.h"
#include "platform/backend/web/canvas_size.h"
#include "platform/backend/web/web_page.h"
#include "platform/backend/web/web_prefs.h"
#include "platform/backend/headless/script_input.h"
#include "platform/core/trace.h"
#include "platform/render/frame_builder.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/render_scale.h"
#include "platform/scene/engine.h"

namespace pf {

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kLongestFrame = 0.1;  // a stall is not replayed as a burst of physics
constexpr double kResumeGap = 0.25;    // a longer gap: the tab was away, start afresh
const char* const kHiddenHold = "page hidden";

// Trace lines for browser tests (only with ?test in the address).
class HookTrace : public TraceSink {
 public:
  void Emit(const Json& event) override { web::PublishTraceLine(event.dump()); }
};

class WebHaptics : public Haptics {
 public:
  void Vibrate(int milliseconds) override { web::Vibrate(milliseconds); }
};

// A capture marks that a picture is on its way to the shots folder.
class WebCapture : public ScreenCapture {
 public:
  WebCapture(Engine& e, FrameBuilder& b, GlRenderer& r) : inner_(e, b, r) {}
  bool ReadFrame(int factor, Picture& out, std::string* error) override {
    taken = true;
    return inner_.ReadFrame(factor, out, error);
  }
  bool taken = false;

 private:
  GlCapture inner_;
};

struct WebSession {
  WebOptions options;
  DesktopWindow window;
  GlRenderer renderer;  // uses the window's context: goes before it
  std::unique_ptr<OpenAlAudio> audio;
  WebHaptics haptics;
  SystemClock clock;  // the browser's wall clock (Date.now underneath)
  std::unique_ptr<WebPrefStore> prefs;
  MemoryPrefStore levelPrefs;
  FrameBuilder builder;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<WebCapture> capture;
  std::unique_ptr<SdlInput> input;
  std::unique_ptr<HookTrace> hook;
  std::unique_ptr<ScriptInput> locator;  // finds objects on the screen for tests
  DrawList list;
  double last = 0;
  bool first = true;
  bool hidden = false;
  RenderScale scale;       // dynamic resolution (render_scale.h)
  bool autoScale = true;
};

WebSession* g_session = nullptr;

// clang-format off
EM_JS(void, pf_js_publish_point, (int found, double x, double y), {
  window.pinfall.located = found ? { x: x, y: y } : null;
});

EM_JS(void, pf_js_install_locate, (), {
  var hook = window.pinfall || (window.pinfall = {});
  hook.locate = function (name) {
    Module.ccall("pf_web_locate", null, ["string"], [name]);
    return hook.located;
  };
  // What the game holds for a saved key now (null when it has none).
  hook.pref = function (key) {
    var v = Module.ccall("pf_web_pref", "number", ["string"], [key]);
    return v === -2147483648 ? null : v;
  };
});

// ?test fixes the drawing buffer at its full size (the tests check it),
// unless the address also has scale=auto (the benchmark).
EM_JS(int, pf_js_auto_scale, (), {
  return !/[?&]test(=|&|$)/.test(location.search) || /[?&]scale=auto(&|$)/.test(location.search) ? 1 : 0;
});

// ?level=N in the address: that level straight away, on a save of its own
// in memory (benchmarks and tries; the player's save is left alone).
EM_JS(int, pf_js_level_asked, (), {
  var m = /[?&]level=([0-9]+)/.exec(location.search);
  return m ? Number(m[1]) : 0;
});

EM_JS(void, pf_js_publish_state, (const char* scenePtr, double time, double realTime, int held, int saving, double frame,
                                   double stepMs, double buildMs, double drawMs), {
  var hook = window.pinfall || (window.pinfall = {});
  hook.frame = frame;
  // The game's own work on the main thread so far, in milliseconds: the
  // engine's step, the draw list, the GL calls (not the browser's drawing).
  var cost = hook.cost || (hook.cost = { step: 0, build: 0, draw: 0 });
  cost.step += stepMs;
  cost.build += buildMs;
  cost.draw += drawMs;
  hook.scene = UTF8ToString(scenePtr);
  hook.time = time;
  hook.realTime = realTime;
  hook.held = !!held;
  hook.saving = !!saving;
});
// clang-format on

// The drawing buffer follows the page's size (a turned phone, a resized
// window, a changed zoom) within the pixel budget. SDL resets it to the
// CSS size when the page resizes; this runs first in every frame.
// `scale` is the dynamic resolution's share of it (linear), never below
// 0.7 of a CSS pixel: further down, text would blur.
void FitCanvas(double scale = 1) {
  double cw = 0, ch = 0;
  if (emscripten_get_element_css_size("#canvas", &cw, &ch) != EMSCRIPTEN_RESULT_SUCCESS) return;
  if (cw < 1 || ch < 1) return;  // not laid out (yet): keep the last size rather than a 1x1 screen
  web::CanvasSize want = web::DrawingBufferFor(cw, ch, emscripten_get_device_pixel_ratio());
  if (scale < 1) {
    double k = std::max(scale, std::min(1.0, 0.7 * cw / want.width));
    want = {std::max(1, int(std::lround(want.width * k))), std::max(1, int(std::lround(want.height * k)))};
  }
  int w = 0, h = 0;
  emscripten_get_canvas_element_size("#canvas", &w, &h);
  if (w != want.width || h != want.height) emscripten_set_canvas_element_size("#canvas", want.width, want.height);
}

void OfferShots(WebSession& s) {
  DIR* d = opendir(s.options.shotsDir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* ent = readdir(d)) {
    std::string n = ent->d_name;
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".png") == 0) names.push_back(n);
  }
  closedir(d);
  for (auto& n : names) web::DownloadAndRemove(s.options.shotsDir + "/" + n, n);
}

// A hidden tab (another app, a locked phone) holds the game where it is and
// silences it. Browsers stop calling Frame then, so the page's visibility
// event applies it at once; Frame checks too.
// Another tab of the game may have saved while this one was away: the save
// is read again and the screen shows what it holds now.
void ReloadSave(WebSession& s) {
  if (!s.engine || !s.prefs || !s.prefs->ReloadShared()) return;
  if (s.options.game.saveReloaded) s.options.game.saveReloaded(*s.engine);
}

void ApplyVisibility(WebSession& s, bool hidden) {
  if (!s.engine || hidden == s.hidden) return;
  s.hidden = hidden;
  if (hidden) s.engine->HoldGameTime(kHiddenHold);
  else s.engine->ReleaseGameTime(kHiddenHold);
  web::SuspendSound(hidden);
  if (!hidden) ReloadSave(s);
}

void Frame(void* arg) {
  WebSession& s = *static_cast<WebSession*>(arg);
  Engine& e = *s.engine;

  ApplyVisibility(s, web::PageHidden());

  FitCanvas(s.scale.value());
  double now = emscripten_get_now() / 1000.0;
  double gap = now - s.last;
  double dt = s.first || gap > kResumeGap ? kFrame : std::min(kLongestFrame, std::max(0.0, gap));
  s.last = now;
  // Slow frames lower the drawing buffer, recovered ones raise it; never
  // while a finger is down (a swipe is measured in the buffer's pixels).
  if (s.autoScale && !s.first && !e.input().pointerHeld) s.scale.Frame(gap);
  e.SetNextFrameTime(dt);
  e.Step();
  double stepped = emscripten_get_now();

  int dw = 0, dh = 0;
  s.window.DrawableSize(dw, dh);
  s.builder.Build(e, dw, dh, s.list);
  double built = emscripten_get_now();
  s.renderer.Render(s.list, s.builder.atlas(), 0);
  s.window.Swap();
  double drawn = emscripten_get_now();

  if (s.capture->taken) {
    s.capture->taken = false;
    OfferShots(s);
  }
  if (s.first) web::FirstFrameDrawn();
  s.first = false;
  if (s.hook)
    pf_js_publish_state(e.sceneName().c_str(), e.time(), e.realTime(), e.gameTimeHeld() ? 1 : 0,
                        web::SavesPending() ? 1 : 0, double(e.frameCount()), stepped - now * 1000.0, built - stepped,
                        drawn - built);
}

void Start(WebSession* session) {
  WebSession& s = *session;
  const WebOptions& o = s.options;
  std::string err;
  WindowOptions wo;  // the page's style sizes the canvas; SDL follows it
  wo.highDpi = false;  // FitCanvas sizes the drawing buffer
  if (!s.window.Open(wo, &err) || !s.renderer.Init(&err)) {
    std::fprintf(stderr, "pinfall: %s\n", err.c_str());
    return;
  }
  FitCanvas();
  int dw = 0, dh = 0;
  s.window.DrawableSize(dw, dh);
  EngineConfig cfg;
  cfg.contentDir = o.contentDir;
  cfg.screenWidth = dw;
  cfg.screenHeight = dh;
  cfg.seed = o.seed;
  std::error_code ec;
  std::filesystem::create_directories(o.shotsDir, ec);
  cfg.dataDir = o.shotsDir;
  s.engine = std::make_unique<Engine>(cfg);
  Engine& e = *s.engine;
  e.log().AddSink([](const std::string& line) { std::printf("%s\n", line.c_str()); });
  s.autoScale = pf_js_auto_scale() != 0;
  if (web::TestHookWanted()) {
    s.hook = std::make_unique<HookTrace>();
    e.SetTraceSink(s.hook.get());
    std::string ignored;
    if (auto none = InputScript::Parse("", "locator", &ignored)) s.locator = std::make_unique<ScriptInput>(e, *none);
    pf_js_install_locate();
  }
  s.capture = std::make_unique<WebCapture>(e, s.builder, s.renderer);
  e.SetScreenCapture(s.capture.get());
  e.log().Write("pinfall: " + s.renderer.description() + " in the browser");

  int level = pf_js_level_asked();
  std::string scene = o.scene.empty() ? o.game.startScene : o.scene;
  if (level > 0) {
    if (o.game.startedAt) o.game.startedAt(s.levelPrefs, level);
    else if (!o.game.levelKey.empty()) s.levelPrefs.SetInt(o.game.levelKey, level);
    e.SetPrefs(&s.levelPrefs);
    scene = o.game.gameScene;
  } else {
    s.prefs = std::make_unique<WebPrefStore>(o.saveDir + "/prefs.json", [&e](const std::string& l) { e.log().Write(l); });
    for (const auto& [key, most] : o.game.risingKeys) s.prefs->KeepRising(key, most);
    e.SetPrefs(s.prefs.get());
  }
  if (s.hook)
    e.prefs().onWrite = [&e](const std::string& k, int32_t v) { e.Trace({{"ev", "pref"}, {"key", k}, {"value", v}}); };
  s.audio = std::make_unique<OpenAlAudio>([&e](const std::string& l) { e.log().Write(l); });
  s.audio->LoadSounds(o.contentDir);
  e.SetAudioDevice(s.audio.get());
  e.SetHaptics(&s.haptics);
  e.SetClock(&s.clock);
  web::UnlockSoundOnFirstGesture();
  web::WatchVisibility();
  s.builder.LoadResources(o.contentDir, &e.log());
  s.input = std::make_unique<SdlInput>(e, s.window);
  e.SetInputSource(s.input.get());

  if (!e.LoadSceneNow(scene, &err)) {
    std::fprintf(stderr, "pinfall: %s\n", err.c_str());
    return;
  }
  // requestAnimationFrame: one frame per display refresh, none while hidden.
  emscripten_set_main_loop_arg(Frame, session, 0, 0);
}

}  // namespace

// Where an object (a button, a pin) is on the page, in CSS pixels from the
// top left: what a test's finger needs.
extern "C" EMSCRIPTEN_KEEPALIVE void pf_web_locate(const char* name) {
  WebSession* s = g_session;
  Vec2 px;
  if (!s || !s->locator || !name || !s->locator->TargetPixel(name, px)) {
    pf_js_publish_point(0, 0, 0);
    return;
  }
  int dw = 0, dh = 0;
  s->window.DrawableSize(dw, dh);
  double cw = 0, ch = 0;
  emscripten_get_element_css_size("#canvas", &cw, &ch);
  double sx = dw > 0 ? cw / dw : 1, sy = dh > 0 ? ch / dh : 1;
  pf_js_publish_point(1, px.x * sx, (dh - px.y) * sy);
}

extern "C" EMSCRIPTEN_KEEPALIVE void pf_web_visibility_changed(int hidden) {
  if (g_session) ApplyVisibility(*g_session, hidden != 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE void pf_web_page_focused() {
  if (g_session && !g_session->hidden) ReloadSave(*g_session);
}

// The game's value for a saved key, INT32_MIN when it has none: tests compare
// it with what IndexedDB holds.
extern "C" EMSCRIPTEN_KEEPALIVE int pf_web_pref(const char* key) {
  WebSession* s = g_session;
  if (!s || !s->engine || !key || !s->engine->prefs().HasKey(key)) return INT32_MIN;
  return s->engine->prefs().GetInt(key);
}

void StartWebApp(const WebOptions& options) {
  // Lives as long as the page does.
  auto* session = new WebSession;
  session->options = options;
  g_session = session;
  web::MountSaves(options.saveDir, [session] { Start(session); });
}

}  // namespace pf
