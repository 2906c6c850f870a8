// The preference store in the browser: the desktop's file store (temporary
// file and rename, a corrupt file kept aside) on a folder that lives in
// IndexedDB, copied there after every write. Other tabs of the game share
// the save: a write first takes what they stored since, and a tab brought
// to the front reads it again.
#pragma once
#include "platform/core/prefs.h"

namespace pf {

class WebPrefStore : public FilePrefStore {
 public:
  using FilePrefStore::FilePrefStore;
  void SetInt(const std::string& key, int32_t value) override;
  // The save as the other tabs left it; true when a value changed.
  bool ReloadShared();
};

}  // namespace pf
