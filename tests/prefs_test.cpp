#include "platform/core/prefs.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace std::string_literals;
using Values = std::map<std::string, int32_t>;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Each test gets its own directory, removed afterwards.
class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "pinfall-prefs-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
    dir_ = tmpl;
    path_ = (dir_ / "prefs.json").string();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A store that collects its log lines.
  pf::FilePrefStore Open(const std::string& path) {
    return pf::FilePrefStore(path, [this](const std::string& line) { log_.push_back(line); });
  }
  pf::FilePrefStore Open() { return Open(path_); }

  fs::path dir_;
  std::string path_;
  std::vector<std::string> log_;
};

TEST_F(PrefsTest, AbsentKeysReadZero) {
  pf::MemoryPrefStore mem;
  pf::FilePrefStore file = Open();
  for (pf::PrefStore* s : {static_cast<pf::PrefStore*>(&mem), static_cast<pf::PrefStore*>(&file)}) {
    EXPECT_EQ(s->GetInt("missing"), 0);
    EXPECT_FALSE(s->HasKey("missing"));
    s->SetInt("Level", 4);
    // Keys are case-sensitive.
    EXPECT_FALSE(s->HasKey("level"));
    EXPECT_EQ(s->GetInt("level"), 0);
    EXPECT_TRUE(s->HasKey("Level"));
    EXPECT_EQ(s->GetInt("Level"), 4);
  }
  // A missing file is a first run, not a problem.
  EXPECT_TRUE(log_.empty());
}

TEST_F(PrefsTest, ValuesSurviveReopenAndLandWithoutFlush) {
  const Values cases = {
      {"zero", 0}, {"one", 1},  {"neg", -42},        {"max", INT32_MAX},      {"min", INT32_MIN},
      {"Case", 7}, {"case", 8}, {"with space", 123}, {"unicode \xc3\xa9", 9},
  };
  {
    pf::FilePrefStore a = Open();
    for (const auto& [k, v] : cases) {
      a.SetInt(k, v);
      EXPECT_TRUE(a.lastWriteOk());
      // Each write is on disk at once: a second store sees it straight away.
      pf::FilePrefStore b = Open();
      EXPECT_TRUE(b.HasKey(k)) << k;
      EXPECT_EQ(b.GetInt(k), v) << k;
    }
    a.SetInt("one", -1);  // overwrite
  }
  Values expected = cases;
  expected["one"] = -1;
  pf::FilePrefStore reopened = Open();
  EXPECT_EQ(reopened.values(), expected);
  EXPECT_TRUE(log_.empty());
  EXPECT_FALSE(fs::exists(path_ + ".tmp"));
}

// Two copies of the game on one save (two windows, two browser tabs), each
// holding the file as it read it. A write takes what the other stored since:
// the key written is this copy's, every other key the file's; progress (a
// rising key) never goes back, whoever writes last.
TEST_F(PrefsTest, TwoCopiesOfTheGameKeepEachOthersWrites) {
  WriteFile(path_, R"({"Coin": 200, "LockLevel": 2, "Vir": 1})");
  pf::FilePrefStore a = Open(), b = Open();
  for (pf::FilePrefStore* s : {&a, &b}) s->KeepRising("LockLevel", 76);
  a.SetInt("LockLevel", 5);
  a.SetInt("Coin", 260);
  b.SetInt("Vir", 0);  // b still holds LockLevel 2 and Coin 200
  EXPECT_EQ(pf::FilePrefStore(path_).values(), (Values{{"Coin", 260}, {"LockLevel", 5}, {"Vir", 0}}));
  EXPECT_EQ(b.GetInt("LockLevel"), 5) << "the writer now holds what it kept";
  b.SetInt("LockLevel", 3);  // b clears level 2, the highest it knew of
  EXPECT_EQ(pf::FilePrefStore(path_).GetInt("LockLevel"), 5);
  EXPECT_EQ(b.GetInt("LockLevel"), 5);
  b.SetInt("Coin", 100);  // any other key: the later write wins
  EXPECT_EQ(pf::FilePrefStore(path_).GetInt("Coin"), 100);

  // A reload takes everything the other stored, once.
  EXPECT_TRUE(a.Reload());
  EXPECT_EQ(a.values(), (Values{{"Coin", 100}, {"LockLevel", 5}, {"Vir", 0}}));
  EXPECT_FALSE(a.Reload());

  // A stored value past the rising key's range is not taken: the game's
  // repair of a hand-edited save stands.
  WriteFile(path_, R"({"Coin": 100, "LockLevel": 1000, "Vir": 0})");
  a.SetInt("LockLevel", 76);
  EXPECT_EQ(pf::FilePrefStore(path_).GetInt("LockLevel"), 76);
  // A damaged file gives nothing to a reload; the next write repairs it.
  WriteFile(path_, R"({"Coin": 5, "LockLevel": 9, "Vir)");
  EXPECT_FALSE(a.Reload());
  EXPECT_EQ(a.values(), (Values{{"Coin", 100}, {"LockLevel", 76}, {"Vir", 0}}));
  a.SetInt("Vir", 1);
  EXPECT_EQ(pf::FilePrefStore(path_).values(), (Values{{"Coin", 100}, {"LockLevel", 76}, {"Vir", 1}}));
  EXPECT_TRUE(log_.empty());
}

TEST_F(PrefsTest, FileIsSortedIndentedAndParentsAreCreated) {
  std::string nested = (dir_ / "a" / "b" / "c" / "prefs.json").string();
  pf::FilePrefStore s = Open(nested);
  s.SetInt("b", 2);
  s.SetInt("a", -1);
  EXPECT_TRUE(s.lastWriteOk());
  EXPECT_EQ(ReadFile(nested), "{\n  \"a\": -1,\n  \"b\": 2\n}\n");
  EXPECT_TRUE(log_.empty());
}

struct CorruptCase {
  const char* name;
  std::string bytes;
  Values kept;                     // what must still be readable
  std::vector<std::string> named;  // words the log line must contain
};

TEST_F(PrefsTest, CorruptFilesAreKeptAsideAndNeverCrash) {
  const std::vector<CorruptCase> cases = {
      // Entries before the cut survive; the last one may be cut short itself.
      {"truncated", "{\n  \"keep\": 5,\n  \"lost\": 1", {{"keep", 5}}, {"truncated"}},
      {"cut in a key", "{\"a\": 1, \"b\": -2, \"c", {{"a", 1}, {"b", -2}}, {"truncated"}},
      {"damage part way", "{\"a\": 1, \"b\": 2, !!, \"c\": 3}", {{"a", 1}, {"b", 2}}, {"parse error"}},
      {"garbage", "\x00\xff\xfe not json at all"s, {}, {"parse error"}},
      {"array", "[1, 2, 3]", {}, {"not an object"}},
      {"number", "17", {}, {"not an object"}},
      {"empty", "", {}, {"empty"}},
      {"string entry",
       "{\"good\": 7, \"bad\": \"seven\"}",
       {{"good", 7}},
       {"\"bad\"", "not an integer"}},
      {"out of range",
       "{\"big\": 2147483648, \"good\": -3, \"small\": -2147483649, \"huge\": "
       "99999999999999999999}",
       {{"good", -3}},
       {"\"big\"", "\"small\"", "\"huge\"", "out of int32 range"}},
      {"fraction and null",
       "{\"f\": 1.5, \"n\": null, \"t\": true, \"o\": {}, \"ok\": 1}",
       {{"ok", 1}},
       {"\"f\"", "\"n\"", "\"t\"", "\"o\""}},
  };
  for (const CorruptCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path_);
    fs::remove(path_ + ".bad");
    log_.clear();
    WriteFile(path_, c.bytes);

    {
      pf::FilePrefStore s = Open();
      EXPECT_EQ(s.values(), c.kept);
      // The bad bytes are kept beside the file, untouched.
      ASSERT_TRUE(fs::exists(path_ + ".bad"));
      EXPECT_EQ(ReadFile(path_ + ".bad"), c.bytes);
      ASSERT_EQ(log_.size(), 1u);
      const std::string& line = log_[0];
      EXPECT_NE(line.find(path_ + " is corrupt"), std::string::npos) << line;
      EXPECT_NE(line.find("kept as " + path_ + ".bad"), std::string::npos) << line;
      for (const std::string& word : c.named) EXPECT_NE(line.find(word), std::string::npos) << line;
      EXPECT_EQ(line.find('\n'), std::string::npos) << line;
      s.SetInt("after", 1);
      EXPECT_TRUE(s.lastWriteOk());
    }
    // The next start is clean: the salvaged values plus the new write.
    log_.clear();
    pf::FilePrefStore again = Open();
    Values expected = c.kept;
    expected["after"] = 1;
    EXPECT_EQ(again.values(), expected);
    EXPECT_TRUE(log_.empty());
  }
}

TEST_F(PrefsTest, SecondCorruptionDoesNotOverwriteFirstCopy) {
  const std::vector<std::string> damage = {"{\"a\": ", "[]", "{\"x\": \"y\"}"};
  for (const std::string& bytes : damage) {
    WriteFile(path_, bytes);
    pf::FilePrefStore s = Open();
  }
  EXPECT_EQ(ReadFile(path_ + ".bad"), damage[0]);
  EXPECT_EQ(ReadFile(path_ + ".bad.1"), damage[1]);
  EXPECT_EQ(ReadFile(path_ + ".bad.2"), damage[2]);
  ASSERT_EQ(log_.size(), 3u);
  EXPECT_NE(log_[2].find(path_ + ".bad.2"), std::string::npos) << log_[2];
}

TEST_F(PrefsTest, SymlinkIsFollowedAndItsTargetReplaced) {
  fs::create_directories(dir_ / "real");
  const fs::path target = dir_ / "real" / "prefs.json";
  WriteFile(target, "{\"a\": 1}");
  fs::create_symlink(target, path_);
  {
    pf::FilePrefStore s = Open();
    EXPECT_EQ(s.values(), (Values{{"a", 1}}));
    s.SetInt("b", 2);
    EXPECT_TRUE(s.lastWriteOk());
  }
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(Open(target.string()).values(), (Values{{"a", 1}, {"b", 2}}));
  EXPECT_TRUE(log_.empty());
  // A link to a file not there yet creates it where the link points.
  fs::remove(target);
  Open().SetInt("c", 3);
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(Open(target.string()).values(), (Values{{"c", 3}}));
  // A loop of links is refused, and left as it was.
  fs::remove(path_);
  fs::create_symlink(dir_ / "loop2", path_);
  fs::create_symlink(path_, dir_ / "loop2");
  pf::FilePrefStore looped = Open();
  looped.SetInt("d", 4);
  EXPECT_TRUE(looped.memoryOnly());
  EXPECT_TRUE(fs::is_symlink(path_));
}

TEST_F(PrefsTest, WhatIsNotARegularFileIsLeftAlone) {
  struct Odd {
    const char* name;
    std::function<void(const std::string&)> make;
    std::string said;
  };
  const std::vector<Odd> odd = {
      {"folder", [](const std::string& p) { fs::create_directory(p); }, "is a directory"},
      {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
      {"too big", [](const std::string& p) { WriteFile(p, "{\"a\": 1," + std::string(2u << 20, ' ') + "}"); },
       "larger than 1 MB"},
  };
  for (const Odd& o : odd) {
    SCOPED_TRACE(o.name);
    fs::remove_all(path_);
    log_.clear();
    o.make(path_);
    fs::file_status before = fs::symlink_status(path_);
    auto size = fs::is_regular_file(path_) ? fs::file_size(path_) : 0;
    {
      pf::FilePrefStore s = Open();  // must not hang on the FIFO
      EXPECT_TRUE(s.memoryOnly());
      s.SetInt("a", 5);
      s.SetInt("b", 6);
      EXPECT_EQ(s.GetInt("a"), 5);  // the run goes on in memory
      EXPECT_FALSE(s.lastWriteOk());
      EXPECT_TRUE(s.anyWriteFailed());
    }
    EXPECT_EQ(fs::symlink_status(path_).type(), before.type());
    if (size) {
      EXPECT_EQ(fs::file_size(path_), size);
    }
    ASSERT_EQ(log_.size(), 1u);  // said once
    EXPECT_NE(log_[0].find(o.said), std::string::npos) << log_[0];
    EXPECT_NE(log_[0].find("kept in memory"), std::string::npos) << log_[0];
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
  }
}

TEST_F(PrefsTest, DamagedFileWithoutACopyIsNeverOverwritten) {
  // Every name for a copy is taken.
  WriteFile(path_ + ".bad", "old");
  for (int i = 1; i < 1000; ++i) WriteFile(path_ + ".bad." + std::to_string(i), "old");
  const std::string damaged = "{\"Coin\": 900, \"Life\": 2, \"Lock";
  WriteFile(path_, damaged);
  {
    pf::FilePrefStore s = Open();
    EXPECT_EQ(s.values(), (Values{{"Coin", 900}, {"Life", 2}}));
    EXPECT_TRUE(s.memoryOnly());
    s.SetInt("Coin", 1);
    s.SetInt("Life", 3);
    EXPECT_EQ(s.GetInt("Coin"), 1);
  }
  EXPECT_EQ(ReadFile(path_), damaged);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("could not keep a copy"), std::string::npos) << log_[0];
  EXPECT_NE(log_[0].find("not overwritten"), std::string::npos) << log_[0];
}

TEST_F(PrefsTest, LeftoverTmpIsIgnored) {
  WriteFile(path_, "{\"a\": 1}");
  for (const std::string& leftover :
       {std::string("{\"a\": 2, \"b\": 3}"), std::string("{\"a\": ")}) {
    SCOPED_TRACE(leftover);
    WriteFile(path_ + ".tmp", leftover);
    pf::FilePrefStore s = Open();
    EXPECT_EQ(s.values(), (Values{{"a", 1}}));
    EXPECT_TRUE(log_.empty());
    EXPECT_FALSE(fs::exists(path_ + ".bad"));
    // A killed write's leftover is cleaned up at the start.
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
  }
  pf::FilePrefStore s = Open();
  s.SetInt("c", 4);
  EXPECT_TRUE(s.lastWriteOk());
  EXPECT_FALSE(fs::exists(path_ + ".tmp"));
  EXPECT_EQ(Open().values(), (Values{{"a", 1}, {"c", 4}}));
}

TEST_F(PrefsTest, UnwritableLocationReportsAndKeepsValue) {
  // A regular file where a directory should be: fails even for root.
  fs::path blocker = dir_ / "blocker";
  WriteFile(blocker, "x");
  std::string path = (blocker / "prefs.json").string();
  pf::FilePrefStore s = Open(path);
  EXPECT_TRUE(log_.empty());

  std::vector<std::pair<std::string, int32_t>> seen;
  s.onWrite = [&](const std::string& k, int32_t v) { seen.emplace_back(k, v); };
  s.SetInt("a", 5);
  EXPECT_FALSE(s.lastWriteOk());
  EXPECT_EQ(s.GetInt("a"), 5);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find(path), std::string::npos) << log_[0];
  EXPECT_NE(log_[0].find(std::strerror(ENOTDIR)), std::string::npos) << log_[0];

  // The same failure again is not repeated in the log.
  s.SetInt("b", 6);
  EXPECT_FALSE(s.lastWriteOk());
  EXPECT_EQ(log_.size(), 1u);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int32_t>>{{"a", 5}, {"b", 6}}));

  // Once the disk is usable again, the next write saves everything held.
  fs::remove(blocker);
  s.SetInt("c", 7);
  EXPECT_TRUE(s.lastWriteOk());
  EXPECT_EQ(Open(path).values(), (Values{{"a", 5}, {"b", 6}, {"c", 7}}));
}

TEST_F(PrefsTest, OnWriteCalledForEachSet) {
  pf::MemoryPrefStore mem;
  pf::FilePrefStore file = Open();
  const std::vector<std::pair<std::string, int32_t>> writes = {
      {"a", 1}, {"b", -2}, {"a", 1}, {"a", 3}};
  for (pf::PrefStore* s : {static_cast<pf::PrefStore*>(&mem), static_cast<pf::PrefStore*>(&file)}) {
    std::vector<std::pair<std::string, int32_t>> seen;
    s->onWrite = [&](const std::string& k, int32_t v) {
      // The value is already stored when the listener runs.
      EXPECT_EQ(s->GetInt(k), v);
      seen.emplace_back(k, v);
    };
    for (const auto& [k, v] : writes) s->SetInt(k, v);
    EXPECT_EQ(seen, writes);
  }
}

// Restores an environment variable when it goes out of scope.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    if (const char* v = getenv(name)) old_ = v;
  }
  ~EnvGuard() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  void Set(const char* value) {
    if (value)
      setenv(name_, value, 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PrefsDefaultPath, FollowsEnvironment) {
  struct Case {
    const char* prefs;
    const char* xdg;
    const char* home;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"/p/x.json", "/xdg", "/home/u", "/p/x.json"},
      {"", "/xdg", "/home/u", "/xdg/pinfall/prefs.json"},
      {nullptr, "/xdg", "/home/u", "/xdg/pinfall/prefs.json"},
      {nullptr, "relative", "/home/u", "/home/u/.local/share/pinfall/prefs.json"},
      {nullptr, "", "/home/u", "/home/u/.local/share/pinfall/prefs.json"},
      {nullptr, nullptr, "/home/u", "/home/u/.local/share/pinfall/prefs.json"},
      {nullptr, nullptr, nullptr, "pinfall-prefs.json"},
  };
  EnvGuard prefs("PINFALL_PREFS"), xdg("XDG_DATA_HOME"), home("HOME");
  for (const Case& c : cases) {
    prefs.Set(c.prefs);
    xdg.Set(c.xdg);
    home.Set(c.home);
    EXPECT_EQ(pf::FilePrefStore::DefaultPath(), c.expected)
        << (c.prefs ? c.prefs : "-") << " " << (c.xdg ? c.xdg : "-") << " "
        << (c.home ? c.home : "-");
  }
}

}  // namespace
