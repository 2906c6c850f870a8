// The preference store: 32-bit integers under case-sensitive string keys.
// The file-backed store makes every write durable on its own (temporary file,
// fsync, rename); a broken file is kept aside and never crashes the game.
// A symbolic link is followed and its target replaced; anything that is not
// a regular file, and a damaged file that could not be copied aside, is left
// alone and the run keeps its values in memory.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace pf {

class PrefStore {
 public:
  virtual ~PrefStore() = default;
  virtual int32_t GetInt(const std::string& key) const;  // 0 when absent
  virtual void SetInt(const std::string& key, int32_t value);
  virtual bool HasKey(const std::string& key) const;
  // A key that was stored but could not be read back (a string, a fraction,
  // a number past 32 bits). It reads as absent until it is written again.
  bool Unreadable(const std::string& key) const { return unreadable_.count(key) != 0; }
  const std::map<std::string, int32_t>& values() const { return values_; }
  // Called after every write (the trace listens here).
  std::function<void(const std::string&, int32_t)> onWrite;

 protected:
  std::map<std::string, int32_t> values_;
  std::set<std::string> unreadable_;
};

// In memory only: for tests and for runs without a preference file.
class MemoryPrefStore : public PrefStore {};

class FilePrefStore : public PrefStore {
 public:
  // Reads `path` if it exists. Problems are reported through `log` (one line
  // each); the store then holds what could be read.
  FilePrefStore(std::string path, std::function<void(const std::string&)> log = {});
  // A write first takes what another copy of the game (a second window, a
  // second browser tab) stored since this one read the file: every key but
  // the one written (and any not yet on the disk) as the file has it.
  void SetInt(const std::string& key, int32_t value) override;
  // Keys that only rise (progress): neither a write nor a reload ever keeps
  // less than the file holds, so a copy that read the save earlier cannot
  // take progress back. A stored value above `most` is not taken (a damaged
  // or hand-edited save).
  void KeepRising(const std::string& key, int32_t most) { rising_[key] = most; }
  // Reads the file again (another copy wrote it): its values replace this
  // store's, except writes not yet on the disk; rising keys keep the higher.
  // A file that cannot be read cleanly changes nothing. True when a value
  // changed.
  bool Reload();
  const std::string& path() const { return path_; }
  // False when the last write could not reach the disk.
  bool lastWriteOk() const { return lastWriteOk_; }
  // True once any write of this run could not reach the disk (including a
  // file left alone at the start, which no write will touch).
  bool anyWriteFailed() const { return everFailed_; }
  // True when the file is left alone and values live in memory only.
  bool memoryOnly() const { return memoryOnly_; }
  // The file written: `path` with symbolic links followed.
  const std::string& target() const { return target_; }
  // Default location: $PINFALL_PREFS, else $XDG_DATA_HOME/pinfall/prefs.json,
  // else ~/.local/share/pinfall/prefs.json.
  static std::string DefaultPath();

 private:
  bool Save();
  void Load();
  bool TakeStored();
  void Report(const std::string& line);
  void KeepInMemory(const std::string& why);
  std::string path_;
  std::string target_;
  std::function<void(const std::string&)> log_;
  bool lastWriteOk_ = true;
  bool everFailed_ = false;
  bool memoryOnly_ = false;
  std::string lastWriteError_;  // last failure line logged, to avoid repeats
  std::map<std::string, int32_t> rising_;  // key -> highest value taken from the file
  std::set<std::string> unsaved_;          // written since the last save that reached the disk
};

}  // namespace pf
