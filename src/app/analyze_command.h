// `pinfall analyze`: the level analyzer on the command line.
#pragma once
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

namespace pinfall {

struct AnalyzeCommand;

std::shared_ptr<AnalyzeCommand> AddAnalyzeCommand(CLI::App& app, const std::string& contentDir);
// Runs it if it was given on the command line; false otherwise.
bool RunAnalyzeCommand(const AnalyzeCommand& command, int& exitCode);

}  // namespace pinfall
