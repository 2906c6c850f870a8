#include "platform/backend/web/web_prefs.h"
#include "platform/backend/web/web_page.h"

namespace pf {

void WebPrefStore::SetInt(const std::string& key, int32_t value) {
  // The file store reads its file before it writes: it must be the newest
  // copy any tab stored.
  web::TakeNewerSaves();
  FilePrefStore::SetInt(key, value);
  // The whole file goes in one IndexedDB record, so another tab reading it
  // sees either the old save or the new one, and the later write wins.
  web::FlushSaves();
}

bool WebPrefStore::ReloadShared() {
  web::TakeNewerSaves();
  return Reload();
}

}  // namespace pf
