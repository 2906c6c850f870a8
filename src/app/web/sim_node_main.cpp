// The headless simulator built for WebAssembly and run under node: the same
// `pinfall sim` as the desktop executable, so that a trace from the browser's
// maths can be compared byte for byte with the native one.
#include <CLI/CLI.hpp>
#include "app/sim_command.h"
#include "game/game.h"

int main(int argc, char** argv) {
  pinfall::RegisterAllTypes();
  CLI::App app{"Pinfall's simulator, in WebAssembly."};
  app.require_subcommand(1);
  auto sim = pinfall::AddSimCommand(app, "content");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? 0 : 3;
  }
  int code = 3;
  pinfall::RunSimCommand(*sim, code);
  return code;
}
