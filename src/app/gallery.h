// `pinfall gallery`: contact sheets of the game's art for review at a glance:
// every character in every skin and clip at a few moments, every prop and
// effect, the UI skin and the backdrops, as PNGs.
#pragma once
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

namespace pinfall {

struct GalleryCommand;

std::shared_ptr<GalleryCommand> AddGalleryCommand(CLI::App& app, const std::string& contentDir);
// Runs it if it was given on the command line; false otherwise.
bool RunGalleryCommand(const GalleryCommand& command, int& exitCode);

}  // namespace pinfall
