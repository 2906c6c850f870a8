// The game's executable. Subcommands: `play` starts the game in a window,
// `shot` renders a frame to a PNG, `sim` runs a scene or a level headless and
// prints its trace, `gallery` renders contact sheets of the art, `analyze`
// plays a level under every order of its moves.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include "app/analyze_command.h"
#include "app/desktop_main.h"
#include "app/gallery.h"
#include "app/sim_command.h"
#include "game/game.h"

#ifndef PINFALL_CONTENT_DIR
#define PINFALL_CONTENT_DIR "content"
#endif

namespace {

std::string DefaultContentDir() {
  if (const char* e = std::getenv("PINFALL_CONTENT"); e && *e) return e;
  return PINFALL_CONTENT_DIR;
}

}  // namespace

int main(int argc, char** argv) {
  pinfall::RegisterAllTypes();
  CLI::App app{"Pinfall: pull the pins, save the hero."};
  app.require_subcommand(1);

  auto sim = pinfall::AddSimCommand(app, DefaultContentDir());

  auto desktop = pinfall::AddDesktopCommands(app, DefaultContentDir());
  auto gallery = pinfall::AddGalleryCommand(app, DefaultContentDir());
  auto analyze = pinfall::AddAnalyzeCommand(app, DefaultContentDir());

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? 0 : 3;
  }

  int code = 3;
  if (pinfall::RunSimCommand(*sim, code)) return code;
  if (pinfall::RunGalleryCommand(*gallery, code)) return code;
  if (pinfall::RunAnalyzeCommand(*analyze, code)) return code;
  pinfall::RunDesktopCommand(*desktop, code);
  return code;
}
