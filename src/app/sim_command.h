// `pinfall sim`: a scene or a level run headless, its trace printed. Shared by
// the desktop executable and the browser build's simulator for node.
#pragma once
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

namespace pinfall {

struct SimCommand;

std::shared_ptr<SimCommand> AddSimCommand(CLI::App& app, const std::string& contentDir);
// Runs the parsed `sim` subcommand, if it was given; false otherwise.
bool RunSimCommand(const SimCommand& command, int& exitCode);

}  // namespace pinfall
