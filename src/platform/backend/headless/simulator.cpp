/*
 * Runs a scene or a level without a window and reports it as JSON lines plus a result.
 * RunSimulation checks the options, builds an engine around a trace, a silent sound device and a
 * clock it moves by hand, then sets up preferences and input before it loads anything. It then
 * steps frames until the round is decided, time runs out, the game quits or a signal arrives.
 * Snapshots taken on the way go into the same trace as events and log lines.
 */
#include "platform/backend/headless/simulator.h"
#include <algorithm>
#include <cmath>
#include <memory>
#include "platform/ads/test_ad_network.h"
#include "platform/backend/headless/null_audio.h"
#include "platform/backend/headless/script_input.h"
#include "platform/content/template.h"
#include "platform/core/read_file.h"
#include "platform/core/stop_signal.h"
#include "platform/physics/layers.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"

namespace pf {

namespace {

class StreamTrace : public TraceSink {
 public:
  explicit StreamTrace(std::ostream& out) : out_(out) {}
  void Emit(const Json& e) override { out_ << e.dump() << '\n'; }
 private:
  std::ostream& out_;
};

// Rounds to four decimals, so 1.23456 becomes 1.2346 and tiny float differences mostly stay out of
// the snapshots.
double R4(double v) { return std::round(v * 10000.0) / 10000.0; }

// Lists the objects whose name or tag equals one of the words in of; an empty list lets all of
// them through. Inactive objects that ForEachObject visits are kept and marked by "active".
Json Snapshot(Engine& engine, const std::vector<std::string>& of) {
  Json objs = Json::array();
  engine.ForEachObject([&](GameObject& o) {
    if (!of.empty()) {
      bool match = false;
      for (auto& n : of) if (o.name() == n || o.tag() == n) match = true;
      // Leaves the lambda for this object alone; the walk goes on with the next.
      if (!match) return;
    }
    Json j;
    j["name"] = o.name();
    j["path"] = o.PathName();
    j["tag"] = o.tag();
    j["layer"] = LayerToName(o.layer());
    j["active"] = o.activeInHierarchy();
    Vec3 p = o.position();
    j["position"] = Json::array({R4(p.x), R4(p.y), R4(p.z)});
    Json comps = Json::object();
    for (auto& c : o.components()) {
      Json f = ComponentFields(*c);
      // Components without fields are left out, and an object with none to show gets no
      // "components" key at all.
      if (!f.empty()) comps[c->typeName()] = f;
    }
    if (!comps.empty()) j["components"] = comps;
    objs.push_back(j);
  });
  return objs;
}

}  // namespace

SimResult RunSimulation(const SimOptions& opt, std::ostream& traceOut) {
  // The exit code starts at 3, so the early returns below need to set just the error text.
  SimResult res;
  // A day of game time at most; NaN fails every comparison, so ask for
  // finite values explicitly.
  if (!std::isfinite(opt.timeLimit) || opt.timeLimit <= 0 || opt.timeLimit > kMaxGameTime) {
    res.error = "--time must be above 0 and at most 86400 seconds";
    return res;
  }
  if (!std::isfinite(opt.after) || opt.after < 0 || opt.after > kMaxGameTime) {
    res.error = "--after must be 0 to 86400 seconds";
    return res;
  }
  for (double t : opt.snapshots)
    if (!std::isfinite(t) || t < 0 || t > kMaxGameTime) {
      res.error = "--snapshot times must be 0 to 86400 seconds";
      return res;
    }
  EngineConfig cfg;
  cfg.contentDir = opt.contentDir;
  cfg.seed = opt.seed;
  // Everything the engine calls into is declared before it: the engine goes
  // first, and the OnDestroy calls of its objects still find sound, trace,
  // preferences and input alive.
  StreamTrace trace(traceOut);
  NullAudioDevice audio;
  // These two need the engine to be built, so they are filled further down, but they are declared
  // here to outlive it.
  std::unique_ptr<FilePrefStore> filePrefs;
  std::unique_ptr<ScriptInput> input;
  Engine engine(cfg);
  engine.SetTraceSink(&trace);
  engine.SetAudioDevice(&audio);
  // Log lines join the trace, in order with the events around them.
  engine.log().AddSink([&](const std::string& line) { engine.Trace({{"ev", "log"}, {"msg", line}}); });
  ManualClock clock(opt.clockStart);
  engine.SetClock(&clock);

  if (!opt.prefsPath.empty()) {
    filePrefs = std::make_unique<FilePrefStore>(opt.prefsPath, [&](const std::string& l) {
      // Each problem goes two ways: to the caller through the result, and through the log into the
      // trace.
      res.prefsProblems.push_back(l);
      engine.log().Write(l);
    });
    engine.SetPrefs(filePrefs.get());
  }
  if (opt.beforeSets) opt.beforeSets(engine);
  for (auto& [k, v] : opt.prefsSet) engine.prefs().SetInt(k, v);
  // Attached after the starting values are written, so the trace shows the writes of the run and
  // not its setup.
  engine.prefs().onWrite = [&](const std::string& k, int32_t v) {
    engine.Trace({{"ev", "pref"}, {"key", k}, {"value", v}});
  };

  // Input script.
  std::string err;
  std::optional<InputScript> script;
  // A path wins over text. With neither, parsing yields a script without events, so an input
  // source exists in every run that gets past here.
  if (!opt.scriptPath.empty()) script = InputScript::Load(opt.scriptPath, &err);
  else script = InputScript::Parse(opt.scriptText, "script", &err);
  if (!script) {
    res.error = err;
    return res;
  }
  input = std::make_unique<ScriptInput>(engine, *script);
  engine.SetInputSource(input.get());

  // Test ads close by themselves so scripted rounds go on.
  if (auto* net = dynamic_cast<TestAdNetwork*>(&engine.ads())) {
    net->SetEnabled(!opt.noAds);
    net->SetAutoClose(opt.adAutoClose);
  }

  // What to run.
  int level = opt.level;
  if (!opt.levelFile.empty()) {
    Template t = engine.templates().LoadFile(opt.levelFile, &err);
    if (!t) { res.error = err; return res; }
    if (level <= 0) level = 1;
    // Stored under the name of a numbered level, so the loading below picks up this file in place
    // of the game's own level. Without a number it plays as level 1.
    engine.templates().Put(opt.game.LevelTemplate(level), t);
  }
  if (!opt.scene.empty()) {
    if (!engine.LoadSceneNow(opt.scene, &err)) { res.error = err; return res; }
  } else if (level > 0) {
    // A level that cannot be loaded is an error now, not a round that waits
    // out its time with the message buried in the trace.
    if (!engine.LoadTemplate(opt.game.LevelTemplate(level), &err)) {
      res.error = "level " + std::to_string(level) + ": " + err;
      return res;
    }
    // Written before the game scene is loaded, so that code run by the loading can already read
    // which level to play.
    if (!opt.game.levelKey.empty()) engine.prefs().SetInt(opt.game.levelKey, level);
    bool inScene = !opt.bare && !opt.game.gameScene.empty();
    Template game = inScene ? engine.templates().LoadScene(opt.game.gameScene, &err) : nullptr;
    if (game) {
      if (!engine.LoadSceneNow(opt.game.gameScene, &err)) { res.error = err; return res; }
    } else {
      // A game scene that is missing falls back to the bare level; any other load error ends the
      // run. The choice rests on the words "is missing" in the message, so changing that text in
      // the loader changes what happens here.
      if (inScene && err.find("is missing") == std::string::npos) { res.error = err; return res; }
      // The level alone, under a default camera.
      Template t = engine.LoadTemplate(opt.game.LevelTemplate(level), &err);
      if (!t) { res.error = err; return res; }
      // No scene is loaded on this path, so the trace gets a made-up name such as "(level 7)".
      engine.Trace({{"ev", "scene"}, {"name", "(level " + std::to_string(level) + ")"}});
      GameObject* cam = engine.CreateObject("Main Camera");
      cam->SetTag("MainCamera");
      cam->SetPosition({0, 0, -10});
      cam->AddComponent<Camera>()->orthographicSize = 8;
      engine.Instantiate(t, nullptr);
    }
  } else {
    res.error = "nothing to run: give a scene, a level number or a level file";
    return res;
  }

  std::vector<double> shots = opt.snapshots;
  // Sorted so that nextShot can move through the times in one pass.
  std::sort(shots.begin(), shots.end());
  size_t nextShot = 0;
  // Below zero means not decided yet.
  double decidedAt = -1;
  const double dt = cfg.frameTime;
  // Runs are timed in real time: a held game clock (a pause, an ad) must not
  // keep them going for ever.
  engine.onFrameEnd = [&] {
    double t = engine.realTime();
    // A loop, since several times can fall due in one frame: 0.5 given twice writes two snapshots.
    while (nextShot < shots.size() && t + 1e-9 >= shots[nextShot]) {
      engine.Trace({{"ev", "snapshot"}, {"objects", Snapshot(engine, opt.snapshotOf)}});
      ++nextShot;
    }
  };
  while (true) {
    engine.Step();
    if (opt.afterFrame) opt.afterFrame(engine);
    // The wall clock moves after the step, so the first frame still sees clockStart.
    clock.Advance(dt);
    double t = engine.realTime();
    // Keeps the time of the first outcome. Decided at 12 with after = 2, the run goes on until 14,
    // unless another check stops it sooner.
    if (!engine.outcome().empty() && decidedAt < 0) decidedAt = t;
    if (opt.untilDecided && decidedAt >= 0 && t + 1e-9 >= decidedAt + opt.after) break;
    // Stops when one more frame would pass the limit. The checks come after the step, so even a
    // very short limit runs one frame.
    if (t + dt > opt.timeLimit + 1e-9) break;
    if (engine.quitRequested()) break;
    if (StopSignal() != 0) break;
  }
  for (auto& p : input->problems()) engine.Trace({{"ev", "script"}, {"problem", p}});
  // The handler refers to locals declared after the engine, which are destroyed before it.
  engine.onFrameEnd = nullptr;
  if (opt.snapshotAtEnd) engine.Trace({{"ev", "snapshot"}, {"objects", Snapshot(engine, opt.snapshotOf)}});
  res.outcome = engine.outcome();
  // This is game time, while the limits above use real time, so a run with pauses can end with a
  // smaller number than its limit.
  res.endTime = engine.time();
  res.exitCode = res.outcome == "won" ? 0 : res.outcome == "lost" ? 1 : 2;
  // Read again here, so a signal that came after the loop's last check still counts. Signal 15
  // gives exit code 143, whatever the outcome was.
  res.stoppedBy = StopSignal();
  if (res.stoppedBy != 0) {
    res.exitCode = 128 + res.stoppedBy;
    engine.Trace({{"ev", "end"}, {"outcome", "stopped"}, {"signal", res.stoppedBy}});
    return res;
  }
  engine.Trace({{"ev", "end"}, {"outcome", res.outcome.empty() ? "undecided" : res.outcome}});
  // Progress that did not reach the disk is an error, whatever the round did.
  if (filePrefs && filePrefs->anyWriteFailed()) res.exitCode = 3;
  return res;
}

}  // namespace pf
