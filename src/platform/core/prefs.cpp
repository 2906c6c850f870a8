#include "platform/core/prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace pf {

using Json = nlohmann::json;

// ---------------------------------------------------------------------------
// PrefStore

int32_t PrefStore::GetInt(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

void PrefStore::SetInt(const std::string& key, int32_t value) {
  values_[key] = value;
  unreadable_.erase(key);
  if (onWrite) onWrite(key, value);
}

bool PrefStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

// ---------------------------------------------------------------------------
// POSIX helpers. Each returns false with errno set, so callers can name the
// failing step and the OS reason.

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

bool WriteAll(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Reads the whole file. ENOENT is left in errno for the caller to tell
// "missing" from "unreadable".
bool ReadAll(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.clear();
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      errno = err;
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

std::string ParentDir(const std::string& path) {
  std::string parent = std::filesystem::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

// Makes the rename itself durable. Some filesystems refuse fsync on a
// directory; that is not a lost write, so it does not count as one.
bool SyncDir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  if (rc != 0 && err != EINVAL && err != ENOTSUP) {
    errno = err;
    return false;
  }
  return true;
}

// Writes `bytes` to a file that must not exist yet, so an earlier copy of a
// bad file is never overwritten.
bool WriteNewFile(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(path.c_str());
    errno = err;
  }
  return ok;
}

// Keeps a copy of a broken file as <path>.bad, <path>.bad.1, ...
// Returns the name used, or empty with `why` filled in.
std::string KeepAside(const std::string& path, const std::string& bytes, std::string& why) {
  constexpr int kMaxCopies = 1000;
  for (int i = 0; i < kMaxCopies; ++i) {
    std::string name = path + ".bad";
    if (i > 0) {
      // Two appends: GCC 12 warns (-Wrestrict) on "." + std::to_string(i).
      name += '.';
      name += std::to_string(i);
    }
    if (WriteNewFile(name, bytes)) {
      SyncDir(ParentDir(path));
      return name;
    }
    if (errno != EEXIST) {
      why = name + ": " + ErrnoText(errno);
      return {};
    }
  }
  why = "too many earlier copies";
  return {};
}

// Key names go into a log line; quote and escape them so odd bytes cannot
// break the line.
std::string QuoteKey(const std::string& key) {
  return Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool IsBlank(const std::string& s) {
  for (char c : s) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

std::string WithArticle(const std::string& noun) {
  bool vowel = !noun.empty() && std::strchr("aeiou", noun[0]) != nullptr;
  return (vowel ? "an " : "a ") + noun;
}

// Why a JSON value cannot be a pref, or empty if it can.
std::string CheckEntry(const Json& v, int32_t& out) {
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(kMax)) return "is out of int32 range";
    out = static_cast<int32_t>(u);
    return {};
  }
  if (v.is_number_integer()) {
    int64_t i = v.get<int64_t>();
    if (i < kMin || i > kMax) return "is out of int32 range";
    out = static_cast<int32_t>(i);
    return {};
  }
  if (v.is_number_float()) {
    // Integers too big for 64 bits arrive as floats.
    double d = v.get<double>();
    if (std::isfinite(d) && std::trunc(d) == d &&
        (d < static_cast<double>(kMin) || d > static_cast<double>(kMax)))
      return "is out of int32 range";
    return "is not an integer";
  }
  return std::string("is not an integer (") + WithArticle(v.type_name()) + ")";
}

}  // namespace

// ---------------------------------------------------------------------------
// FilePrefStore

FilePrefStore::FilePrefStore(std::string path, std::function<void(const std::string&)> log)
    : path_(std::move(path)), log_(std::move(log)) {
  try {
    Load();
  } catch (...) {
    // Only allocation can get here; run with whatever was read.
  }
}

void FilePrefStore::SetInt(const std::string& key, int32_t value) {
  values_[key] = value;
  unreadable_.erase(key);
  Save();
  if (onWrite) onWrite(key, value);
}

void FilePrefStore::Load() {
  std::string bytes;
  if (!ReadAll(path_, bytes)) {
    // No file yet (first run), or no directory it could be in: nothing to
    // lose, and the first write reports any real problem.
    if (errno == ENOENT || errno == ENOTDIR) return;
    Report("prefs: " + path_ + " cannot be read (" + ErrnoText(errno) + "); starting empty");
    return;
  }

  std::string problem;
  if (IsBlank(bytes)) {
    problem = "empty file";
  } else {
    Json doc;
    bool parsed = false;
    try {
      doc = Json::parse(bytes);
      parsed = true;
    } catch (const Json::parse_error& e) {
      // Running out of input mid-value means the file was cut short.
      bool cut = e.byte >= bytes.size();
      problem =
          std::string(cut ? "truncated, " : "") + "parse error at byte " + std::to_string(e.byte);
    } catch (const std::exception&) {
      problem = "parse error";
    }
    if (parsed && !doc.is_object()) {
      problem = "top level is " + WithArticle(doc.type_name()) + ", not an object";
    } else if (parsed) {
      constexpr size_t kNamed = 5;  // keep the line readable
      std::vector<std::string> bad;
      size_t badCount = 0;
      for (auto it = doc.begin(); it != doc.end(); ++it) {
        int32_t v = 0;
        std::string why = CheckEntry(it.value(), v);
        if (why.empty()) {
          values_[it.key()] = v;
        } else {
          unreadable_.insert(it.key());
          if (bad.size() < kNamed) bad.push_back("entry " + QuoteKey(it.key()) + " " + why);
          ++badCount;
        }
      }
      for (size_t i = 0; i < bad.size(); ++i) problem += (i ? ", " : "") + bad[i];
      if (badCount > bad.size())
        problem += ", and " + std::to_string(badCount - bad.size()) + " more";
    }
  }
  if (problem.empty()) return;

  std::string why;
  std::string kept = KeepAside(path_, bytes, why);
  if (kept.empty()) {
    // Without a copy, rewriting the file would lose the original bytes.
    Report("prefs: " + path_ + " is corrupt (" + problem + "); could not keep a copy (" + why +
           "); starting from what could be read");
    return;
  }
  Report("prefs: " + path_ + " is corrupt (" + problem + "); kept as " + kept +
         "; starting from what could be read");
  // Rewrite the file with what was salvaged so the next start does not
  // report (and copy) the same damage again.
  Save();
}

// A throwing log sink must not take the game down with it.
void FilePrefStore::Report(const std::string& line) {
  if (!log_) return;
  try {
    log_(line);
  } catch (...) {
  }
}

bool FilePrefStore::Save() {
  std::string step;
  int err = 0;
  const std::string tmp = path_ + ".tmp";
  try {
    const std::string dir = ParentDir(path_);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      step = "create directory " + dir;
      err = ec.value();
    } else {
      Json doc = Json::object();  // std::map underneath: keys come out sorted
      for (const auto& [k, v] : values_) doc[k] = v;
      // Replace rather than throw on keys that are not valid UTF-8.
      std::string text = doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";

      int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) {
        step = "open " + tmp;
        err = errno;
      } else {
        if (!WriteAll(fd, text)) {
          step = "write " + tmp;
          err = errno;
        } else if (::fsync(fd) != 0) {
          step = "fsync " + tmp;
          err = errno;
        }
        if (::close(fd) != 0 && step.empty()) {
          step = "close " + tmp;
          err = errno;
        }
        if (step.empty() && ::rename(tmp.c_str(), path_.c_str()) != 0) {
          step = "rename " + tmp;
          err = errno;
        }
        if (!step.empty()) {
          ::unlink(tmp.c_str());
        } else if (!SyncDir(dir)) {
          step = "fsync directory " + dir;
          err = errno;
        }
      }
    }
  } catch (const std::exception& e) {
    step = std::string("internal error: ") + e.what();
  } catch (...) {
    step = "internal error";
  }

  if (step.empty()) {
    lastWriteOk_ = true;
    lastWriteError_.clear();
    return true;
  }
  lastWriteOk_ = false;
  std::string line = "prefs: could not save " + path_ + " (" + step;
  if (err != 0) line += ": " + ErrnoText(err);
  line += "); the value is kept for this run only";
  // A game that keeps writing to a broken disk should not flood the log
  // with the same line.
  if (line != lastWriteError_) {
    lastWriteError_ = line;
    Report(line);
  }
  return false;
}

std::string FilePrefStore::DefaultPath() {
  const char* explicitPath = std::getenv("PINFALL_PREFS");
  if (explicitPath && *explicitPath) return explicitPath;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/pinfall/prefs.json";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share/pinfall/prefs.json";
  return "pinfall-prefs.json";
}

}  // namespace pf
