// The engine: owns every scene object, runs the frame loop on one thread and
// gives behaviours time, physics, input, sound, the log, random numbers, the
// preference store, templates and scenes.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "platform/capture/screen_capture.h"
#include "platform/core/haptics.h"
#include "platform/content/template.h"
#include "platform/core/clock.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/core/random.h"
#include "platform/core/trace.h"
#include "platform/scene/game_object.h"

namespace pf {

class Physics;
class Camera;
class AudioDevice;
class ScreenCapture;
class TypeRegistry;
class UiInputSystem;
class AdServices;

struct EngineConfig {
  std::string contentDir = "content";
  int screenWidth = 720;   // pixels
  int screenHeight = 1280;
  double frameTime = 1.0 / 60.0;  // fixed frame time of headless runs
  double fixedTime = 1.0 / 60.0;  // physics step
  uint64_t seed = 1;
  std::string dataDir;  // the game's own files (screenshots); empty: the preference file's folder
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* current() { return current_; }
  uint32_t serial() const { return serial_; }
  const EngineConfig& config() const { return config_; }

  // Backends (not owned). Any may be null: the engine then does without.
  void SetInputSource(InputSource* s) { inputSource_ = s; }
  void SetAudioDevice(AudioDevice* d) { audioDevice_ = d; }
  AudioDevice* audioDevice() const { return audioDevice_; }
  void SetHaptics(Haptics* h) { haptics_ = h; }
  // Buzzes the device (if it can) and notes it in the trace.
  void Vibrate(int milliseconds) {
    Trace({{"ev", "vibrate"}, {"ms", milliseconds}});
    if (haptics_) haptics_->Vibrate(milliseconds);
  }
  void SetTraceSink(TraceSink* t) { traceSink_ = t; }
  void SetPrefs(PrefStore* p);
  void SetScreenCapture(ScreenCapture* c) { capture_ = c; }
  ScreenCapture* screenCapture() const { return capture_; }
  // The advertising SDKs (platform/ads/ads.h): the test-ad network unless a
  // backend or a test sets others (not owned; they must outlive the engine).
  AdServices& ads();
  void SetAdServices(AdServices* a) { ads_ = a; }

  // ---- time ----
  // Game time stands still while anything holds the clock (a pause panel, a
  // full-screen ad): no physics steps, no fixed updates, a frame time of 0,
  // and timed waits and scheduled calls stay where they are. Frames, input
  // and the UI go on, on real time.
  double time() const { return time_; }            // game time at the start of this frame
  float deltaTime() const {
    if (inFixed_) return float(config_.fixedTime);
    return heldThisFrame_ ? 0.0f : float(frameDelta_);
  }
  // Time of every frame since the engine started, held or not (UI motion,
  // input scripts, time limits of runs).
  double realTime() const { return realTime_; }
  float unscaledDeltaTime() const { return float(frameDelta_); }
  // Holds are named so that two reasons never release each other's. A hold
  // stops the clock from the next frame on; game time runs again from the
  // frame after the last one is released.
  void HoldGameTime(const std::string& reason);
  void ReleaseGameTime(const std::string& reason);
  bool gameTimeHeld() const { return !clockHolds_.empty(); }
  bool gameTimeHeldBy(const std::string& reason) const { return clockHolds_.count(reason) > 0; }
  float fixedDeltaTime() const { return float(config_.fixedTime); }
  uint64_t frameCount() const { return frame_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  int targetFrameRate() const { return targetFrameRate_; }
  // Overrides the next frame's duration (for tests of long frames).
  void SetNextFrameTime(double seconds) { nextFrameTime_ = seconds; }

  // ---- objects ----
  GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
  // Copies a template; every object of the copy is created and awake before
  // this returns.
  GameObject* Instantiate(const Template& t, Vec3 position, float rotation,
                          GameObject* parent = nullptr);
  GameObject* Instantiate(const Template& t, GameObject* parent = nullptr);  // template's own transform
  GameObject* Instantiate(GameObject* original, Vec3 position, float rotation,
                          GameObject* parent = nullptr);
  void Destroy(GameObject* o, double delay = 0);
  void DontDestroyOnLoad(GameObject* o);
  GameObject* Resolve(ObjectId id) const;

  GameObject* FindWithTag(const std::string& tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
  GameObject* Find(const std::string& name) const;
  template <class T> std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> out;
    ForEachObject([&](GameObject& o) {
      if (!o.activeInHierarchy()) return;
      for (auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    });
    return out;
  }
  template <class T> T* FindObjectOfType() const {
    auto v = FindObjectsOfType<T>();
    return v.empty() ? nullptr : v.front();
  }
  void ForEachObject(const std::function<void(GameObject&)>& fn) const;  // creation order
  std::vector<GameObject*> RootObjects() const;
  size_t objectCount() const { return liveCount_; }

  // ---- templates and scenes ----
  TemplateLibrary& templates() { return *templates_; }
  // "levels/Level 7" -> content/levels/Level 7.json; empty with an error on failure.
  Template LoadTemplate(const std::string& resourcePath, std::string* error = nullptr);
  // Switches scene at the end of this frame.
  void LoadScene(const std::string& name);
  // Switches at once (used to start a run); false with an error message.
  bool LoadSceneNow(const std::string& name, std::string* error = nullptr);
  const std::string& sceneName() const { return sceneName_; }
  // A scene load that failed at the end of a frame, if any.
  const std::string& lastSceneError() const { return sceneError_; }

  // ---- subsystems ----
  Physics& physics() { return *physics_; }
  Input& input() { return input_; }
  const Input& input() const { return input_; }
  Log& log() { return log_; }
  Random& random() { return random_; }
  PrefStore& prefs() { return *prefs_; }
  // Wall-clock time (platform/core/clock.h): the backend's clock, else a
  // manual one that stands at its start until moved.
  Clock& clock() { return clock_ ? *clock_ : defaultClock_; }
  void SetClock(Clock* c) { clock_ = c; }
  Camera* mainCamera() const;
  int screenWidth() const { return config_.screenWidth; }
  int screenHeight() const { return config_.screenHeight; }
  void SetScreenSize(int w, int h) { config_.screenWidth = w; config_.screenHeight = h; }

  // ---- screen capture ----
  // Asks for a PNG of this frame at `factor` times the screen size, written
  // once the frame is drawn. `file` is relative to dataDir(); a name that
  // would leave that folder is refused with a log line.
  void CaptureScreenshot(const std::string& file, int factor = 1);
  // The folder for the game's own files: the configured one, else the
  // folder of the preference file.
  std::string dataDir() const;

  // Trace events carry the frame and game time.
  void Trace(Json event);
  bool tracing() const { return traceSink_ != nullptr; }

  // ---- outcome of a round, for the simulator and tests ----
  // The game reports "won" or "lost"; the first report is the outcome.
  void ReportOutcome(const std::string& result);
  const std::string& outcome() const { return outcome_; }
  double outcomeTime() const { return outcomeTime_; }  // game time the outcome was reported
  void ClearOutcome() { outcome_.clear(); }

  // ---- the loop ----
  void Step();  // one frame
  void RunFrames(int n) { for (int i = 0; i < n; ++i) Step(); }
  void RunFor(double seconds);
  bool quitRequested() const { return quit_; }
  // Called at the end of every frame, after the scene switch (the simulator
  // takes its snapshots here).
  std::function<void()> onFrameEnd;
  void Quit() { quit_ = true; }

  // Internal hooks used by components.
  void StartRoutine(Component* owner, Routine r);
  void ScheduleCall(Component* owner, const std::string& name, double delay, double period,
                    std::function<void()> fn);
  void CancelCalls(Component* owner, const std::string* name);
  bool IsScheduled(const Component* owner, const std::string& name) const;
  void AwakeComponent(Component* c);
  void QueueStart(Component* c);
  void NotifyActivated(GameObject* o);
  // Physics set-up and Awake of a component added to a live object.
  void SetUpComponent(Component* c);

 private:
  struct Slot {
    std::unique_ptr<GameObject> object;
    uint32_t generation = 1;
  };
  struct RunningRoutine {
    ObjRef owner;
    Component* component;
    Routine routine;
    double resumeAt = 0;
    uint64_t resumeFrame = 0;
    bool waitTime = false;
  };
  struct ScheduledCall {
    ObjRef owner;
    const Component* component;
    std::string name;
    double due;
    double period;  // <= 0: once
    uint64_t seq;
    std::function<void()> fn;
    bool cancelled = false;
  };
  struct DelayedDestroy { ObjRef target; double due; uint64_t seq; };

  friend class GameObject;
  GameObject* Instantiate(const Template& t, GameObject* parent, const Vec3* position, const float* rotation);
  // Copies several nodes of `t` as one copy: references between them resolve
  // (a scene's top-level objects), and none is awake before all have fields.
  GameObject* InstantiateNodes(const Template& t, const std::vector<const TemplateNode*>& nodes,
                               GameObject* parent, const Vec3* position, const float* rotation);
  GameObject* NewObject(const std::string& name, GameObject* parent);
  void MarkDestroy(GameObject* o);
  void FlushDestroyed();
  void ReallyDestroy(GameObject* o);
  void RunPendingStarts();
  void RunRoutines();
  void RunScheduled();
  void RunDelayedDestroys();
  void DoSceneSwitch();
  bool InstantiateScene(const std::string& name, std::string* error);
  void WriteCaptures();

  static Engine* current_;
  static uint32_t nextSerial_;
  uint32_t serial_;
  EngineConfig config_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<GameObject*> order_;  // live objects, creation order
  size_t liveCount_ = 0;
  uint64_t createSeq_ = 0;
  std::vector<GameObject*> pendingDestroy_;
  std::deque<Component*> startQueue_;
  std::vector<std::unique_ptr<RunningRoutine>> routines_;
  std::vector<ScheduledCall> calls_;
  uint64_t callSeq_ = 0;
  std::vector<DelayedDestroy> delayedDestroys_;
  uint64_t destroySeq_ = 0;

  double time_ = 0;
  double realTime_ = 0;
  std::set<std::string> clockHolds_;
  bool heldThisFrame_ = false;
  double frameDelta_ = 1.0 / 60.0;
  double fixedAccumulator_ = 0;
  std::optional<double> nextFrameTime_;
  uint64_t frame_ = 0;
  bool inFixed_ = false;
  bool instantiating_ = false;
  int targetFrameRate_ = -1;
  bool quit_ = false;

  std::string outcome_;
  double outcomeTime_ = 0;
  std::string sceneName_;
  std::optional<std::string> pendingScene_;
  std::string sceneError_;

  std::unique_ptr<Physics> physics_;
  std::unique_ptr<TemplateLibrary> templates_;
  Input input_;
  Log log_;
  Random random_;
  MemoryPrefStore memoryPrefs_;
  ManualClock defaultClock_;
  Clock* clock_ = nullptr;
  PrefStore* prefs_ = &memoryPrefs_;
  InputSource* inputSource_ = nullptr;
  AudioDevice* audioDevice_ = nullptr;
  Haptics* haptics_ = nullptr;
  TraceSink* traceSink_ = nullptr;
  ScreenCapture* capture_ = nullptr;
  std::vector<CaptureRequest> captures_;
  std::unique_ptr<UiInputSystem> uiInput_;
  std::unique_ptr<AdServices> defaultAds_;
  AdServices* ads_ = nullptr;
};

}  // namespace pf
