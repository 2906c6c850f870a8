// The game in a browser: the entry point picks the web backend.
#include "app/game_entry.h"
#include "game/game.h"
#include "platform/backend/web/web_app.h"

int main() {
  pinfall::RegisterAllTypes();
  pf::WebOptions o;
  o.game = pinfall::PinfallEntry();
  pf::StartWebApp(o);
  return 0;  // the browser's frame loop carries on
}
