#include "platform/core/prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "platform/core/read_file.h"

namespace pf {

using PlainJson = nlohmann::json;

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
  return PlainJson(key).dump(-1, ' ', false, PlainJson::error_handler_t::replace);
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
std::string CheckEntry(const PlainJson& v, int32_t& out) {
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

// Reads the entries of a top-level object one by one, so a file cut short
// (or damaged part way) still gives every entry before the damage. An entry
// counts only once the comma or brace after it was read: a number cut in
// half is not taken for a smaller one.
class Salvage : public nlohmann::json_sax<PlainJson> {
 public:
  std::map<std::string, int32_t> values;
  std::vector<std::string> bad;  // the first few, for the log line
  size_t badCount = 0;
  std::set<std::string> unreadable;  // keys whose values are not 32-bit integers
  std::string topKind;           // set when the top level is not an object
  bool failed = false;
  size_t errorByte = 0;

  bool null() override { return Scalar(PlainJson(nullptr)); }
  bool boolean(bool v) override { return Scalar(PlainJson(v)); }
  bool number_integer(number_integer_t v) override { return Scalar(PlainJson(v)); }
  bool number_unsigned(number_unsigned_t v) override { return Scalar(PlainJson(v)); }
  bool number_float(number_float_t v, const string_t&) override { return Scalar(PlainJson(v)); }
  bool string(string_t& v) override { return Scalar(PlainJson(v)); }
  bool binary(binary_t&) override { return Scalar(PlainJson::binary({})); }
  bool start_object(std::size_t) override { return Open(PlainJson::object()); }
  bool start_array(std::size_t) override { return Open(PlainJson::array()); }
  bool end_object() override {
    if (depth_ == 1) Commit();
    --depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool key(string_t& k) override {
    if (depth_ == 1) {
      Commit();
      key_ = k;
    }
    return true;
  }
  // One entry, checked as Commit checks it.
  void Take(const std::string& k, const PlainJson& v) {
    key_ = k;
    Hold(v);
    Commit();
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    failed = true;
    errorByte = position;
    return false;
  }

 private:
  bool Scalar(const PlainJson& v) {
    if (depth_ == 0) {
      topKind = v.type_name();
      return true;
    }
    if (depth_ == 1) Hold(v);
    return true;
  }
  bool Open(const PlainJson& kind) {
    if (depth_ == 0 && !kind.is_object()) topKind = kind.type_name();
    if (depth_ == 1) Hold(kind);
    ++depth_;
    return true;
  }
  void Hold(const PlainJson& v) {
    pending_ = true;
    value_ = v;
  }
  void Commit();

  int depth_ = 0;
  bool pending_ = false;
  std::string key_;
  PlainJson value_;
};

void Salvage::Commit() {
  if (!pending_) return;
  pending_ = false;
  int32_t v = 0;
  std::string why = CheckEntry(value_, v);
  if (why.empty()) {
    values[key_] = v;
    return;
  }
  constexpr size_t kNamed = 5;  // keep the line readable
  unreadable.insert(key_);
  if (bad.size() < kNamed) bad.push_back("entry " + QuoteKey(key_) + " " + why);
  ++badCount;
}

// After a parse error: the entries of the top-level object up to the damage,
// each taken only when its comma or closing brace follows, so a number cut in
// half is never read as a smaller one. Keys and values are small JSON texts
// handed to the real parser one at a time.
void SalvageEntries(const std::string& b, Salvage& out) {
  size_t i = 0, n = b.size();
  auto ws = [&] { while (i < n && std::strchr(" \t\r\n", b[i]) && b[i] != 0) ++i; };
  auto skipString = [&]() -> bool {  // at '"'; true when closed
    for (++i; i < n; ++i) {
      if (b[i] == '\\') { ++i; continue; }
      if (b[i] == '"') { ++i; return true; }
    }
    return false;
  };
  auto skipValue = [&]() -> bool {
    if (i >= n) return false;
    if (b[i] == '"') return skipString();
    if (b[i] == '{' || b[i] == '[') {
      int depth = 0;
      while (i < n) {
        char c = b[i];
        if (c == '"') { if (!skipString()) return false; continue; }
        if (c == '{' || c == '[') ++depth;
        if (c == '}' || c == ']') { if (--depth == 0) { ++i; return true; } }
        ++i;
      }
      return false;
    }
    size_t start = i;
    while (i < n && !std::strchr(" \t\r\n,}]", b[i])) ++i;
    return i > start;
  };
  ws();
  if (i >= n || b[i] != '{') return;
  ++i;
  for (;;) {
    ws();
    size_t keyStart = i;
    if (i >= n || b[i] != '"' || !skipString()) return;
    std::string keyText = b.substr(keyStart, i - keyStart);
    ws();
    if (i >= n || b[i] != ':') return;
    ++i;
    ws();
    size_t valueStart = i;
    if (!skipValue()) return;
    std::string valueText = b.substr(valueStart, i - valueStart);
    ws();
    if (i >= n || (b[i] != ',' && b[i] != '}')) return;
    PlainJson key = PlainJson::parse(keyText, nullptr, false);
    PlainJson value = PlainJson::parse(valueText, nullptr, false);
    if (!key.is_string() || value.is_discarded()) return;
    out.Take(key.get<std::string>(), value);
    if (b[i] == '}') return;
    ++i;
  }
}

// Follows symbolic links to the file they name, so a write replaces that
// file and leaves the link in place. Empty with `why` on a loop.
std::string ResolveLinks(const std::string& path, std::string& why) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : 255) + 2);
    ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size() - 1);
    if (n < 0) return p;
    std::string target(buf.data(), size_t(n));
    if (target.empty()) return p;
    p = target[0] == '/' ? target : (std::filesystem::path(p).parent_path() / target).string();
  }
  why = "too many symbolic links";
  return {};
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
  unsaved_.insert(key);
  TakeStored();
  if (Save()) unsaved_.clear();
  if (onWrite) onWrite(key, values_[key]);
}

bool FilePrefStore::Reload() { return TakeStored(); }

// Another copy of the game may have written the file since this store last
// did. Without this the later write would put back the whole save as the
// earlier copy read it: a level unlocked in the other window locked again.
bool FilePrefStore::TakeStored() {
  if (memoryOnly_) return false;
  std::string bytes, why;
  if (ReadRegularFile(target_, kMaxPrefsBytes, bytes, why) != ReadStatus::Ok || IsBlank(bytes)) return false;
  Salvage sax;
  PlainJson::sax_parse(bytes, &sax, PlainJson::input_format_t::json, true);
  // A damaged file is the next write's to repair, not a source of values.
  if (sax.failed || !sax.topKind.empty()) return false;
  bool changed = false;
  for (const auto& [key, stored] : sax.values) {
    auto it = values_.find(key);
    const bool have = it != values_.end();
    int32_t want = have && unsaved_.count(key) ? it->second : stored;
    auto rise = rising_.find(key);
    if (rise != rising_.end() && have)
      want = stored > rise->second ? it->second : std::max(it->second, stored);
    if (!have || it->second != want) {
      values_[key] = want;
      unreadable_.erase(key);
      changed = true;
    }
  }
  return changed;
}

// From here on nothing is written to the file: the run keeps its values in
// memory. Said once, since every later write would say the same.
void FilePrefStore::KeepInMemory(const std::string& why) {
  memoryOnly_ = true;
  lastWriteOk_ = false;
  everFailed_ = true;
  Report("prefs: " + why + "; progress is kept in memory for this run only");
}

void FilePrefStore::Load() {
  std::string why;
  target_ = ResolveLinks(path_, why);
  if (target_.empty()) {
    target_ = path_;
    KeepInMemory(path_ + " cannot be used (" + why + ")");
    return;
  }
  const std::string shown = target_ == path_ ? path_ : path_ + " (" + target_ + ")";

  // A write killed between creating and renaming its temporary file leaves
  // it behind; it holds nothing the real file lacks.
  const std::string tmp = target_ + ".tmp";
  struct stat tst {};
  if (::lstat(tmp.c_str(), &tst) == 0 && S_ISREG(tst.st_mode)) ::unlink(tmp.c_str());

  std::string bytes;
  switch (ReadRegularFile(target_, kMaxPrefsBytes, bytes, why)) {
    case ReadStatus::Ok:
      break;
    case ReadStatus::Missing:
      // No file yet (first run), or no directory it could be in: nothing to
      // lose, and the first write reports any real problem.
      return;
    case ReadStatus::NotRegular:
      KeepInMemory(shown + " " + why + " and is left alone");
      return;
    case ReadStatus::TooBig:
      KeepInMemory(shown + " " + why + "; it is not read and not overwritten");
      return;
    case ReadStatus::Failed:
      // Unreadable (permissions, I/O): overwriting would lose what it holds.
      KeepInMemory(shown + " cannot be read (" + why + ") and is left alone");
      return;
  }

  std::string problem;
  if (IsBlank(bytes)) {
    problem = "empty file";
  } else {
    Salvage sax;
    PlainJson::sax_parse(bytes, &sax, PlainJson::input_format_t::json, true);
    if (sax.failed && sax.topKind.empty()) {
      // Read again, entry by entry, trusting only complete ones.
      Salvage again;
      SalvageEntries(bytes, again);
      again.failed = true;
      again.errorByte = sax.errorByte;
      sax = std::move(again);
    }
    if (!sax.topKind.empty()) {
      problem = "top level is " + WithArticle(sax.topKind) + ", not an object";
    } else {
      values_.insert(sax.values.begin(), sax.values.end());
      unreadable_.insert(sax.unreadable.begin(), sax.unreadable.end());
      if (sax.failed) {
        // Running out of input mid-value means the file was cut short.
        bool cut = sax.errorByte >= bytes.size();
        problem = std::string(cut ? "truncated, " : "") + "parse error at byte " + std::to_string(sax.errorByte);
        if (!sax.values.empty()) problem += " (" + std::to_string(sax.values.size()) + " entries before it read)";
      }
      for (size_t i = 0; i < sax.bad.size(); ++i) problem += (problem.empty() ? "" : ", ") + sax.bad[i];
      if (sax.badCount > sax.bad.size())
        problem += ", and " + std::to_string(sax.badCount - sax.bad.size()) + " more";
    }
  }
  if (problem.empty()) return;

  std::string kept = KeepAside(target_, bytes, why);
  if (kept.empty()) {
    // Without a copy, rewriting the file would lose the original bytes.
    KeepInMemory(shown + " is corrupt (" + problem + "); could not keep a copy (" + why +
                 "), so it is not overwritten; starting from what could be read");
    return;
  }
  Report("prefs: " + shown + " is corrupt (" + problem + "); kept as " + kept +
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
  if (memoryOnly_) return false;
  std::string step;
  int err = 0;
  const std::string tmp = target_ + ".tmp";
  try {
    const std::string dir = ParentDir(target_);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    struct stat st {};
    if (ec) {
      step = "create directory " + dir;
      err = ec.value();
    } else if (::lstat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      // Something else took the file's place since it was read.
      step = target_ + " is not a regular file";
    } else {
      PlainJson doc = PlainJson::object();  // std::map underneath: keys come out sorted
      for (const auto& [k, v] : values_) doc[k] = v;
      // Replace rather than throw on keys that are not valid UTF-8.
      std::string text = doc.dump(2, ' ', false, PlainJson::error_handler_t::replace) + "\n";

      // O_EXCL | O_NOFOLLOW: the temporary file is always one we create.
      const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
      int fd = ::open(tmp.c_str(), flags, 0644);
      if (fd < 0 && errno == EEXIST) {
        struct stat tst {};
        if (::lstat(tmp.c_str(), &tst) == 0 && S_ISREG(tst.st_mode) && ::unlink(tmp.c_str()) == 0)
          fd = ::open(tmp.c_str(), flags, 0644);
        else
          errno = EEXIST;
      }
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
        if (step.empty() && ::rename(tmp.c_str(), target_.c_str()) != 0) {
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
  everFailed_ = true;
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
