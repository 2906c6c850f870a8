/*
 * Turns script text into time-ordered events and plays them into the engine's input one frame at a
 * time. Load reads the file and hands its text to Parse, which gives up at the first bad line.
 * Poll then walks the sorted list with an index that only moves forward, so its time must not run
 * backwards between calls. Taps and swipes press at once and queue their release for a later Poll;
 * TargetPixel finds where they press.
 */
#include "platform/backend/headless/script_input.h"
#include <algorithm>
#include <fstream>
#include <sstream>
#include "platform/core/read_file.h"
#include "platform/physics/physics.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui.h"

namespace pf {

namespace {

// Splits a line into words; "quoted words" keep their spaces.
bool Tokenize(const std::string& line, std::vector<std::string>& out, std::string& err) {
  size_t i = 0;
  // The casts to unsigned char in this loop matter: isspace is undefined for negative values,
  // which bytes above 127 can be where char is signed.
  while (i < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) { ++i; continue; }
    // Starts a comment just at the beginning of a word: a#b stays one word, and a # inside quotes
    // is kept.
    if (line[i] == '#') break;
    if (line[i] == '"') {
      size_t j = line.find('"', i + 1);
      if (j == std::string::npos) { err = "unclosed quote"; return false; }
      // Quotes with nothing between them still give a word, an empty one. Text straight after the
      // closing quote starts a new word.
      out.push_back(line.substr(i + 1, j - i - 1));
      i = j + 1;
    } else {
      size_t j = i;
      while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
      out.push_back(line.substr(i, j - i));
      i = j;
    }
  }
  return true;
}

// Takes the string only if strtod used all of it and the result is finite: "+1200" and "1e3" pass,
// while "1.5x", "inf", "nan" and an empty word fail. v is written even on failure.
bool Number(const std::string& s, double& v) {
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end && *end == 0 && !s.empty() && std::isfinite(v);
}

}  // namespace

std::optional<InputScript> InputScript::Parse(const std::string& text, const std::string& name, std::string* error) {
  InputScript s;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  // Holds n by reference, so the message carries the number of the line being read at the time of
  // the call.
  auto fail = [&](const std::string& msg) {
    if (error) *error = name + ":" + std::to_string(n) + ": " + msg;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++n;
    std::vector<std::string> w;
    std::string err;
    if (!Tokenize(line, w, err)) return fail(err);
    if (w.empty()) continue;
    // The size check also keeps w[1] and w[2] in range for the code below. Each verb then checks
    // its own exact word count before it reads further.
    if (w[0] != "at" || w.size() < 3) return fail("expected \"at <seconds> <event> ...\"");
    ScriptEvent e;
    e.line = n;
    if (!Number(w[1], e.time) || e.time < 0) return fail("bad time \"" + w[1] + "\"");
    if (e.time > kMaxGameTime) return fail("time " + w[1] + " is past a day of game time");
    const std::string& verb = w[2];
    if (verb == "press" || verb == "move" || verb == "release") {
      e.kind = verb == "press" ? ScriptEvent::Kind::Press
               : verb == "move" ? ScriptEvent::Kind::Move : ScriptEvent::Kind::Release;
      // Six words: at, time, verb, world or px, x, y. The count is tested first so that w[3] is
      // not read from a short line.
      if (w.size() != 6 || (w[3] != "world" && w[3] != "px"))
        return fail("expected \"" + verb + " world <x> <y>\" or \"" + verb + " px <x> <y>\"");
      double x, y;
      if (!Number(w[4], x) || !Number(w[5], y)) return fail("bad point");
      e.world = w[3] == "world";
      e.point = {float(x), float(y)};
    } else if (verb == "swipe") {
      e.kind = ScriptEvent::Kind::Swipe;
      // Five words are required. A missing length or duration leaves the defaults of ScriptEvent,
      // 0.3 screen widths and 0.1 seconds.
      if (w.size() < 5 || w.size() > 7) return fail("expected \"swipe <object> <left|right|up|down> [length] [duration]\"");
      e.target = w[3];
      static const std::pair<const char*, Vec2> dirs[] = {{"left", {-1, 0}}, {"right", {1, 0}}, {"up", {0, 1}}, {"down", {0, -1}}};
      bool ok = false;
      for (auto& [dn, dv] : dirs) if (w[4] == dn) { e.direction = dv; ok = true; }
      if (!ok) return fail("bad direction \"" + w[4] + "\" (left, right, up or down)");
      double v;
      if (w.size() > 5) { if (!Number(w[5], v) || v < 0) return fail("bad swipe length"); e.length = float(v); }
      if (w.size() > 6) { if (!Number(w[6], v) || v < 0 || v > kMaxGameTime) return fail("bad swipe duration"); e.duration = float(v); }
    } else if (verb == "tap") {
      e.kind = ScriptEvent::Kind::Tap;
      if (w.size() != 4) return fail("expected \"tap <object>\"");
      e.target = w[3];
    } else if (verb == "key") {
      e.kind = ScriptEvent::Kind::Key;
      if (w.size() != 4) return fail("expected \"key <name>\"");
      static const std::pair<const char*, Key> keys[] = {{"space", Key::Space}, {"escape", Key::Escape}, {"left", Key::Left},
                                                         {"right", Key::Right}, {"up", Key::Up}, {"down", Key::Down},
                                                         {"enter", Key::Enter}, {"s", Key::S}, {"p", Key::P}};
      bool ok = false;
      for (auto& [kn, kv] : keys) if (w[3] == kn) { e.key = kv; ok = true; }
      if (!ok) return fail("unknown key \"" + w[3] + "\"");
    } else if (verb == "clock") {
      e.kind = ScriptEvent::Kind::Clock;
      if (w.size() != 4 || !Number(w[3], e.clockSeconds)) return fail("expected \"clock <+seconds|-seconds>\"");
    } else {
      return fail("unknown event \"" + verb + "\"");
    }
    s.events.push_back(e);
  }
  // Lines may stand in any order in the file. The sort must be stable: a press and a move at the
  // same time have to play in the order they were written.
  std::stable_sort(s.events.begin(), s.events.end(), [](auto& a, auto& b) { return a.time < b.time; });
  return s;
}

std::optional<InputScript> InputScript::Load(const std::string& path, std::string* error) {
  std::string text, why;
  if (ReadRegularFile(path, kMaxScriptBytes, text, why) != ReadStatus::Ok) {
    if (error) *error = path + ": cannot read the script (" + why + ")";
    return std::nullopt;
  }
  return Parse(text, path, error);
}

// Tries the UI position first, then the world position through the main camera. Returns false if
// the name is unknown, or if a world object has no camera to be seen by; pixel is then no use to
// the caller.
bool ScriptInput::TargetPixel(const std::string& name, Vec2& pixel) {
  GameObject* o = engine_.Find(name);
  if (!o) return false;
  // UI objects sit on their canvas, not in the world.
  if (UiScreenPoint(*o, pixel)) return true;
  Camera* cam = engine_.mainCamera();
  if (!cam) return false;
  // Aim at the middle of the object's collider when it has one.
  Vec2 point = o->position().xy();
  // Searches depth first, the object before its children, so its own collider wins over any below
  // it. It is a std::function because the lambda has to call itself.
  std::function<Collider2D*(GameObject*)> firstCollider = [&](GameObject* g) -> Collider2D* {
    if (auto* c = g->GetComponent<Collider2D>()) return c;
    for (auto* ch : g->children()) if (auto* c = firstCollider(ch)) return c;
    return nullptr;
  };
  if (Collider2D* c = firstCollider(o)) {
    Vec2 lo, hi;
    // Bounds of (1, 2) to (3, 6) give the point (2, 4). When there are no bounds the object's
    // position stays in use.
    if (c->Bounds(lo, hi)) point = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f};
  }
  pixel = cam->WorldToScreenPoint(point);
  return true;
}

void ScriptInput::Poll(Input& in, double time, uint64_t) {
  // World points become pixels when the event plays, not when it is parsed, so they follow a
  // camera that has moved since.
  auto toPixel = [&](const ScriptEvent& e) {
    if (!e.world) return e.point;
    Camera* cam = engine_.mainCamera();
    return cam ? cam->WorldToScreenPoint(e.point) : e.point;
  };
  // Releases of gestures that began earlier.
  for (auto it = pending_.begin(); it != pending_.end();) {
    // The small slack lets an event at 1.0 play in the frame meant for it even if summed frame
    // times come to a hair less than 1.
    if (time + 1e-9 >= it->time) {
      in.pointerPosition = it->pixel;
      in.pointerReleased = true;
      in.pointerHeld = false;
      it = pending_.erase(it);
      break;  // one release a frame
    } else {
      ++it;
    }
  }
  while (next_ < script_.events.size() && time + 1e-9 >= script_.events[next_].time) {
    // The index moves on before the event is handled, so one that fails is reported once and not
    // tried again in the next frame.
    const ScriptEvent& e = script_.events[next_++];
    switch (e.kind) {
      case ScriptEvent::Kind::Press:
        in.pointerPosition = toPixel(e); in.pointerPressed = true; in.pointerHeld = true; break;
      case ScriptEvent::Kind::Move:
        in.pointerPosition = toPixel(e); break;
      case ScriptEvent::Kind::Release:
        in.pointerPosition = toPixel(e); in.pointerReleased = true; in.pointerHeld = false; break;
      case ScriptEvent::Kind::Key:
        in.keysDown.insert(e.key); break;
      case ScriptEvent::Kind::Clock:
        // Just a ManualClock can be moved, forwards or back; with any other clock the line is
        // noted as a problem and play goes on.
        if (auto* c = dynamic_cast<ManualClock*>(&engine_.clock())) {
          c->Advance(e.clockSeconds);
          engine_.Trace({{"ev", "clock"}, {"now", c->Now()}});
        } else {
          problems_.push_back("line " + std::to_string(e.line) + ": this clock cannot be moved");
        }
        break;
      case ScriptEvent::Kind::Swipe:
      case ScriptEvent::Kind::Tap: {
        Vec2 px;
        // The object is looked up when the gesture starts. Both ends of a swipe come from this one
        // pixel, so an object that moves afterwards does not shift the release.
        if (!TargetPixel(e.target, px)) {
          problems_.push_back("line " + std::to_string(e.line) + ": no object \"" + e.target + "\" to touch");
          break;
        }
        in.pointerPosition = px;
        in.pointerPressed = true;
        in.pointerHeld = true;
        if (e.kind == ScriptEvent::Kind::Tap) {
          // Half a frame puts the release in the next frame, with room for rounding: with frames
          // of 1/60 s, a tap at 1.0 is due at about 1.008 and goes out at about 1.017.
          pending_.push_back({time + engine_.config().frameTime * 0.5, true, px});
        } else {
          // Length counts in screen widths for vertical swipes too. On a 720 pixel wide screen,
          // 0.3 to the left from x = 360 ends at 144. The pointer stays at the start until the
          // release, which carries the end point.
          Vec2 end = px + e.direction * (e.length * float(engine_.screenWidth()));
          pending_.push_back({time + std::max<double>(e.duration, engine_.config().frameTime * 0.5), true, end});
        }
        break;
      }
    }
  }
}

}  // namespace pf
