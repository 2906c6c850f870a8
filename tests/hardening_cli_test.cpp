// Bad input on the command line gets a clear error and an exit code that
// says so, never a crash, a hang or a run that looks like a result.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct CmdResult {
  int code = -1;
  std::string out;  // stdout and stderr together
};

// Runs the game's executable under a time limit (a hang shows as 124).
CmdResult Pinfall(const std::string& args, int limitSeconds = 60) {
  std::string cmd = "timeout -k 5 " + std::to_string(limitSeconds) + " '" + std::string(PINFALL_EXE) +
                    "' " + args + " 2>&1";
  CmdResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string Q(const std::string& s) { return "'" + s + "'"; }

class HardeningCli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "pinfall-cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::string p = (dir_ / name).string();
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  fs::path dir_;
};

std::string DeepChildren(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "{\"name\": \"n" + std::to_string(i) + "\", \"children\": [";
  s += "{\"name\": \"leaf\"}";
  for (int i = 0; i < depth; ++i) s += "]}";
  return s;
}

std::string DeepField(int depth) {
  return "{\"name\": \"L\", \"components\": [{\"type\": \"Level\", \"x\": " + std::string(size_t(depth), '[') +
         std::string(size_t(depth), ']') + "}]}";
}

TEST_F(HardeningCli, BadInputIsAnErrorNamingIt) {
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const std::string fifo = (dir_ / "fifo").string();
  const std::string deepKids = Write("deep_children.json", DeepChildren(10000));
  const std::string deepField = Write("deep_field.json", DeepField(100000));
  const std::string bigScript = Write("big.script", std::string((1u << 20) + 1, '#'));
  const std::string farScript = Write("far.script", "at 100000 key space\n");
  const std::string demo = std::string(PINFALL_CONTENT_DIR) + "/demo/Demo.json";
  struct Case {
    std::string args;
    std::string said;  // a piece of the one error line
  };
  const std::vector<Case> cases = {
      {"sim --level 1 --time nan", "--time"},
      {"sim --level 1 --time inf", "--time"},
      {"sim --level 1 --time 1e308", "--time"},
      {"sim --level 1 --time 86401", "--time"},
      {"sim --level 1 --until-decided --after nan", "--after"},
      {"sim --level 1 --snapshot 1,nan", "--snapshot"},
      {"sim --level 999", "level 999"},
      {"sim --level 76", "level 76"},
      {"sim --level 1 --script /dev/zero", "/dev/zero"},
      {"sim --level 1 --script " + Q(fifo), "not a regular file"},
      {"sim --level 1 --script " + Q(bigScript), "larger than 1 MB"},
      {"sim --level 1 --script " + Q(farScript), "past a day"},
      {"sim --level-file " + Q(deepKids), "nested more than"},
      {"sim --level-file " + Q(deepField), "nested more than"},
      {"sim --level-file " + Q(fifo), "not a regular file"},
      {"sim --level-file " + Q(dir_.string()), ""},
      {"shot --level-file " + Q(demo) + " --time 1e9 --out " + Q((dir_ / "x.png").string()), "--time"},
      {"shot --level 999 --out " + Q((dir_ / "x.png").string()), "level 999"},
      {"shot --level-file " + Q(deepKids) + " --out " + Q((dir_ / "x.png").string()), "nested more than"},
      {"shot --level-file " + Q(demo) + " --font " + Q(demo) + " --out " + Q((dir_ / "x.png").string()),
       "not a usable TrueType font"},
      {"shot --level-file " + Q(demo) + " --font " + Q(dir_.string()) + " --out " + Q((dir_ / "x.png").string()),
       "is a directory"},
      {"play --level-file " + Q(deepKids), "nested more than"},
      {"play --level-file " + Q(demo) + " --script /dev/zero", "/dev/zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    CmdResult r = Pinfall(c.args);
    EXPECT_EQ(r.code, 3) << r.out;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    // One line, and before any window: play and shot never got as far.
    EXPECT_EQ(r.out.find("renderer"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Sanitizer"), std::string::npos) << r.out;
  }
  EXPECT_FALSE(fs::exists(dir_ / "x.png"));
}

// --set values change a started game: the home screen's first run does not
// put back what they say (`--set Life=0` is a player without lives), a
// stored game keeps its other values, and a run without --set is a true
// first run.
TEST_F(HardeningCli, SetValuesOutliveTheFirstRun) {
  struct Case {
    const char* stored;  // the preference file before the run; nullptr: none
    const char* sets;
    const char* expect;  // lines the file holds afterwards
  };
  const Case cases[] = {
      {nullptr, "--set Life=0", "\"Coin\": 200,|\"Life\": 0,|\"StartGame\": 1"},
      {nullptr, "", "\"Coin\": 200,|\"Life\": 3,|\"StartGame\": 1"},
      {R"({"StartGame": 1, "Coin": 750, "Life": 2, "LockLevel": 9})", "--set Life=0",
       "\"Coin\": 750,|\"Life\": 0,|\"LockLevel\": 9,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sets) + (c.stored ? " over a stored game" : ""));
    std::string prefs = (dir_ / "prefs.json").string();
    fs::remove(prefs);
    if (c.stored) Write("prefs.json", c.stored);
    CmdResult r = Pinfall("sim --scene MainHome --no-ads --time 0.3 --prefs " + Q(prefs) + " " + c.sets);
    EXPECT_EQ(r.code, 2) << r.out;
    std::ifstream f(prefs);
    std::stringstream text;
    text << f.rdbuf();
    std::string want = c.expect;
    for (size_t at = 0; at <= want.size();) {
      size_t bar = want.find('|', at);
      if (bar == std::string::npos) bar = want.size();
      std::string line = want.substr(at, bar - at);
      EXPECT_NE(text.str().find(line), std::string::npos) << line << " in\n" << text.str();
      at = bar + 1;
    }
  }
}

TEST_F(HardeningCli, FailedPreferenceWriteIsAnError) {
  // A regular file where the folder should be: fails even for root.
  Write("blocker", "x");
  const std::string prefs = (dir_ / "blocker" / "prefs.json").string();
  CmdResult r = Pinfall("sim --level 1 --time 3 --prefs " + Q(prefs) + " --set Coin=5");
  EXPECT_EQ(r.code, 3) << r.out;
  EXPECT_NE(r.out.find("pinfall: prefs: could not save " + prefs), std::string::npos) << r.out;

  // A FIFO is left alone and the run says so; the same holds for a folder.
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  for (const std::string& odd : {(dir_ / "fifo").string(), dir_.string()}) {
    SCOPED_TRACE(odd);
    r = Pinfall("sim --level 1 --time 1 --prefs " + Q(odd), 20);
    EXPECT_EQ(r.code, 3) << r.out;
    EXPECT_NE(r.out.find("kept in memory"), std::string::npos) << r.out;
  }
  struct stat st {};
  ASSERT_EQ(lstat((dir_ / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Each command stops between frames on SIGINT and SIGTERM, with 128 + the
// signal's number.
TEST_F(HardeningCli, StopsCleanlyOnSignals) {
  const std::string demo = std::string(PINFALL_CONTENT_DIR) + "/demo/Demo.json";
  const std::string trace = (dir_ / "trace.jsonl").string();
  struct Case {
    std::string args;
    int sig;
  };
  const std::vector<Case> cases = {
      {"sim --level-file " + Q(demo) + " --bare --time 86400 --trace " + Q(trace), SIGTERM},
      {"sim --level-file " + Q(demo) + " --bare --time 86400 --trace " + Q(trace), SIGINT},
      {"shot --level-file " + Q(demo) + " --bare --time 86400 --quiet --out " + Q((dir_ / "x.png").string()), SIGTERM},
      // Minutes of rounds in child processes: the signal reaches only the
      // parent, which must end its children too.
      {"analyze --all -j2 -q", SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setpgid(0, 0);  // a group of its own: whatever it forks can be found below
      int null = ::open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      std::string cmd = "exec '" + std::string(PINFALL_EXE) + "' " + c.args;
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    usleep(1500 * 1000);
    kill(pid, c.sig);
    int st = 0;
    // It must be gone within a few seconds, not at the end of its day.
    for (int i = 0; i < 100 && waitpid(pid, &st, WNOHANG) == 0; ++i) usleep(100 * 1000);
    if (waitpid(pid, &st, WNOHANG) == 0 && kill(pid, 0) == 0) {
      kill(-pid, SIGKILL);
      waitpid(pid, &st, 0);
      ADD_FAILURE() << "still running 10 s after the signal";
      continue;
    }
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 128 + c.sig);
    // No child outlives it.
    if (kill(-pid, 0) == 0) {
      kill(-pid, SIGKILL);
      ADD_FAILURE() << "a child process outlived the command";
    }
  }
  // The trace ends with a line that says why.
  std::ifstream in(trace);
  std::string line, last;
  while (std::getline(in, line)) last = line;
  EXPECT_NE(last.find("\"outcome\":\"stopped\""), std::string::npos) << last;
}

}  // namespace
