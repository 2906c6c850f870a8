// The order in which the engine calls behaviours, and what a destroyed
// object's handles read.
#include "engine_test_support.h"
#include "platform/physics/physics.h"

using namespace enginetest;

// The log is read before any Step, so the two Awake entries can only come from Spawn itself. The
// later frame then has to go phase by phase: each phase visits root and child before the next one
// begins.
TEST_F(EngineFixture, CopyAwakesEveryObjectBeforeReturningAndStartsBeforeFirstUpdate) {
  auto* root = Spawn(R"({"name": "Root", "components": [{"type": "TestRecorder", "label": "root", "other": {"ref": "Child"}}],
                          "children": [{"name": "Child", "components": [{"type": "TestRecorder", "label": "child"}]}]})");
  ASSERT_TRUE(root);
  // Awake of both, parents first; the reference was set before any Awake.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"root:Awake", "child:Awake"}));
  auto* rec = root->GetComponent<Recorder>();
  EXPECT_EQ(rec->other.get(), root->FindChild("Child"));
  // Update and FixedUpdate are logged only from here on, since logFrames is off by default. The
  // log is not cleared, so the next expectation lists the two Awakes again.
  rec->logFrames = true;
  root->FindChild("Child")->GetComponent<Recorder>()->logFrames = true;
  engine->Step();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"root:Awake", "child:Awake", "root:Start", "child:Start",
                                               "root:FixedUpdate", "child:FixedUpdate", "root:Update",
                                               "child:Update"}));
}

TEST_F(EngineFixture, FrameOrderIsPhysicsThenUpdateThenScheduledThenRoutines) {
  struct Probe : pf::Component {
    void Start() override {
      InvokeRepeating("tick", 0, 1, [] { Calls().push_back("scheduled"); });
      StartCoroutine(Loop());
    }
    pf::Routine Loop() {
      for (;;) {
        Calls().push_back("routine");
        // Hands control back to the engine on each turn. Without the pause the endless loop would
        // never return from Start.
        co_await pf::NextFrame();
      }
    }
    void FixedUpdate() override { Calls().push_back("fixed"); }
    void Update() override { Calls().push_back("update"); }
  };
  auto* o = engine->CreateObject("probe");
  o->AddComponent<Probe>();
  engine->Step();  // Start runs its routine at once, up to the first pause
  Calls().clear();
  engine->Step();
  // The scheduled call repeats after 1 s and this second frame is only 1/60 s in, so no
  // "scheduled" entry belongs in the list.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"fixed", "update", "routine"}));
}

TEST_F(EngineFixture, DestroyedObjectReadsEmptyAfterTheFlushAndStaleHandlesStayEmpty) {
  auto* a = engine->CreateObject("a");
  pf::ObjRef ref(a);
  a->AddComponent<Recorder>()->label = "a";
  // An object handle and a component handle are both taken while the object lives, so the checks
  // below cover each kind.
  pf::Ref<Recorder> comp(a->GetComponent<Recorder>());
  engine->Destroy(a);
  // Still there until the end of the current phase, as the contact rules need.
  EXPECT_TRUE(ref);
  EXPECT_EQ(engine->Find("a"), a);
  // The object goes during this step. From here on only the handles are read, never the raw
  // pointer a.
  engine->Step();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(comp);
  EXPECT_EQ(engine->Find("a"), nullptr);
  // The slot is reused by the next object; the old handle must not see it.
  auto* b = engine->CreateObject("b");
  // Equal indices show that the slot really was reused, which gives the next check its meaning:
  // the old handle has to tell b from a by more than the index.
  EXPECT_EQ(b->id().index, ref.id().index);
  EXPECT_FALSE(ref);
  EXPECT_EQ(Calls().back(), "a:Destroy");
}

TEST_F(EngineFixture, DestroyTakesTheChildrenAndDelayedDestroyWaits) {
  auto* root = Spawn(R"({"name": "R", "children": [{"name": "C"}]})");
  // The handle is on the child while Destroy is given the root, so it empties only if the
  // destruction reaches down the tree.
  pf::ObjRef child(root->FindChild("C"));
  engine->Destroy(root, 1.0);
  // The two runs straddle the delay: 0.95 s is short of 1.0 s, and 0.95 + 0.1 = 1.05 s is past it.
  engine->RunFor(0.95);
  EXPECT_TRUE(child);
  engine->RunFor(0.1);
  EXPECT_FALSE(child);
}

TEST_F(EngineFixture, HandlesOfAnEngineThatIsGoneReadEmpty) {
  pf::ObjRef ref(engine->CreateObject("x"));
  engine.reset();
  pf::EngineConfig cfg;
  pf::Engine other(cfg);
  // Both x and y are the first object created in their engine, so a handle that went by position
  // alone could take y for x.
  other.CreateObject("y");
  EXPECT_FALSE(ref);
}

TEST_F(EngineFixture, RoutinesPauseForGameTimeAndEndWithTheirObject) {
  struct Waiter : pf::Component {
    // Set by the test after AddComponent returns, which is early enough because Start first runs
    // in the next frame. The object is destroyed before the vector leaves the test's scope.
    std::vector<uint64_t>* frames;
    void Start() override { StartCoroutine(Run()); }
    pf::Routine Run() {
      frames->push_back(engine().frameCount());
      co_await pf::WaitForSeconds(2);
      frames->push_back(engine().frameCount());
      co_await pf::NextFrame();
      frames->push_back(engine().frameCount());
      co_await pf::WaitForSeconds(10);
      frames->push_back(engine().frameCount());
    }
  };
  std::vector<uint64_t> frames;
  auto* o = engine->CreateObject("w");
  o->AddComponent<Waiter>()->frames = &frames;
  engine->RunFrames(200);
  // Started in frame 0 (t = 0); 2 s later is frame 120 at 60 frames a second.
  EXPECT_EQ(frames, (std::vector<uint64_t>{0, 120, 121}));
  engine->Destroy(o);
  // The last wait began in frame 121 and would end at 121 + 600 = 721. These frames run past that,
  // so a routine that outlived its object would add a fourth entry.
  engine->RunFrames(700);
  EXPECT_EQ(frames.size(), 3u);
}

TEST_F(EngineFixture, ScheduledCallsRunInDueOrderAndCancelByName) {
  struct Seeker : pf::Component {
    void Start() override {
      InvokeRepeating("SeekTarget", 2, 0.5, [this] { Calls().push_back("target@" + std::to_string(engine().frameCount())); });
      InvokeRepeating("SeekSword", 2, 0.5, [this] { Calls().push_back("sword@" + std::to_string(engine().frameCount())); });
      // Registered last but due first, at 1 s, so its place at the head of the log shows that due
      // time decides the order. The two repeats above share their due times and keep the order in
      // which they were registered.
      Invoke("Once", 1, [] { Calls().push_back("once"); });
    }
  };
  auto* o = engine->CreateObject("s");
  auto* s = o->AddComponent<Seeker>();
  // Frames 0 to 150 run, and 150 / 60 = 2.5 s, so the second repeat of both calls is just
  // included.
  engine->RunFrames(151);  // up to t = 2.5
  EXPECT_EQ(Calls(), (std::vector<std::string>{"once", "target@120", "sword@120", "target@150", "sword@150"}));
  EXPECT_TRUE(s->IsInvoking("SeekTarget"));
  s->CancelInvoke("SeekTarget");
  EXPECT_FALSE(s->IsInvoking("SeekTarget"));
  Calls().clear();
  // Frames 151 to 180 run, so the call due at 3 s falls in the last of them.
  engine->RunFrames(30);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"sword@180"}));
}

TEST_F(EngineFixture, AnInactiveObjectWakesAndStartsOnFirstActivation) {
  auto* o = Spawn(R"({"name": "P", "active": false, "components": [{"type": "TestRecorder", "label": "p"}]})");
  engine->RunFrames(3);
  EXPECT_TRUE(Calls().empty());
  o->SetActive(true);
  // Awake runs inside SetActive itself, while Start waits for the next frame.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"p:Awake"}));
  engine->Step();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"p:Awake", "p:Start"}));
}

TEST_F(EngineFixture, LongFrameAdvancesTimeByItsOwnLength) {
  engine->Step();
  engine->SetNextFrameTime(3.0);
  engine->Step();
  // time() gives the moment the frame began: 1/60 s after the first frame. The 3 s are this
  // frame's length and show up in time() only when the next frame begins.
  EXPECT_NEAR(engine->time(), 1.0 / 60.0, 1e-9);
  EXPECT_FLOAT_EQ(engine->deltaTime(), 3.0f);
  engine->Step();
  EXPECT_NEAR(engine->time(), 1.0 / 60.0 + 3.0, 1e-9);
}
