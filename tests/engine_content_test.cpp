// Content files: instances with overrides, references, and errors that name
// the file, the object and the field.
#include <fstream>
#include "engine_test_support.h"
#include "platform/backend/headless/script_input.h"
#include "platform/backend/headless/simulator.h"
#include "platform/physics/physics.h"

using namespace enginetest;

// Every row's text goes through Parse, which must return an empty template and an error holding
// each fragment listed for that row. Only fragments are matched, so a message can be reworded as
// long as it still names the place, the field and the offending value.
TEST_F(EngineFixture, BrokenContentGivesAnErrorNamingFileObjectAndField) {
  struct Case { const char* text; std::vector<std::string> mustMention; };
  // Rows that expect "L/A", "L/P" or "L/F" put the fault in a child, so the error has to give the
  // path down from the root and not just the root's name. Numbers such as 1e39 are valid JSON and
  // fit a double but exceed a float's maximum of about 3.4e38, so they must be caught where they
  // are narrowed. In the convex row the corners turn left except at [1, 0.3], where the outline
  // turns right and makes a dent.
  const Case cases[] = {
      {R"({"name": "L", "children": [{"name": "A", "components": [{"type": "NoSuchThing"}]}]})",
       {"bad.json", "L/A", "unknown behaviour", "NoSuchThing"}},
      {R"({"name": "L", "children": [{"name": "A", "components": [{"type": "TestRecorder", "speeed": 1}]}]})",
       {"bad.json", "L/A", "TestRecorder", "unknown field", "speeed"}},
      {R"({"name": "L", "children": [{"name": "A", "components": [{"type": "TestRecorder", "counter": "many"}]}]})",
       {"bad.json", "L/A", "counter", "whole number", "many"}},
      {R"({"name": "L", "children": [{"name": "A", "components": [{"type": "TestRecorder", "counter": 1.5}]}]})",
       {"L/A", "counter", "whole number"}},
      {R"({"name": "L", "children": [{"name": "A", "components": [{"type": "TestRecorder", "other": {"ref": "Nope"}}]}]})",
       {"L/A", "other", "no object at \"Nope\""}},
      {R"({"name": "L", "children": [{"name": "P", "instance": "no/such/template"}]})",
       {"bad.json", "L/P", "no/such/template"}},
      {R"({"name": "L", "children": [{"name": "P", "instance": "../../etc/passwd"}]})",
       {"L/P", "not a resource path"}},
      {R"({"name": "L", "layer": "Lavaa"})", {"bad.json", "unknown layer", "Lavaa"}},
      {R"({"name": "L", "colliders": [{"shape": "hexagon"}]})", {"unknown shape", "hexagon"}},
      {R"({"name": "L", "position": [1]})", {"position", "numbers"}},
      // Numbers a float cannot hold would reach the physics as infinities.
      {R"({"name": "L", "children": [{"name": "A", "position": [0, -2.7e75]}]})", {"L/A", "position", "float's range"}},
      {R"({"name": "L", "rotation": 1e39})", {"rotation", "float's range"}},
      {R"({"name": "L", "scale": -1e300})", {"scale", "float's range"}},
      {R"({"name": "L", "colliders": [{"shape": "box", "size": [1e40, 1]}]})", {"size", "float's range"}},
      // Colliders the physics could not build: the level would load without them.
      {R"({"name": "L", "children": [{"name": "F", "colliders": [{"shape": "box", "size": [4, 0]}]}]})",
       {"bad.json", "L/F", "BoxCollider2D", "\"size\"", "[4, 0]"}},
      {R"({"name": "L", "colliders": [{"shape": "circle", "radius": -0.5}]})", {"CircleCollider2D", "\"radius\"", "-0.5"}},
      {R"({"name": "L", "colliders": [{"shape": "capsule", "size": [0.5, -1]}]})", {"CapsuleCollider2D", "\"size\""}},
      {R"({"name": "L", "colliders": [{"shape": "polygon", "points": [[0, 0], [1, 0]]}]})", {"PolygonCollider2D", "3 to 8", "got 2"}},
      {R"({"name": "L", "colliders": [{"shape": "polygon", "points": [[0, 0], [1, 1], [2, 2]]}]})", {"\"points\"", "no area"}},
      {R"({"name": "L", "colliders": [{"shape": "polygon", "points": [[0, 0], [2, 0], [1, 0.3], [2, 2], [0, 2]]}]})",
       {"\"points\"", "convex"}},
      {R"({"name": "L", "colliders": [{"shape": "polygon", "points": [[0,0],[1,0],[2,1],[2,2],[1,3],[0,3],[-1,2],[-1,1],[-0.5,0.2]]}]})",
       {"3 to 8", "got 9"}},
      {R"({"name": "L", "colliders": [{"shape": "edge", "points": [[0, 0]]}]})", {"EdgeCollider2D", "at least 2"}},
      {R"({"name": "L", "colliders": [{"shape": "edge", "points": [[0, 0], [1, 1], [1, 1]]}]})", {"1 and 2", "same point"}},
      {R"({"name": "L", "body": {"type": "wobbly"}})", {"Rigidbody2D", "bodyType", "wobbly"}},
      {R"({"name": "L", "childs": []})", {"unknown key", "childs"}},
      {R"({"name": "L", )", {"bad.json", "not valid JSON"}},
  };
  for (auto& c : cases) {
    std::string err;
    // The text is handed over directly; "bad.json" is only the name the messages should use, which
    // is why rows can expect it in the error.
    pf::Template t = engine->templates().Parse(c.text, "bad.json", &err);
    EXPECT_FALSE(t) << c.text;
    for (auto& m : c.mustMention) EXPECT_NE(err.find(m), std::string::npos) << "\"" << m << "\" missing from: " << err;
  }
  // Nothing of a broken file was created.
  EXPECT_EQ(engine->objectCount(), 0u);
}

TEST_F(EngineFixture, InstancesCopyATemplateAndApplyOverrides) {
  // A small template served from the library, as a file under content/ would be.
  engine->templates().Put("props/Thing", Parse(R"({"name": "Thing", "tag": "Pin", "layer": "Drag",
      "colliders": [{"shape": "box", "size": [1, 1]}],
      "components": [{"type": "TestRecorder", "label": "thing", "other": {"ref": "Marker"}}],
      "children": [{"name": "Marker", "position": [0.5, 0]}]})"));
  // Pin 3 changes its name, its placement, one component field and one child's position, while Pin
  // 4 changes only its name. Pin 4 is therefore the control: it must still show the template's
  // values after Pin 3's overrides were applied.
  auto* root = Spawn(R"({"name": "L", "children": [
      {"instance": "props/Thing", "name": "Pin 3", "position": [2, 1], "rotation": 90,
       "components": [{"type": "TestRecorder", "counter": 7}],
       "overrides": {"Marker": {"position": [0, 2]}}},
      {"instance": "props/Thing", "name": "Pin 4"}]})");
  auto* p3 = root->FindChild("Pin 3");
  auto* p4 = root->FindChild("Pin 4");
  ASSERT_TRUE(p3 && p4);
  auto* r3 = p3->GetComponent<Recorder>();
  EXPECT_EQ(r3->label, "thing");  // from the template
  // Components are merged field by field: naming TestRecorder again with only "counter" sets 7 and
  // leaves the template's "label" in place.
  EXPECT_EQ(r3->counter, 7);      // from the instance
  // The template sets no counter, so Pin 4 keeps the default 0; a 7 here would mean that one
  // instance's override had leaked into the shared template.
  EXPECT_EQ(p4->GetComponent<Recorder>()->counter, 0);
  // The reference inside the template points into each copy.
  EXPECT_EQ(r3->other.get(), p3->FindChild("Marker"));
  // If the reference were resolved once for the template, both pins would share one Marker and
  // this or the check above would fail.
  EXPECT_EQ(p4->GetComponent<Recorder>()->other.get(), p4->FindChild("Marker"));
  // Rotated 90 degrees: the marker's local (0, 2) lies at (-2, 0) from the pin.
  pf::Vec3 m = p3->FindChild("Marker")->position();
  // Adding the pin's own position gives (2, 1) + (-2, 0) = (0, 1). Had the override been ignored,
  // the template's (0.5, 0) would turn into (0, 0.5) and the marker would lie at (2, 1.5).
  EXPECT_NEAR(m.x, 0.0f, 1e-4);
  EXPECT_NEAR(m.y, 1.0f, 1e-4);
  // The instance names neither tag nor layer, so both must come from the template.
  EXPECT_EQ(p3->tag(), "Pin");
  EXPECT_EQ(p3->layer(), pf::NameToLayer("Drag"));
}

TEST(EngineTrace, SameLevelSeedAndScriptGiveTheSameTraceByteForByte) {
  RegisterTestTypes();
  std::string dir = ::testing::TempDir();
  std::string level = dir + "/trace_level.json";
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before the simulator opens it.
  std::ofstream(level) << R"({"name": "L", "children": [
    {"name": "Floor", "layer": "Static", "position": [0, -3], "colliders": [{"shape": "box", "size": [10, 1]}]},
    {"name": "A", "position": [0, 2], "body": {}, "colliders": [{"shape": "circle", "radius": 0.3}]},
    {"name": "B", "position": [0.1, 4], "body": {}, "colliders": [{"shape": "box", "size": [0.5, 0.5]}]}]})";
  // Each call builds its own options and output stream, so the two runs share nothing here but the
  // level file and the seed passed in.
  auto run = [&](uint64_t seed) {
    pf::SimOptions o;
    o.contentDir = PINFALL_CONTENT_DIR;
    o.levelFile = level;
    o.bare = true;
    o.seed = seed;
    o.timeLimit = 3;
    // The press, the release and both snapshots fall before the time limit of 3, so input and
    // snapshots are part of what is compared.
    o.scriptText = "at 0.5 press world 0 0\nat 0.6 release world 1 0\n";
    o.snapshots = {1, 2.5};
    std::ostringstream out;
    pf::SimResult r = pf::RunSimulation(o, out);
    // This has to be EXPECT: a failing ASSERT does a plain return, which does not compile in a
    // lambda that returns a string.
    EXPECT_TRUE(r.error.empty()) << r.error;
    return out.str();
  };
  std::string a = run(7), b = run(7);
  // Two runs that wrote nothing would also be equal, so the comparison means something only if the
  // trace has content.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
}

// Errors start with the script's name, here "s", and a line number counted from 1. Blank lines
// count too: the swipe after two newlines is reported as s:3.
TEST(EngineScript, ScriptErrorsNameTheLine) {
  struct Case { const char* text; const char* expect; };
  const Case cases[] = {
      {"at x tap A", "s:1: bad time"},
      {"\n\nat 1 swipe \"Pin 1\" sideways", "s:3: bad direction"},
      {"at 1 jump", "s:1: unknown event"},
      {"at 1 press world 1", "s:1: expected"},
      {"at 1 key f13", "s:1: unknown key"},
      {"tap A", "s:1: expected \"at"},
  };
  for (auto& c : cases) {
    std::string err;
    EXPECT_FALSE(pf::InputScript::Parse(c.text, "s", &err));
    EXPECT_NE(err.find(c.expect), std::string::npos) << err;
  }
  std::string err;
  // Three lines give two events, since the comment line yields none. A script with a comment must
  // still parse without an error.
  auto ok = pf::InputScript::Parse("# pull the pin\nat 2.5 swipe \"Pin 1\" left 0.17 0.2\nat 3 tap Rope\n", "s", &err);
  ASSERT_TRUE(ok) << err;
  // The count is asserted because the checks below index into the events.
  ASSERT_EQ(ok->events.size(), 2u);
  // The quotes hold a name with a space together and are not part of the target.
  EXPECT_EQ(ok->events[0].target, "Pin 1");
  EXPECT_FLOAT_EQ(ok->events[0].length, 0.17f);
}
