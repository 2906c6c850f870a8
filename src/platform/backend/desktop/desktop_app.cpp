/*
 * Runs a game on the desktop in two ways: RunPlay steps the engine in a window, with sound and
 * input, until something ends the run, and RunShot steps it in fixed frames without sound and
 * writes one picture. Both check the user's inputs first, then fill a Session: graphics, engine,
 * the services handed to the engine as plain pointers, and last the first scene. After that each
 * frame is a Step, and the FrameBuilder turns the engine's state into a DrawList for the renderer;
 * RunShot does this at the end. The result is an exit code: 3 for a failed setup or output, 128
 * plus the number for a signal.
 */
#include "platform/backend/desktop/desktop_app.h"
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include "platform/backend/desktop/desktop_window.h"
#include "platform/backend/desktop/gl_capture.h"
#include "platform/backend/desktop/openal_audio.h"
#include "platform/backend/desktop/sdl_input.h"
#include "platform/backend/desktop/system_clock.h"
#include "platform/ads/test_ad_network.h"
#include "platform/backend/headless/script_input.h"
#include "platform/core/prefs.h"
#include "platform/core/read_file.h"
#include "platform/core/stop_signal.h"
#include "platform/render/font.h"
#include "platform/render/fill_plan.h"
#include "platform/render/frame_builder.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"

#include <stb/stb_image_write.h>  // implemented once in platform/core/stb_libraries.cpp

namespace fs = std::filesystem;

namespace pf {

namespace {

// The length of a frame where no clock is measured: the first frame of a played run, and all
// frames of a fixed-step one.
constexpr double kFrame = 1.0 / 60.0;
constexpr double kLongestFrame = 0.1;  // a stall is not replayed as a burst of physics

// A file system error reads as "not there" instead of throwing.
bool SceneExists(const std::string& contentDir, const std::string& name) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(contentDir) / "scenes" / (name + ".json"), ec);
}

// The level alone, under the default camera of headless runs.
bool StartBareLevel(Engine& e, const GameEntry& game, int level, std::string* err) {
  // The template is loaded before any object is created, so a failure leaves no half-built scene
  // behind.
  Template t = e.LoadTemplate(game.LevelTemplate(level), err);
  if (!t) return false;
  GameObject* cam = e.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->SetPosition({0, 0, -10});
  cam->AddComponent<Camera>()->orthographicSize = 8;
  e.Instantiate(t, nullptr);
  return true;
}

// What `pinfall sim` would run for the same options.
bool SetUpRun(Engine& e, const GameEntry& game, const std::string& scene, int level, const std::string& levelFile,
              bool bare, std::string* err) {
  // The file is stored under the template name of the level it stands for, so whatever later asks
  // for that level by name gets the file. Without a level number it takes the place of level 1.
  if (!levelFile.empty()) {
    Template t = e.templates().LoadFile(levelFile, err);
    if (!t) return false;
    if (level <= 0) level = 1;
    e.templates().Put(game.LevelTemplate(level), t);
  }
  // A scene wins over a level number, which is then not used to choose what to load.
  if (!scene.empty()) return e.LoadSceneNow(scene, err);
  if (level <= 0) {
    if (err) *err = "nothing to draw: give --scene, --level or --level-file";
    return false;
  }
  // Written before the scene loads, so that code reading the preference during loading finds the
  // level that was asked for.
  if (!game.levelKey.empty()) e.prefs().SetInt(game.levelKey, level);
  // The game's own scene plays the level unless `bare` is set or that scene's file is absent; then
  // the level stands alone.
  if (!bare && !game.gameScene.empty() && SceneExists(e.config().contentDir, game.gameScene))
    return e.LoadSceneNow(game.gameScene, err);
  return StartBareLevel(e, game, level, err);
}

// Everything a run reads from the user is checked before a window or a
// sound device opens: a level, scene, script or font that cannot be used is
// one line on stderr and exit 3.
bool CheckInputs(const std::string& contentDir, const GameEntry& game, const std::string& scene, int level,
                 const std::string& levelFile,
                 const std::string& scriptPath, const std::string& fontPath, std::string* err) {
  // A throwaway engine does the loading, so nothing read here carries over and the run loads it
  // all again. `err` must not be null here, as the failures write to it unchecked.
  EngineConfig cfg;
  cfg.contentDir = contentDir;
  Engine scratch(cfg);
  std::string e;
  if (!levelFile.empty() && !scratch.templates().LoadFile(levelFile, &e)) return *err = e, false;
  // A level number is checked only when neither a file nor a scene is given, the same precedence
  // SetUpRun has. The comma in these returns stores the message and then yields false.
  if (levelFile.empty() && scene.empty() && level > 0 &&
      !scratch.LoadTemplate(game.LevelTemplate(level), &e))
    return *err = "level " + std::to_string(level) + ": " + e, false;
  if (!scene.empty() && SceneExists(contentDir, scene) && !scratch.templates().LoadScene(scene, &e))
    return *err = e, false;
  if (!scriptPath.empty() && !InputScript::Load(scriptPath, &e)) return *err = e, false;
  if (!fontPath.empty()) {
    Atlas atlas;
    Font font;
    if (!font.Load(fontPath, atlas, &e)) return *err = e, false;
  }
  return true;
}

bool WritePngFile(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba, std::string* err) {
  std::error_code ec;
  fs::path p(path);
  // A failure to create the folders is not reported here; the write below then fails and names the
  // path. `rgba` must hold w * h * 4 bytes without padding between rows.
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) {
    if (err) *err = "cannot write " + path;
    return false;
  }
  return true;
}

// The window's events first, then a script (tests), each frame.
class CombinedInput : public InputSource {
 public:
  // Neither source is owned, so both must outlive this object. `b` may be null, which means there
  // is no script.
  CombinedInput(InputSource& a, InputSource* b) : a_(a), b_(b) {}
  void Poll(Input& in, double time, uint64_t frame) override {
    a_.Poll(in, time, frame);
    if (b_) b_->Poll(in, time, frame);
  }

 private:
  InputSource& a_;
  InputSource* b_;
};

// Everything a run owns, torn down in a safe order: the scene goes first,
// while its sound, input and capture still exist.
struct Session {
  // Members are destroyed in reverse order of declaration, so the order of these lines is also the
  // order of teardown and must not be changed lightly.
  DesktopWindow window;
  GlRenderer renderer;  // uses the window's context: goes before it
  std::unique_ptr<OpenAlAudio> audio;
  std::unique_ptr<FilePrefStore> prefs;
  FrameBuilder builder;
  std::unique_ptr<Engine> engine;
  // This, the window input and the script are built with a reference to the engine but are
  // destroyed after it, so their destructors must not use it.
  std::unique_ptr<GlCapture> capture;
  std::unique_ptr<SdlInput> sdl;
  std::unique_ptr<ScriptInput> script;
  std::unique_ptr<CombinedInput> input;
  SystemClock systemClock;
  // Time moves here only when RunShot advances it, while RunPlay uses the system clock.
  ManualClock manualClock;
  // The body of a destructor runs before the members go. Without this line, capture and inputs,
  // which are declared after the engine, would be gone while the scene is still being torn down.
  ~Session() { engine.reset(); }
};

// The window comes first because the renderer needs its context. After a failure this may be
// called again on the same Session, as RunShot does.
bool OpenGraphics(Session& s, const WindowOptions& w, std::string* err) {
  if (!s.window.Open(w, err)) return false;
  return s.renderer.Init(err);
}

// The log sink is attached right after the engine is made, so messages from the later setup steps
// reach it. An empty `logLine` adds no sink. The capture is made last since it needs the engine,
// the builder and the renderer.
void MakeEngine(Session& s, const std::string& contentDir, int w, int h, uint64_t seed,
                std::function<void(const std::string&)> logLine) {
  EngineConfig cfg;
  cfg.contentDir = contentDir;
  cfg.screenWidth = w;
  cfg.screenHeight = h;
  cfg.seed = seed;
  s.engine = std::make_unique<Engine>(cfg);
  if (logLine) s.engine->log().AddSink(std::move(logLine));
  s.capture = std::make_unique<GlCapture>(*s.engine, s.builder, s.renderer);
  s.engine->SetScreenCapture(s.capture.get());
}

void SetUpTestAds(Engine& e, bool noAds, double autoClose) {
  // With any other kind of ad network the cast gives null and both options have no effect.
  if (auto* net = dynamic_cast<TestAdNetwork*>(&e.ads())) {
    net->SetEnabled(!noAds);
    net->SetAutoClose(autoClose);
  }
}

// An empty path succeeds and leaves `script` null. The engine must exist already, as ScriptInput
// is built on it.
bool LoadScript(Session& s, const std::string& path, std::string* err) {
  if (path.empty()) return true;
  std::optional<InputScript> sc = InputScript::Load(path, err);
  if (!sc) return false;
  s.script = std::make_unique<ScriptInput>(*s.engine, *sc);
  return true;
}

// Synthetic presses for tests, through SDL's own queue so the window's input
// path is the one that handles them.
void PushPress(const DesktopWindow& w, float x, float y, bool touch, bool down) {
  SDL_Event ev{};
  if (touch) {
    int ww = 0, wh = 0;
    w.WindowSize(ww, wh);
    ev.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
    ev.tfinger.touchId = 1;
    ev.tfinger.fingerId = 1;
    // SDL gives finger positions as a share of the window: x = 200 in a window 800 wide becomes
    // 0.25. A window of size 0 gives 0 instead of a division by zero.
    ev.tfinger.x = ww > 0 ? x / float(ww) : 0;
    ev.tfinger.y = wh > 0 ? y / float(wh) : 0;
    ev.tfinger.pressure = 1;
  } else {
    // The pointer is moved first, so that it is already at the spot when the button event arrives.
    // SDL copies the event into its queue, so the local may go out of scope.
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = int(x);
    move.motion.y = int(y);
    SDL_PushEvent(&move);
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.button.clicks = 1;
    ev.button.x = int(x);
    ev.button.y = int(y);
  }
  SDL_PushEvent(&ev);
}

// Sleeps coarsely, then spins for about the last 2 ms, because SDL_Delay may wake late. With 10 ms
// left it asks for 8 ms, looks at the counter again and spins through the rest. A deadline already
// past returns at once.
void SleepUntil(uint64_t deadline) {
  const uint64_t freq = SDL_GetPerformanceFrequency();
  while (true) {
    uint64_t now = SDL_GetPerformanceCounter();
    if (now >= deadline) return;
    double left = double(deadline - now) / double(freq);
    if (left > 0.002) SDL_Delay(Uint32((left - 0.0015) * 1000.0));
  }
}

}  // namespace

// Returns 0 when the run ends normally or the player quits, 2 when the time limit comes before the
// awaited scene has been reached and held long enough, 3 when it cannot start, and 128 plus the
// number after a signal.
int RunPlay(const PlayOptions& options) {
  PlayOptions o = options;
  if (o.scene.empty()) o.scene = o.game.startScene;
  std::string err;
  // With a level file the start scene is not loaded, so it is not checked either.
  if (!CheckInputs(o.contentDir, o.game, o.levelFile.empty() ? o.scene : "", 0, o.levelFile, o.scriptPath, o.fontPath,
                   &err)) {
    std::cerr << "pinfall: " << err << "\n";
    return 3;
  }
  Session s;
  WindowOptions wo;
  wo.width = o.width;
  wo.height = o.height;
  wo.vsync = o.vsync;
  if (!OpenGraphics(s, wo, &err)) {
    std::cerr << "pinfall: " << err << "\n";
    return 3;
  }
  int dw = 0, dh = 0;
  // The engine gets the size in pixels, which can be larger than the window's size on a
  // high-density display.
  s.window.DrawableSize(dw, dh);
  auto say = [](const std::string& line) { std::cout << line << std::endl; };
  MakeEngine(s, o.contentDir, dw, dh, o.seed, say);
  Engine& e = *s.engine;
  // How frames are paced: --fixed-step never waits for the clock.
  const char* pacing = s.window.vsync() ? (o.fixedStep ? ", vsync, fixed 1/60 s frames" : ", vsync")
                                        : (o.fixedStep ? ", no vsync, fixed 1/60 s frames as fast as it can"
                                                       : ", no vsync: paced by the clock");
  say("pinfall: " + s.renderer.description() + ", video \"" + s.window.videoDriver() + "\"" + pacing);

  std::string prefsPath = o.prefsPath.empty() ? FilePrefStore::DefaultPath() : o.prefsPath;
  // Preference trouble goes to stderr as well as the log: a player's
  // progress that is not being saved must not pass unnoticed.
  s.prefs = std::make_unique<FilePrefStore>(prefsPath, [&e](const std::string& l) {
    std::cerr << "pinfall: " << l << "\n";
    e.log().Write(l);
  });
  // The rising keys are registered before the engine gets the store, so no write through the
  // engine can come ahead of them.
  for (const auto& [key, most] : o.game.risingKeys) s.prefs->KeepRising(key, most);
  e.SetPrefs(s.prefs.get());
  // The hook sees the player's preferences, but runs before the clock, sound and input are set and
  // before a scene is loaded.
  if (o.beforeStart) o.beforeStart(e);
  e.SetClock(&s.systemClock);
  s.audio = std::make_unique<OpenAlAudio>([&e](const std::string& l) { e.log().Write(l); });
  s.audio->LoadSounds(o.contentDir);
  e.SetAudioDevice(s.audio.get());
  if (!o.fontPath.empty()) s.builder.mutableSettings().fontPath = o.fontPath;
  s.builder.LoadResources(o.contentDir, &e.log());
  s.sdl = std::make_unique<SdlInput>(e, s.window);
  // The script was already read once in CheckInputs; it is loaded again because ScriptInput needs
  // the engine of this run.
  if (!LoadScript(s, o.scriptPath, &err)) {
    std::cerr << "pinfall: " << err << "\n";
    return 3;
  }
  s.input = std::make_unique<CombinedInput>(*s.sdl, s.script.get());
  e.SetInputSource(s.input.get());
  SetUpTestAds(e, o.noAds, o.adAutoClose);

  // The first scene; while the front end is not there, the nearest thing.
  bool started = false;
  if (!o.levelFile.empty()) {
    started = SetUpRun(e, o.game, "", 1, o.levelFile, false, &err);
  } else if (SceneExists(o.contentDir, o.scene)) {
    started = e.LoadSceneNow(o.scene, &err);
  } else {
    for (const std::string& alt : o.game.standInScenes)
      if (SceneExists(o.contentDir, alt)) {
        e.log().Write("pinfall: the start scene \"" + o.scene + "\" is missing; starting with \"" + alt + "\"");
        started = e.LoadSceneNow(alt, &err);
        break;
      }
    std::string demo = o.contentDir + "/demo/Demo.json";
    if (!started && err.empty() && fs::exists(demo)) {
      e.log().Write("pinfall: the start scene \"" + o.scene + "\" is missing; playing the demo level");
      started = SetUpRun(e, o.game, "", 1, demo, true, &err);
    }
    if (!started && err.empty()) err = "no scene to start: content/scenes/" + o.scene + ".json is missing";
  }
  if (!started) {
    std::cerr << "pinfall: " << err << "\n";
    return 3;
  }

  DrawList list;
  const uint64_t freq = SDL_GetPerformanceFrequency();
  // Both start at the same count: `last` measures the frame that passed, `deadline` is when the
  // next one may begin.
  uint64_t last = SDL_GetPerformanceCounter(), deadline = last;
  uint64_t statsStart = last;
  int statsFrames = 0;
  bool first = true;
  // Below 0 until the awaited scene is first seen; it then keeps that moment, even if the scene
  // changes again.
  double reachedAt = -1;
  int code = 0;
  struct Pending {
    PlayOptions::Tap tap;
    bool down = false, done = false;
  };
  std::vector<Pending> taps;
  for (auto& t : o.taps) taps.push_back({t});
  while (true) {
    // Tap times count from the start of the run or, with an awaited scene, from when it was
    // reached; until then no tap is sent. A tap at 2 s with the scene reached at 5 s is pressed at
    // 7 s and released at 7.1 s.
    double base = o.untilScene.empty() ? 0.0 : reachedAt;
    if (base >= 0)
      for (auto& p : taps) {
        if (!p.down && e.realTime() >= base + p.tap.at) {
          PushPress(s.window, p.tap.x, p.tap.y, p.tap.touch, true);
          // Press and release are never sent in the same pass because of the `else`, so at least
          // one Step runs with the press down, however long the frames are.
          p.down = true;
        } else if (p.down && !p.done && e.realTime() >= base + p.tap.at + 0.1) {
          PushPress(s.window, p.tap.x, p.tap.y, p.tap.touch, false);
          p.done = true;
        }
      }
    uint64_t now = SDL_GetPerformanceCounter();
    // The first frame has nothing to measure from and takes 1/60 s. After a stall of 2 s the game
    // moves on by just 0.1 s.
    double dt = first || o.fixedStep ? kFrame : std::min(kLongestFrame, double(now - last) / double(freq));
    last = now;
    first = false;
    e.SetNextFrameTime(dt);
    e.Step();
    // Leaves before drawing, so the last step is not shown and the exit code stays 0.
    if (s.sdl->quitRequested() || e.quitRequested()) break;
    if (int sig = StopSignal()) {
      // The shell's convention for a run ended by a signal: signal 2 gives 130.
      code = 128 + sig;
      break;
    }

    // Asked again each frame, since the window may have been resized.
    s.window.DrawableSize(dw, dh);
    s.builder.Build(e, dw, dh, list);
    s.renderer.Render(list, s.builder.atlas(), 0);

    bool done = false;
    if (!o.untilScene.empty() && e.sceneName() == o.untilScene) {
      if (reachedAt < 0) reachedAt = e.realTime();
      // The scene must still be the current one when the extra wait is over. The small tolerance
      // keeps rounding in the summed frame times from costing one more frame.
      done = e.realTime() + 1e-9 >= reachedAt + o.untilSceneAfter;
    }
    // A limit of 0 or less means none. Reaching it is a normal end unless the run was waiting for
    // a scene.
    if (!done && o.timeLimit > 0 && e.realTime() >= o.timeLimit) {
      done = true;
      code = o.untilScene.empty() ? 0 : 2;
      if (!o.untilScene.empty())
        std::cerr << "pinfall: still in \"" << e.sceneName() << "\" at " << e.time() << " s, never reached \""
                  << o.untilScene << "\"\n";
    }
    // The pixels are read before the swap, because the back buffer's content is undefined after
    // it. A picture that cannot be written is reported but does not change the exit code.
    if (done && !o.shotAtEnd.empty()) {
      std::vector<uint8_t> px;
      s.renderer.ReadPixels(0, dw, dh, px);
      if (!WritePngFile(o.shotAtEnd, dw, dh, px, &err)) std::cerr << "pinfall: " << err << "\n";
    }
    s.window.Swap();
    if (done) break;

    ++statsFrames;
    uint64_t after = SDL_GetPerformanceCounter();
    // Measured over real time, not game time. The division uses the time that really passed, which
    // is somewhat more than 5 s, so the rate stays correct.
    if (o.stats && after - statsStart >= 5 * freq) {
      double secs = double(after - statsStart) / double(freq);
      char line[200];
      std::snprintf(line, sizeof line, "renderer: %.1f frames a second, %d draw calls, %d drops, scene \"%s\"",
                    double(statsFrames) / secs, list.drawCalls(), s.builder.stats().drops, e.sceneName().c_str());
      say(line);
      statsStart = after;
      statsFrames = 0;
    }
    if (!o.fixedStep) {
      // The engine's target frame rate (60 unless the game says otherwise);
      // vsync, when there is one, holds the swap to the display as well.
      int fps = e.targetFrameRate() > 0 ? e.targetFrameRate() : 60;
      uint64_t period = freq / uint64_t(fps);
      // Moves on by one period from the last deadline, not from now, so that small oversleeps do
      // not add up. At 60 frames a second, a frame that ends 1 ms late leaves the next one 1 ms
      // less to wait.
      deadline += period;
      if (after > deadline + period) deadline = after;  // fell behind: do not race to catch up
      SleepUntil(deadline);
    }
  }
  return code;
}

int RunShot(const ShotOptions& o) {
  std::string err;
  // NaN needs the isfinite test, since it would pass both comparisons.
  if (!std::isfinite(o.time) || o.time < 0 || o.time > kMaxGameTime) {
    std::cerr << "pinfall: --time must be 0 to 86400 seconds\n";
    return 3;
  }
  if (!CheckInputs(o.contentDir, o.game, o.scene, o.level, o.levelFile, o.scriptPath, o.fontPath, &err)) {
    std::cerr << "pinfall: " << err << "\n";
    return 3;
  }
  Session s;
  WindowOptions wo;
  // The window only supplies a graphics context, so it is hidden and tiny; the picture's size
  // comes from the options.
  wo.visible = false;
  wo.offscreen = true;
  wo.width = 64;
  wo.height = 64;
  wo.vsync = false;
  if (!OpenGraphics(s, wo, &err)) {
    // No EGL for the off-screen driver: a display will do, if there is one.
    std::string first = err;
    // The second try is still an invisible window, but on a real display. The first message is
    // kept, so that when both fail the user sees both reasons.
    wo.offscreen = false;
    err.clear();
    if (!OpenGraphics(s, wo, &err)) {
      std::cerr << "pinfall: cannot draw without a screen: " << first << "; nor with one: " << err << "\n";
      return 3;
    }
  }
  if (o.width < 16 || o.height < 16 || o.width > 8192 || o.height > 8192) {
    std::cerr << "pinfall: --width and --height must be 16 to 8192\n";
    return 3;
  }
  std::function<void(const std::string&)> logLine;
  // The log goes to stderr because stdout carries the JSON line of `stats`.
  if (!o.quiet) logLine = [](const std::string& l) { std::cerr << "log: " << l << "\n"; };
  MakeEngine(s, o.contentDir, o.width, o.height, o.seed, logLine);
  Engine& e = *s.engine;
  // Without a path the engine keeps the store it came with: unlike RunPlay, a shot does not fall
  // back to the player's default file.
  if (!o.prefsPath.empty()) {
    s.prefs = std::make_unique<FilePrefStore>(o.prefsPath, [&e](const std::string& l) {
      std::cerr << "pinfall: " << l << "\n";
      e.log().Write(l);
    });
    e.SetPrefs(s.prefs.get());
  }
  if (o.beforeSets) o.beforeSets(e);
  // Applied after the hook, so a value given in the options wins over one the hook set for the
  // same key.
  for (auto& [k, v] : o.prefsSet) e.prefs().SetInt(k, v);
  // Set before the scene loads, so that anything reading the clock during loading sees the chosen
  // start.
  s.manualClock.Set(o.clockStart);
  e.SetClock(&s.manualClock);
  if (!o.fontPath.empty()) s.builder.mutableSettings().fontPath = o.fontPath;
  s.builder.mutableSettings().planFill = o.planFill;
  s.builder.mutableSettings().pictures = o.pictures;
  s.builder.LoadResources(o.contentDir, &e.log());
  if (!LoadScript(s, o.scriptPath, &err)) {
    std::cerr << "pinfall: " << err << "\n";
    return 3;
  }
  // There is no window input here; without a script the engine's input source is left as it is.
  if (s.script) e.SetInputSource(s.script.get());
  SetUpTestAds(e, o.noAds, o.adAutoClose);
  if (!SetUpRun(e, o.game, o.scene, o.level, o.levelFile, o.bare, &err)) {
    std::cerr << "pinfall: " << err << "\n";
    return 3;
  }
  // Fixed frames, as the simulator runs: the same options give the same picture.
  while (true) {
    // At least one step runs, even for time 0, so there is a frame to draw. The manual clock then
    // moves by the same 1/60 s.
    e.Step();
    s.manualClock.Advance(kFrame);
    // Real time: a paused round still reaches the frame asked for.
    if (e.realTime() + kFrame > o.time + 1e-9 || e.quitRequested()) break;
    if (int sig = StopSignal()) {
      std::cerr << "pinfall: stopped by signal " << sig << " at " << e.realTime() << " s; no picture written\n";
      return 128 + sig;
    }
  }
  DrawList list;
  // Twice, as a running game has drawn the frame before: what stays put
  // between frames is drawn as it is then (picture_cache.h).
  s.builder.Build(e, o.width, o.height, list);
  s.builder.Build(e, o.width, o.height, list);
  std::vector<uint8_t> px;
  // If rendering fails, the write is skipped and no file is made.
  if (!s.renderer.RenderToPixels(list, s.builder.atlas(), px, &err) || !WritePngFile(o.out, o.width, o.height, px, &err)) {
    std::cerr << "pinfall: " << err << "\n";
    return 3;
  }
  // The picture is already written at this point; the exit code still reports that preferences
  // could not be saved.
  if (s.prefs && s.prefs->anyWriteFailed()) return 3;
  if (o.stats) {
    // These counts describe the last Build, the one that was drawn.
    const FrameStats& st = s.builder.stats();
    Json j = {{"out", o.out},          {"width", o.width},         {"height", o.height},
              {"scene", e.sceneName()}, {"time", e.time()}, {"outcome", e.outcome()},         {"drawCalls", list.drawCalls()},
              {"items", st.items},     {"culled", st.culled},      {"drops", st.drops},
              {"uiElements", st.uiElements}, {"vertices", st.vertices}};
    size_t indices = 0;
    for (auto& c : list.cmds) indices += c.indexCount;
    j["triangles"] = indices / 3;  // drawn: a software rasteriser pays for each
    // Pixels filled, in screens: what a software rasteriser pays for.
    FillCost f = MeasureFill(list);
    // Dividing by the picture's area makes sizes comparable: 1,843,200 blended pixels at 1280 by
    // 720 are 2 screens.
    const double screen = double(o.width) * double(o.height);
    j["fill"] = {{"blended", f.blended / screen},
                 {"opaque", f.opaque / screen},
                 {"atlas", f.atlas / screen},
                 {"field", f.field / screen}};
    std::cout << j.dump() << std::endl;
  }
  return 0;
}

}  // namespace pf
