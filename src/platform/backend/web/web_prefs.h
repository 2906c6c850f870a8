// The preference store in the browser: the desktop's file store (temporary
// file and rename, a corrupt file kept aside) on a folder that lives in
// IndexedDB, copied there after every write.
#pragma once
#include "platform/core/prefs.h"

namespace pf {

class WebPrefStore : public FilePrefStore {
 public:
  using FilePrefStore::FilePrefStore;
  void SetInt(const std::string& key, int32_t value) override;
};

}  // namespace pf
