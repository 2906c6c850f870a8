/*
 * Declares the options of `play` and `shot`, then turns the parsed values into the platform's play
 * or shot options and runs them. AddDesktopCommands fills in defaults and binds the options to a
 * shared state object; after parsing, RunDesktopCommand works on a copy of that state, adds what
 * has to be parsed from text (taps and preference values) and picks the state the game starts
 * from. Malformed taps or preference values end with exit code 3 before a window or a frame is
 * made.
 */
#include "app/desktop_main.h"
#include "app/cli_checks.h"
#include "app/game_entry.h"
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include "platform/backend/desktop/desktop_app.h"
#include "platform/core/stop_signal.h"

namespace pinfall {

// Bound by reference to the options, so it must outlive the parse. Taps and --set values stay as
// raw text here, to be checked when the command runs.
struct DesktopCommands {
  CLI::App* play = nullptr;
  CLI::App* shot = nullptr;
  pf::PlayOptions playOpts;
  pf::ShotOptions shotOpts;
  std::vector<std::string> sets;
  std::vector<std::string> clicks, touches;
};

std::shared_ptr<DesktopCommands> AddDesktopCommands(CLI::App& app, const std::string& contentDir) {
  auto c = std::make_shared<DesktopCommands>();
  c->playOpts.contentDir = contentDir;
  c->playOpts.game = c->shotOpts.game = PinfallEntry();
  c->playOpts.scene = c->playOpts.game.startScene;
  c->shotOpts.contentDir = contentDir;
  // Read before the options are declared, so that --font, parsed later, overrides it. A variable
  // that is set but empty counts as unset.
  if (const char* f = std::getenv("PINFALL_FONT"); f && *f) c->playOpts.fontPath = c->shotOpts.fontPath = f;

  auto* play = c->play = app.add_subcommand("play", "start the game in a window");
  pf::PlayOptions& p = c->playOpts;
  play->add_option("--content", p.contentDir, "content folder")->check(CLI::ExistingDirectory);
  play->add_option("--prefs", p.prefsPath, "preference file (default: the player's own)");
  // Kept in a variable because --level-file excludes it: a level file already implies the game
  // scene.
  auto* first = play->add_option("--scene", p.scene, "the first scene")->capture_default_str();
  play->add_option("--level-file", p.levelFile, "play this level file in the game scene")
      ->check(CLI::ExistingFile)->excludes(first);
  play->add_option("--width", p.width, "window width in pixels")->check(CLI::Range(64, 8192))->capture_default_str();
  play->add_option("--height", p.height, "window height in pixels")->check(CLI::Range(64, 8192))->capture_default_str();
  play->add_option("--seed", p.seed, "random seed");
  // The leading "!" is CLI11's notation for a negated flag: giving --no-vsync stores false in
  // `vsync`.
  play->add_flag("!--no-vsync", p.vsync, "do not wait for the display");
  play->add_option("--font", p.fontPath, "TrueType font of the labels (default: $PINFALL_FONT, else DejaVu Sans)");
  play->add_flag("--no-ads", p.noAds, "turn the test ads off (no ad loads or shows)");
  play->add_flag("--stats", p.stats, "frames a second and draw calls on the log every 5 seconds");
  // The group only gathers these under a heading in the help; they are given on the command line
  // like the others.
  auto* testing = play->add_option_group("testing", "for tests and measurements");
  testing->add_option("--script", p.scriptPath, "an input script played into the window")->check(CLI::ExistingFile);
  testing->add_option("--until-scene", p.untilScene, "leave once this scene shows");
  testing->add_option("--until-scene-after", p.untilSceneAfter, "... and this many seconds more")
      ->check(GameSeconds(true));
  testing->add_option("--time-limit", p.timeLimit, "leave at this game time")->check(GameSeconds(false));
  testing->add_option("--ad-auto-close", p.adAutoClose, "a test ad closes itself after this many seconds")
      ->check(GameSeconds(true));
  testing->add_flag("--fixed-step", p.fixedStep, "every frame advances 1/60 s, as fast as it can");
  testing->add_option("--click", c->clicks, "T,X,Y: a mouse click T s after --until-scene shows, at window point X,Y");
  testing->add_option("--touch", c->touches, "T,X,Y: the same with a finger");
  testing->add_option("--shot-at-end", p.shotAtEnd, "write the window's last frame to this PNG");

  auto* shot = c->shot = app.add_subcommand("shot", "render one frame of a scene or a level to a PNG, without a screen");
  pf::ShotOptions& s = c->shotOpts;
  shot->add_option("--content", s.contentDir, "content folder")->check(CLI::ExistingDirectory);
  auto* scene = shot->add_option("--scene", s.scene, "a scene by name");
  shot->add_option("--level", s.level, "level N in the game scene, in a started game (first-run coins and lives)")
      ->check(CLI::Range(1, 999))
      ->excludes(scene);
  shot->add_option("--level-file", s.levelFile, "a level file from any path")->check(CLI::ExistingFile)->excludes(scene);
  shot->add_flag("--bare", s.bare, "the level alone, without the game scene");
  shot->add_option("--script", s.scriptPath, "input script")->check(CLI::ExistingFile);
  shot->add_option("--time", s.time, "game time of the frame in seconds (at most a day)")->check(GameSeconds(true));
  shot->add_option("--out", s.out, "the PNG to write")->capture_default_str();
  shot->add_option("--width", s.width, "picture width")->check(CLI::Range(16, 8192))->capture_default_str();
  shot->add_option("--height", s.height, "picture height")->check(CLI::Range(16, 8192))->capture_default_str();
  shot->add_option("--seed", s.seed, "random seed");
  shot->add_option("--font", s.fontPath, "TrueType font of the labels (default: $PINFALL_FONT, else DejaVu Sans)");
  shot->add_option("--prefs", s.prefsPath, "preference file (default: in memory)");
  shot->add_option("--set", c->sets, "KEY=VALUE written to the preferences before the run (over a started game's values)");
  shot->add_flag("--no-ads", s.noAds, "turn the test ads off (no ad loads or shows)");
  // The bounds are cast to 64 bits because the upper one does not fit a signed 32-bit integer.
  shot->add_option("--clock", s.clockStart, "the wall clock at the start, in seconds since 1970 UTC (default 2026-01-01)")
      ->check(CLI::Range(int64_t(0), int64_t(4102444800)));
  shot->add_option("--ad-auto-close", s.adAutoClose, "seconds a test ad stays up (0: until tapped)")
      ->check(GameSeconds(true))->capture_default_str();
  shot->add_flag("--stats", s.stats, "print one JSON line about the frame (draw calls, items, drops)");
  shot->add_flag("--quiet", s.quiet, "no log lines");
  // "{false}" is the value that CLI11 stores when the flag is present, so --no-fill-plan turns
  // `planFill` off and leaving it out keeps the default. --no-pictures works the same way.
  shot->add_flag("--no-fill-plan{false}", s.planFill,
                 "draw every triangle, all blended, even those an opaque one covers (to compare pictures)");
  shot->add_flag("--no-pictures{false}", s.pictures,
                 "draw small sprites seen many times as shapes, not as pictures (to compare pictures)");
  return c;
}

// Parses each "T,X,Y" and appends it to `out`: "1.5,320,240" becomes a tap 1.5 s in, at point
// 320,240. The first bad entry stops the parse and is named in `err` with its option; entries read
// before it stay in `out`.
static bool ParseTaps(const std::vector<std::string>& list, bool touch, std::vector<pf::PlayOptions::Tap>& out,
               std::string& err) {
  for (auto& s : list) {
    pf::PlayOptions::Tap t;
    t.touch = touch;
    // sscanf reads "nan" and "inf" as numbers, and a comparison with NaN is false, so the range
    // tests alone would let it through. The finite checks have to be there as well.
    if (std::sscanf(s.c_str(), "%lf,%f,%f", &t.at, &t.x, &t.y) != 3 || !std::isfinite(t.at) || t.at < 0 ||
        t.at > 86400 || !std::isfinite(t.x) || !std::isfinite(t.y)) {
      err = std::string(touch ? "--touch " : "--click ") + s + ": expected T,X,Y";
      return false;
    }
    out.push_back(t);
  }
  return true;
}

// Returns true when one of its subcommands was given, even if it failed; the result is in
// `exitCode`. On false `exitCode` is left untouched.
bool RunDesktopCommand(const DesktopCommands& c, int& exitCode) {
  // Done only when a subcommand of this file will run, so other commands keep their own signal
  // handling.
  if ((c.play && *c.play) || (c.shot && *c.shot)) pf::InstallStopSignals();
  if (c.play && *c.play) {
    // The parsed state is const, so the taps and the start hook go into a copy.
    pf::PlayOptions p = c.playOpts;
    std::string err;
    // Both lists end up in one vector, the clicks first and then the touches, not sorted by time.
    // If the clicks fail, the touches are not parsed and `err` names the bad click.
    if (!ParseTaps(c.clicks, false, p.taps, err) || !ParseTaps(c.touches, true, p.taps, err)) {
      std::cerr << "pinfall: " << err << "\n";
      exitCode = 3;
      return true;
    }
    // A level file goes straight to a round: as in a shot, the player has
    // been through the home screen's first run (a save of their own keeps
    // its values).
    if (!p.levelFile.empty()) p.beforeStart = StartedGameUnderSets;
    exitCode = pf::RunPlay(p);
    return true;
  }
  if (c.shot && *c.shot) {
    pf::ShotOptions s = c.shotOpts;
    std::string err;
    // Checked before anything is drawn, so a mistyped --set yields a message and no picture.
    if (!ParseSets(c.sets, s.prefsSet, err)) {
      std::cerr << "pinfall: " << err << "\n";
      exitCode = 3;
      return true;
    }
    // A level shot shows the HUD a player sees: a round always follows the
    // home screen's first run, so start from its values (a scene before home
    // keeps the true first run, unless --set asks for a started game).
    bool playsRound = s.scene.empty() || s.scene == s.game.gameScene;
    // The hook is a step before the --set values, which therefore win over the first-run values:
    // `--set Life=0` stays 0.
    if (!c.sets.empty() || playsRound) s.beforeSets = StartedGameUnderSets;
    exitCode = pf::RunShot(s);
    return true;
  }
  return false;
}

}  // namespace pinfall
