// The game in a browser: the entry point picks the web backend.
#include "game/game.h"
#include "platform/backend/web/web_app.h"

int main() {
  pinfall::RegisterAllTypes();
  pf::StartWebApp(pf::WebOptions{});
  return 0;  // the browser's frame loop carries on
}
