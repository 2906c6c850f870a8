// Reading the files a user may hand us: levels, scripts, preferences, fonts.
// Each has a size limit, and only regular files are read, so a FIFO cannot
// hang a run, /dev/zero cannot exhaust memory and a folder is an error, not
// an exception.
#pragma once
#include <cstddef>
#include <string>

namespace pf {

constexpr size_t kMaxContentBytes = 16u << 20;  // a level, a scene or a template
constexpr size_t kMaxScriptBytes = 1u << 20;
constexpr size_t kMaxPrefsBytes = 1u << 20;
constexpr size_t kMaxFontBytes = 32u << 20;
constexpr int kMaxJsonDepth = 256;  // arrays and objects inside each other
// The most game time a run, a shot or a script may ask for: a day.
constexpr double kMaxGameTime = 86400;

enum class ReadStatus { Ok, Missing, NotRegular, TooBig, Failed };

// Reads all of `path` into `out` if it is a regular file of at most
// `maxBytes`. On failure `why` says so in a few words ("is a directory",
// "is larger than 1 MB", "No such file or directory") and errno is kept.
ReadStatus ReadRegularFile(const std::string& path, size_t maxBytes, std::string& out, std::string& why);

// "16 MB", "1 MB", "512 bytes": for messages.
std::string SizeText(size_t bytes);

// The deepest nesting of arrays and objects in JSON text (strings and
// comments skipped), stopping early once `limit` is passed. Lets a loader
// refuse a hostile file before a recursive parser or walker sees it.
int JsonNesting(const std::string& text, int limit);

}  // namespace pf
