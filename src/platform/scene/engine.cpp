/*
 * Runs the frame loop and keeps scene objects in numbered slots that handles look up by index,
 * generation and engine serial. Step moves the clocks on, takes input, runs pending Starts, fixed
 * updates with physics, Updates, scheduled calls and routines, then frees what was destroyed,
 * writes captures and switches scene. Destruction has two stages: MarkDestroy only flags a
 * subtree, and FlushDestroyed later calls OnDestroy and frees the memory, so loops over objects
 * can go on while behaviours destroy things. Components reach the start queue once awake, and get
 * Update only after Start.
 */
#include "platform/scene/engine.h"
#include <algorithm>
#include <unordered_set>
#include "platform/ads/test_ad_network.h"
#include "platform/physics/physics.h"
#include "platform/core/check.h"
#include "platform/scene/camera.h"
#include "platform/ui/ui.h"

namespace pf {

Engine* Engine::current_ = nullptr;
uint32_t Engine::nextSerial_ = 1;

// The serial test keeps a handle made by one engine from matching an object in the same slot of
// another engine.
GameObject* ResolveObject(ObjectId id) {
  Engine* e = Engine::current();
  if (!e || id.engine != e->serial()) return nullptr;
  return e->Resolve(id);
}

Engine& Component::engine() const { return object_->engine(); }
void Component::StartCoroutine(Routine r) { engine().StartRoutine(this, std::move(r)); }
// Passes a period of 0, which RunScheduled takes as a call that fires once.
void Component::Invoke(const std::string& name, double delay, std::function<void()> fn) {
  engine().ScheduleCall(this, name, delay, 0, std::move(fn));
}
void Component::InvokeRepeating(const std::string& name, double delay, double period,
                                std::function<void()> fn) {
  engine().ScheduleCall(this, name, delay, period, std::move(fn));
}
void Component::CancelInvoke(const std::string& name) { engine().CancelCalls(this, &name); }
void Component::CancelInvoke() { engine().CancelCalls(this, nullptr); }
bool Component::IsInvoking(const std::string& name) const { return engine().IsScheduled(this, name); }

Engine::Engine(EngineConfig config) : serial_(nextSerial_++), config_(std::move(config)) {
  // The newest engine becomes the current one. Step sets this again, so several engines can be
  // stepped in turn.
  current_ = this;
  frameDelta_ = config_.frameTime;
  random_.Seed(config_.seed);
  physics_ = std::make_unique<Physics>(*this);
  templates_ = std::make_unique<TemplateLibrary>(config_.contentDir);
  uiInput_ = std::make_unique<UiInputSystem>();
  slots_.emplace_back();  // index 0 is never used
  // Misuse found by engine checks is told in this engine's log and trace.
  SetCheckReport(this, [this](const std::string& line) {
    log_.Write(line);
    Trace({{"ev", "error"}, {"msg", line}});
  });
}

Engine::~Engine() {
  // Tear down objects while the engine is still current, so OnDestroy and
  // handle checks see a consistent world.
  for (auto* o : std::vector<GameObject*>(order_)) MarkDestroy(o);
  FlushDestroyed();
  // Routines and calls are released here, while physics, input and the log still exist. Left to
  // member destruction they would go after those, since they are declared before them.
  routines_.clear();
  calls_.clear();
  if (current_ == this) current_ = nullptr;
  ClearCheckReport(this);
}

// The default network is built on first use. Step updates only ads_, so it costs nothing until
// someone asks for it or sets another.
AdServices& Engine::ads() {
  if (!ads_) {
    defaultAds_ = std::make_unique<TestAdNetwork>(*this);
    ads_ = defaultAds_.get();
  }
  return *ads_;
}

void Engine::SetPrefs(PrefStore* p) {
  prefs_ = p ? p : &memoryPrefs_;
}

// Stamps the event with frame and game time, the latter rounded to milliseconds (1.23456 becomes
// 1.235). The event's own keys are copied last, so a key named "frame" or "t" would replace the
// stamp.
void Engine::Trace(Json event) {
  if (!traceSink_) return;
  Json e;
  e["frame"] = frame_;
  e["t"] = std::round(time_ * 1000.0) / 1000.0;
  for (auto it = event.begin(); it != event.end(); ++it) e[it.key()] = it.value();
  traceSink_->Emit(e);
}

// The first report fixes the result and its time until ClearOutcome empties it. Later reports
// still reach the trace.
void Engine::ReportOutcome(const std::string& result) {
  if (outcome_.empty()) {
    outcome_ = result;
    outcomeTime_ = time_;
  }
  Trace({{"ev", "outcome"}, {"result", result}});
}

// ---------------------------------------------------------------------------
// Objects

GameObject* Engine::NewObject(const std::string& name, GameObject* parent) {
  uint32_t index;
  if (!freeSlots_.empty()) {
    // The slot freed last is reused first. Its generation was raised when it was freed, so the new
    // id differs from ids of the former object.
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = uint32_t(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  ObjectId id{index, s.generation, serial_};
  s.object = std::make_unique<GameObject>(*this, id, name);
  GameObject* o = s.object.get();
  o->createdSeq_ = ++createSeq_;
  order_.push_back(o);
  ++liveCount_;
  if (parent) {
    o->parent_ = parent;
    parent->children_.push_back(o);
  }
  return o;
}

GameObject* Engine::CreateObject(const std::string& name, GameObject* parent) {
  return NewObject(name, parent);
}

// An id matches only while its slot still has the same generation. With index 5 and generation 1,
// the lookup gives null once that object is freed, because the slot has moved on to generation 2.
// An object that is only marked for destruction still resolves until the flush.
GameObject* Engine::Resolve(ObjectId id) const {
  if (id.engine != serial_ || id.index == 0 || id.index >= slots_.size()) return nullptr;
  const Slot& s = slots_[id.index];
  if (s.generation != id.generation || !s.object) return nullptr;
  return s.object.get();
}

void Engine::Destroy(GameObject* o, double delay) {
  if (!o) return;
  if (delay > 0) {
    // A reference is kept instead of a raw pointer, so a target destroyed earlier by other means
    // is simply dropped when the delay is looked at. The due time is game time and waits while the
    // clock is held.
    delayedDestroys_.push_back({ObjRef(o), time_ + delay, ++destroySeq_});
    return;
  }
  MarkDestroy(o);
}

// Flags the object and everything below it, parents first. The early return keeps an object from
// being queued, and so freed, twice.
void Engine::MarkDestroy(GameObject* o) {
  if (o->pendingDestroy_) return;
  o->pendingDestroy_ = true;
  pendingDestroy_.push_back(o);
  for (auto* c : o->children_) MarkDestroy(c);
}

void Engine::ReallyDestroy(GameObject* o) {
  for (auto& c : o->components_)
    if (c->awoken_) c->OnDestroy();
  physics_->OnObjectDestroyed(*o);
}

void Engine::FlushDestroyed() {
  // OnDestroy may destroy further objects. Those land in the emptied pendingDestroy_ and are
  // handled as another batch, so the list is empty on return.
  while (!pendingDestroy_.empty()) {
    std::vector<GameObject*> batch;
    batch.swap(pendingDestroy_);
    // Children were marked after their parents; free them first.
    for (auto it = batch.rbegin(); it != batch.rend(); ++it) ReallyDestroy(*it);
    // The queue holds raw component pointers, so entries of dying objects must leave before the
    // components are freed below.
    startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(),
                                     [](Component* c) { return c->object_->pendingDestroy_; }),
                      startQueue_.end());
    for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
      GameObject* o = *it;
      // Only a surviving parent needs its child list repaired. A dying parent clears its own list.
      if (o->parent_ && !o->parent_->pendingDestroy_) {
        auto& sib = o->parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
      }
      o->children_.clear();
      o->parent_ = nullptr;
    }
    // Out of the creation order before they are freed: nothing may read a
    // freed object, not even to ask whether it is gone.
    std::unordered_set<GameObject*> freeing(batch.begin(), batch.end());
    order_.erase(std::remove_if(order_.begin(), order_.end(),
                                [&](GameObject* o) { return freeing.count(o) > 0; }),
                 order_.end());
    for (auto* o : batch) {
      ObjectId id = o->id_;
      // Components are destroyed while their object still sits in its slot.
      o->components_.clear();
      Slot& s = slots_[id.index];
      s.object.reset();
      // Raising the generation makes every id handed out for the old object stale. On wrap-around
      // 0 is skipped, so the value after 4294967295 is 1.
      ++s.generation;
      if (s.generation == 0) s.generation = 1;
      freeSlots_.push_back(id.index);
      --liveCount_;
    }
  }
  // Drop work whose owner is gone.
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                 [](auto& r) { return !r->owner; }),
                  routines_.end());
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(),
                              [](auto& c) { return c.cancelled || !c.owner; }),
               calls_.end());
}

// The flag goes on the root because LoadSceneNow tests only top-level objects. The whole tree
// around the object therefore survives a scene switch.
void Engine::DontDestroyOnLoad(GameObject* o) {
  if (!o) return;
  GameObject* r = o->root();
  r->dontDestroyOnLoad_ = true;
}

void Engine::ForEachObject(const std::function<void(GameObject&)>& fn) const {
  // By index: `fn` may create objects, which appends to the order.
  for (size_t i = 0, n = order_.size(); i < n && i < order_.size(); ++i) fn(*order_[i]);
}

std::vector<GameObject*> Engine::RootObjects() const {
  std::vector<GameObject*> out;
  for (auto* o : order_)
    if (!o->parent_) out.push_back(o);
  return out;
}

GameObject* Engine::FindWithTag(const std::string& tag) const {
  for (auto* o : order_)
    if (o->tag_ == tag && o->activeInHierarchy()) return o;
  return nullptr;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(const std::string& tag) const {
  std::vector<GameObject*> out;
  for (auto* o : order_)
    if (o->tag_ == tag && o->activeInHierarchy()) out.push_back(o);
  return out;
}

GameObject* Engine::Find(const std::string& name) const {
  for (auto* o : order_)
    if (o->name_ == name && o->activeInHierarchy()) return o;
  return nullptr;
}

// An active camera on an object tagged "MainCamera" wins even if others were created earlier.
// Without one, the first active camera in creation order is used, and null means there is none.
Camera* Engine::mainCamera() const {
  Camera* first = nullptr;
  for (auto* o : order_) {
    if (!o->activeInHierarchy()) continue;
    if (auto* c = o->GetComponent<Camera>()) {
      if (o->tag_ == "MainCamera") return c;
      if (!first) first = c;
    }
  }
  return first;
}

// ---------------------------------------------------------------------------
// Lifecycle

void Engine::AwakeComponent(Component* c) {
  if (c->awoken_) return;
  // Set before the call, so that an Awake which leads back here does not run a second time.
  c->awoken_ = true;
  c->Awake();
  QueueStart(c);
}

void Engine::QueueStart(Component* c) {
  if (c->startQueued_ || c->started_) return;
  c->startQueued_ = true;
  startQueue_.push_back(c);
}

void Engine::NotifyActivated(GameObject* o) {
  // Objects created inactive wake on their first activation.
  std::function<void(GameObject*)> visit = [&](GameObject* g) {
    // An inactive object ends the walk for its whole branch. Its children are visited when it is
    // activated itself.
    if (!g->active_) return;
    if (g->awakePending_) {
      g->awakePending_ = false;
      // Awake may add components to this object, so the loop runs over a copy of the list.
      for (auto& c : std::vector<Component*>([&] {
             std::vector<Component*> v;
             for (auto& u : g->components_) v.push_back(u.get());
             return v;
           }()))
        AwakeComponent(c);
    }
    // Picks up components that are awake but whose Start was passed over while the object was
    // inactive.
    for (auto& u : g->components_)
      if (u->awoken_ && !u->started_) QueueStart(u.get());
    for (auto* ch : std::vector<GameObject*>(g->children_)) visit(ch);
  };
  visit(o);
}

void Engine::RunPendingStarts() {
  // A Start may create objects that queue Starts of their own. The loop goes on until none are
  // left, so these start in the same call.
  while (!startQueue_.empty()) {
    std::deque<Component*> batch;
    batch.swap(startQueue_);
    for (auto* c : batch) {
      // Entries of freed objects are removed when they are freed.
      GameObject* owner = c->object_;
      // Cleared before the tests below. If the object is inactive, NotifyActivated can then queue
      // the component again, whereas a flag left set would keep QueueStart from accepting it.
      c->startQueued_ = false;
      if (owner->pendingDestroy_) continue;
      if (!owner->activeInHierarchy()) continue;  // starts when it first runs
      if (c->started_) continue;
      c->started_ = true;
      c->Start();
    }
  }
}

void Engine::StartRoutine(Component* owner, Routine r) {
  if (!r.Valid()) return;
  auto rr = std::make_unique<RunningRoutine>();
  rr->owner = ObjRef(&owner->gameObject());
  rr->component = owner;
  rr->routine = std::move(r);
  // The routine runs up to its first pause inside this call. Only one that paused is stored.
  if (!rr->routine.Resume()) return;  // ended without pausing
  RunningRoutine* raw = rr.get();
  auto set = [this](RunningRoutine* x) {
    // Waiting for at least the next frame keeps a routine started in Update from being resumed
    // again by RunRoutines in the same frame.
    x->resumeFrame = frame_ + 1;
    x->waitTime = x->routine.PendingWait() == Routine::Wait::Seconds;
    x->resumeAt = time_ + x->routine.PendingSeconds();
  };
  set(raw);
  routines_.push_back(std::move(rr));
}

void Engine::RunRoutines() {
  // The count is taken up front, so routines started by a resumed routine are not visited in this
  // pass.
  size_t n = routines_.size();
  for (size_t i = 0; i < n && i < routines_.size(); ++i) {
    RunningRoutine* r = routines_[i].get();
    if (!r->owner || r->routine.Done()) continue;
    if (frame_ < r->resumeFrame) continue;
    if (r->waitTime && time_ + 1e-9 < r->resumeAt) continue;
    if (!r->routine.Resume()) continue;
    r->resumeFrame = frame_ + 1;
    r->waitTime = r->routine.PendingWait() == Routine::Wait::Seconds;
    r->resumeAt = time_ + r->routine.PendingSeconds();
  }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                 [](auto& r) { return !r->owner || r->routine.Done(); }),
                  routines_.end());
}

void Engine::ScheduleCall(Component* owner, const std::string& name, double delay, double period,
                          std::function<void()> fn) {
  calls_.push_back(ScheduledCall{ObjRef(&owner->gameObject()), owner, name, time_ + delay,
                                 period, ++callSeq_, std::move(fn)});
}

// Only marks the entries, which makes it usable from inside a running call. RunScheduled and
// FlushDestroyed erase them later. A null name cancels all calls of the component.
void Engine::CancelCalls(Component* owner, const std::string* name) {
  for (auto& c : calls_)
    if (c.component == owner && (!name || c.name == *name)) c.cancelled = true;
}

bool Engine::IsScheduled(const Component* owner, const std::string& name) const {
  for (auto& c : calls_)
    if (c.component == owner && c.name == name && !c.cancelled && c.owner) return true;
  return false;
}

void Engine::RunScheduled() {
  // Fire in order of due time, then of scheduling; each call at most once a frame.
  std::vector<size_t> due;
  for (size_t i = 0; i < calls_.size(); ++i)
    if (!calls_[i].cancelled && calls_[i].due <= time_ + 1e-6) due.push_back(i);
  std::sort(due.begin(), due.end(), [this](size_t a, size_t b) {
    if (calls_[a].due != calls_[b].due) return calls_[a].due < calls_[b].due;
    return calls_[a].seq < calls_[b].seq;
  });
  std::vector<uint64_t> seqs;
  for (size_t i : due) seqs.push_back(calls_[i].seq);
  for (uint64_t seq : seqs) {
    // calls_ may grow while calls run; find by sequence number.
    auto it = std::find_if(calls_.begin(), calls_.end(), [&](auto& c) { return c.seq == seq; });
    if (it == calls_.end() || it->cancelled) continue;
    GameObject* o = it->owner.get();
    if (!o || o->pendingDestroy_) { it->cancelled = true; continue; }
    auto fn = it->fn;  // the call may cancel itself
    // The next due time follows from the last one, not from the current time, so late frames cause
    // no drift. With a period of 0.1, a call due at 1.0 and run at 1.35 is next due at 1.1 and
    // fires again in the following frame, until it has caught up.
    if (it->period > 0) it->due += it->period;
    else it->cancelled = true;
    fn();
  }
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(),
                              [](auto& c) { return c.cancelled || !c.owner; }),
               calls_.end());
}

void Engine::RunDelayedDestroys() {
  std::vector<DelayedDestroy> keep;
  std::vector<DelayedDestroy> now;
  for (auto& d : delayedDestroys_) {
    if (!d.target) continue;
    if (d.due <= time_ + 1e-9) now.push_back(d);
    else keep.push_back(d);
  }
  delayedDestroys_.swap(keep);
  for (auto& d : now)
    if (auto* o = d.target.get()) MarkDestroy(o);
}

void Engine::Step() {
  current_ = this;
  // Each frame first adds the length of the one before. The very first has none before it and so
  // stays at time 0.
  if (frame_ > 0) {
    realTime_ += frameDelta_;
    // A frame that began with the clock held added no game time.
    if (!heldThisFrame_) time_ += frameDelta_;
  }
  // Sampled once per frame. A hold or release made by a behaviour takes effect at the next Step,
  // and the clock cannot change halfway through a frame.
  heldThisFrame_ = gameTimeHeld();
  frameDelta_ = nextFrameTime_.value_or(config_.frameTime);
  nextFrameTime_.reset();
  // The first frame's time is 0; each later frame starts one delta later.
  input_.BeginFrame();
  if (inputSource_) inputSource_->Poll(input_, realTime_, frame_);
  // Buttons take the pointer first; ad SDK events arrive here, never from
  // inside an SDK call.
  uiInput_->Process(*this);
  if (ads_) ads_->Update(*this);

  RunPendingStarts();

  if (!heldThisFrame_) fixedAccumulator_ += frameDelta_;
  const double h = config_.fixedTime;
  // Runs as many physics steps as the collected time allows and carries the rest over. With steps
  // of 1/60 s, a frame of 0.05 s gives three, while one of 0.02 s gives one and leaves about
  // 0.0033 s. The small tolerance absorbs rounding in the sums.
  while (fixedAccumulator_ + 1e-9 >= h) {
    fixedAccumulator_ -= h;
    inFixed_ = true;
    // Looping over a copy lets FixedUpdate create objects without disturbing the iteration. New
    // ones join from the next pass on.
    for (auto* o : std::vector<GameObject*>(order_)) {
      if (o->pendingDestroy_ || !o->activeInHierarchy()) continue;
      for (size_t i = 0; i < o->components_.size(); ++i) {
        Component* c = o->components_[i].get();
        if (c->started_) c->FixedUpdate();
      }
    }
    physics_->Step(float(h));
    physics_->SyncTransforms();
    physics_->DeliverContacts();
    inFixed_ = false;
    // Objects destroyed by fixed updates or contacts are freed before the next physics step, and
    // new ones get their Start before it.
    FlushDestroyed();
    RunPendingStarts();
  }

  for (auto* o : std::vector<GameObject*>(order_)) {
    if (o->pendingDestroy_ || !o->activeInHierarchy()) continue;
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->started_) c->Update();
    }
  }
  RunScheduled();
  RunRoutines();
  RunDelayedDestroys();
  // Comes after calls, routines and delayed destroys, so whatever they marked is gone before the
  // frame ends.
  FlushDestroyed();
  WriteCaptures();  // the frame is complete: this is what it shows
  if (pendingScene_) DoSceneSwitch();
  if (onFrameEnd) onFrameEnd();
  ++frame_;
}

// Stops before a frame that would pass the limit. A fresh engine at 1/60 s runs 61 frames for one
// second, as its first adds no time.
void Engine::RunFor(double seconds) {
  // Real time, so a held clock cannot make this loop forever.
  double end = realTime_ + seconds;
  while (realTime_ + frameDelta_ <= end + 1e-9 && !quit_) Step();
}

// Holds form a set and are not counted: holding twice for the same reason needs a single release.
void Engine::HoldGameTime(const std::string& reason) {
  if (!clockHolds_.insert(reason).second) return;
  Trace({{"ev", "clock"}, {"hold", reason}});
}

void Engine::ReleaseGameTime(const std::string& reason) {
  if (!clockHolds_.erase(reason)) return;
  Trace({{"ev", "clock"}, {"release", reason}});
}

// ---------------------------------------------------------------------------
// Templates and scenes

Template Engine::LoadTemplate(const std::string& path, std::string* error) {
  return templates_->Load(path, error);
}

// Only notes the name, so the last request made in a frame wins.
void Engine::LoadScene(const std::string& name) { pendingScene_ = name; }

bool Engine::LoadSceneNow(const std::string& name, std::string* error) {
  std::string err;
  // The new scene is loaded before anything is destroyed, so a failure leaves the current one
  // untouched.
  Template scene = templates_->LoadScene(name, &err);
  if (!scene) {
    if (error) *error = err;
    return false;
  }
  for (auto* o : std::vector<GameObject*>(order_))
    if (!o->parent_ && !o->dontDestroyOnLoad_) MarkDestroy(o);
  FlushDestroyed();
  sceneName_ = name;
  Trace({{"ev", "scene"}, {"name", name}});
  // One copy, so objects may refer to other top-level objects of the scene.
  std::vector<const TemplateNode*> roots;
  for (auto& child : scene->children) roots.push_back(child.get());
  InstantiateNodes(scene, roots, nullptr, nullptr, nullptr);
  return true;
}

void Engine::DoSceneSwitch() {
  std::string name = *pendingScene_;
  // Cleared before loading, so a LoadScene made by an OnDestroy or Awake during the switch is kept
  // for the next frame's end.
  pendingScene_.reset();
  std::string err;
  if (!LoadSceneNow(name, &err)) {
    // The current scene stays; the failure is reported, not hidden.
    sceneError_ = err;
    log_.Write("scene \"" + name + "\" could not be loaded: " + err);
    Trace({{"ev", "error"}, {"msg", err}});
  }
}

}  // namespace pf
