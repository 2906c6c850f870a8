// The loaders refuse what they cannot use safely, with a message naming the
// file and the reason: content nested too deep or too big, fonts that are
// not fonts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/content/template.h"
#include "platform/render/atlas.h"
#include "platform/render/font.h"
#include "platform/scene/engine.h"

namespace fs = std::filesystem;

namespace {

// Built with loops, not recursion, so a depth of 10000 costs the test itself no stack. The leaf
// sits inside the last array, so the text holds depth + 1 nested objects: Children(2) is n0 around
// n1 around leaf, three deep.
std::string Children(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "{\"name\": \"n" + std::to_string(i) + "\", \"children\": [";
  s += "{\"name\": \"leaf\"}";
  for (int i = 0; i < depth; ++i) s += "]}";
  return s;
}

// The brackets hang inside the root object, which is a level of its own: Arrays(250) is 251 values
// deep and Arrays(256) is 257, just past the limit of 256.
std::string Arrays(int depth) {
  return "{\"name\": \"L\", \"position\": [0, 0], \"// \": " + std::string(size_t(depth), '[') +
         std::string(size_t(depth), ']') + "}";
}

// Each test gets a new engine on the shipped content and an empty temporary folder of its own, so
// files written by one test cannot be seen by another.
struct Loaders : ::testing::Test {
  void SetUp() override {
    pinfall::RegisterAllTypes();
    pf::EngineConfig cfg;
    cfg.contentDir = PINFALL_CONTENT_DIR;
    engine = std::make_unique<pf::Engine>(cfg);
    // mkdtemp overwrites the six X's in place, so it needs a writable string, and tmpl holds the
    // real folder name only after the call.
    std::string tmpl = (fs::temp_directory_path() / "pinfall-loaders-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    engine.reset();
    // With an error_code, remove_all reports a failed removal there instead of throwing out of
    // TearDown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::unique_ptr<pf::Engine> engine;
  fs::path dir;
};

TEST_F(Loaders, NestingLimits) {
  struct Case {
    std::string text;
    bool ok;
    std::string said;
  };
  // 63 levels of children under the root make 64 objects deep: the limit.
  const std::vector<Case> cases = {
      {Children(63), true, ""},
      {Children(64), false, "objects nested more than 64 deep"},
      {Children(10000), false, "nested more than"},
      {Arrays(250), true, ""},
      {Arrays(256), false, "values nested more than 256 deep"},
      {Arrays(100000), false, "values nested more than 256 deep"},
      // Brackets inside strings and comments are not nesting.
      {"{\"name\": \"" + std::string(1000, '[') + "\" /* " + std::string(1000, '{') + " */}", true, ""},
  };
  for (const Case& c : cases) {
    // Some of these texts run to 200,000 characters, so the trace shows only the start.
    SCOPED_TRACE(c.text.substr(0, 60));
    std::string err;
    // No file of this name is written here; the name is passed in so that the error text can be
    // checked for it.
    pf::Template t = engine->templates().Parse(c.text, "deep.json", &err);
    EXPECT_EQ(bool(t), c.ok) << err;
    if (!c.ok) {
      EXPECT_NE(err.find("deep.json"), std::string::npos) << err;
      EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
  }
}

// An instance deep inside a file counts its own depth too.
TEST_F(Loaders, InstancesCountTowardsTheDepth) {
  fs::create_directories(dir / "templates");
  // The unnamed stream is closed at the end of this statement, so the 41 nested objects are on
  // disk before any Parse asks for them.
  std::ofstream(dir / "templates" / "Tall.json") << Children(40);
  pf::EngineConfig cfg;
  cfg.contentDir = dir.string();
  pf::Engine e(cfg);
  std::string err;
  std::string shallow = "{\"name\": \"a\", \"children\": [{\"instance\": \"templates/Tall\"}]}";
  EXPECT_TRUE(e.templates().Parse(shallow, "ok.json", &err)) << err;
  // Neither text is too deep alone, 31 objects here and 41 in Tall. With the instance in place of
  // the leaf, 30 levels stand above Tall's 41, which makes 71 and passes 64. The 16 is the length
  // of the leaf's text.
  std::string deep = Children(30);
  deep.replace(deep.find("{\"name\": \"leaf\"}"), 16, "{\"instance\": \"templates/Tall\"}");
  EXPECT_FALSE(e.templates().Parse(deep, "deep.json", &err));
  EXPECT_NE(err.find("nested more than 64 deep"), std::string::npos) << err;
}

TEST_F(Loaders, ContentFilesMustBeRegularAndSmallEnough) {
  const std::string big = (dir / "big.json").string();
  {
    std::ofstream out(big);
    // The filler alone is exactly 16 MB, so the JSON around it takes the file over the limit. The
    // block closes the stream before the file is loaded.
    out << "{\"name\": \"big\", \"// \": \"" << std::string((16u << 20), 'x') << "\"}";
  }
  ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string said;
  };
  const std::vector<Case> cases = {
      {big, "larger than 16 MB"},
      {(dir / "fifo.json").string(), "not a regular file"},
      {dir.string(), "is a directory"},
      {(dir / "none.json").string(), "No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string err;
    EXPECT_FALSE(engine->templates().LoadFile(c.path, &err));
    EXPECT_NE(err.find(c.path), std::string::npos) << err;
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
  }
}

// A file that cannot be opened gives an empty string, not an error, so callers that need the
// content must check for that.
std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(Loaders, FontsThatAreNotFontsAreRefused) {
  const fs::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::string tiny = Bytes(fs::path(PINFALL_FIXTURE_DIR).parent_path() / "fuzz/corpus/font/tiny.ttf");
  ASSERT_FALSE(tiny.empty());
  {
    pf::Atlas atlas;
    pf::Font font;
    std::string err;
    // The whole font has to load first; otherwise the cut copies below could be refused for some
    // reason other than the cut.
    EXPECT_TRUE(font.LoadBytes(tiny, "tiny.ttf", atlas, &err)) << err;
    if (fs::exists(dejavu)) {
      EXPECT_TRUE(font.Load(dejavu.string(), atlas, &err)) << err;
    }
  }
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"empty", ""},
      {"text", "{\"name\": \"Level\"}"},
      {"zeros", std::string(4096, '\0')},
      {"header only", tiny.substr(0, 12)},
      {"cut in the directory", tiny.substr(0, 60)},
      {"cut in the tables", tiny.substr(0, 200)},
      // Found by the fuzzer: stb read past the glyph's points.
      {"a last contour of one point off the curve",
       Bytes(fs::path(PINFALL_FIXTURE_DIR).parent_path() / "fuzz/corpus/font/last_contour_off_curve.ttf")},
  };
  // Adds the first 12,000, 100,000 and 300,000 bytes of the system font, on machines that have it.
  for (size_t cut : {size_t(12), size_t(100), size_t(300)})
    if (fs::exists(dejavu)) cases.push_back({"dejavu cut short", Bytes(dejavu).substr(0, cut * 1000)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new atlas and font for each case, so loaded() cannot reflect an earlier one.
    pf::Atlas atlas;
    pf::Font font;
    std::string err;
    EXPECT_FALSE(font.LoadBytes(c.bytes, "bad.ttf", atlas, &err));
    EXPECT_NE(err.find("bad.ttf"), std::string::npos) << err;
    EXPECT_FALSE(font.loaded());
  }
  // A folder and a FIFO as the font file: errors, not exceptions or hangs.
  ASSERT_EQ(mkfifo((dir / "fifo.ttf").c_str(), 0600), 0);
  for (const std::string& p : {dir.string(), (dir / "fifo.ttf").string()}) {
    pf::Atlas atlas;
    pf::Font font;
    std::string err;
    EXPECT_FALSE(font.Load(p, atlas, &err));
    EXPECT_NE(err.find(p), std::string::npos) << err;
  }
}

}  // namespace
