// The subcommands that need the desktop backend: `play` (the game in a
// window) and `shot` (a frame rendered to a PNG without a screen).
#pragma once
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

namespace pinfall {

struct DesktopCommands;

// Adds `play` and `shot` to the command line; the returned state is read by
// RunDesktopCommand after parsing.
std::shared_ptr<DesktopCommands> AddDesktopCommands(CLI::App& app, const std::string& contentDir);
// Runs the parsed desktop subcommand, if one was given; false otherwise.
bool RunDesktopCommand(const DesktopCommands& commands, int& exitCode);

}  // namespace pinfall
