/*
 * Turns the trace of one played round into a RoundResult and carries such a result through one
 * line of text. ReadRound parses the events into memory, finds the frame of the first outcome
 * event, and for a loss hands that frame's events and the last snapshot to LossReason. EncodeRound
 * writes a result as JSON; DecodeRound reads it back and also takes text starting with '!' as an
 * error message.
 */
#include "tools/analyzer/round_runner.h"
#include <cmath>
#include <sstream>
#include "platform/core/trace.h"

namespace pinfall::analyzer {

namespace {

bool Has(const std::vector<pf::Json>& evs, const char* ev, const char* key, const std::string& value) {
  for (auto& e : evs)
    if (e.value("ev", "") == ev && e.value(key, "") == value) return true;
  return false;
}

double Distance(const pf::Json& a, const pf::Json& b) {
  double dx = double(a["position"][0]) - double(b["position"][0]);
  double dy = double(a["position"][1]) - double(b["position"][1]);
  return std::sqrt(dx * dx + dy * dy);
}

// How a round was lost, read from what happened in the frame that lost it
// and from where things stood then.
std::string LossReason(const std::vector<pf::Json>& frame, const pf::Json& snapshot) {
  const bool heroDies = Has(frame, "anim", "name", "lose") || Has(frame, "anim", "name", "lose_sword");
  const bool princessDies = Has(frame, "anim", "name", "die(red)");
  // Tested before the deaths, so a melted coin stays the reason even when the hero's losing
  // animation plays in the same frame.
  if (Has(frame, "effect", "name", "melt")) return "coin melted";
  // A goblin that reached her ends the round with both of them at once.
  if (princessDies && heroDies) return "goblin reached the princess";
  if (princessDies) return "princess died";
  if (!heroDies) return "lost";
  if (Has(frame, "anim", "name", "sword")) return "hero died: goblin";
  if (Has(frame, "effect", "name", "fire")) return "hero died: lava";
  const pf::Json* hero = nullptr;
  for (auto& o : snapshot)
    if (o.value("tag", "") == "Hero") hero = &o;
  if (hero) {
    for (auto& o : snapshot) {
      std::string tag = o.value("tag", "");
      // The first object within its range decides, in snapshot order: a saw 0.9 across and 0.8 up
      // from the hero is about 1.2 away, so it counts.
      if (tag == "Saw" && Distance(o, *hero) < 1.3) return "hero died: saw";
      if (tag == "ToxicCloud" && Distance(o, *hero) < 1.6) return "hero died: toxic cloud";
    }
  }
  return "hero died";
}

}  // namespace

const std::vector<std::string>& RoundSnapshotTags() {
  static const std::vector<std::string> tags = {"Hero", "Saw", "ToxicCloud"};
  return tags;
}

RoundResult ReadRound(std::istream& trace, const std::string& error, double endTime, const std::string& outcome) {
  if (!error.empty()) return {"error", error, 0};
  RoundResult r;
  r.time = endTime;
  r.outcome = outcome.empty() ? "undecided" : outcome;

  std::vector<pf::Json> frame;
  pf::Json snapshot = pf::Json::array();
  long outcomeFrame = -1;
  std::string problem;
  std::string line;
  while (std::getline(trace, line)) {
    // With exceptions off, a line that is not valid JSON comes back discarded and is skipped.
    pf::Json e = pf::Json::parse(line, nullptr, false);
    if (e.is_discarded()) continue;
    const std::string ev = e.value("ev", "");
    const long f = e.value("frame", -1L);
    if (ev == "outcome" && outcomeFrame < 0) outcomeFrame = f;
    if (ev == "script" && problem.empty()) problem = e.value("problem", "");
    // Must be copied out before the event is moved into the list below.
    if (ev == "snapshot") snapshot = e["objects"];
    frame.push_back(std::move(e));
  }
  if (outcomeFrame >= 0) {
    std::vector<pf::Json> decisive;
    // Selected only after the whole trace is read, because events of the deciding frame may stand
    // before its outcome event.
    for (auto& e : frame)
      if (e.value("frame", -1L) == outcomeFrame) decisive.push_back(e);
    r.time = decisive.empty() ? r.time : double(decisive.front().value("t", 0.0));
    if (r.outcome == "lost") r.reason = LossReason(decisive, snapshot);
  }
  // A move that could not be played makes the run meaningless.
  if (!problem.empty()) return {"error", problem, r.time};
  return r;
}

std::string EncodeRound(const RoundResult& r) {
  return pf::Json{{"outcome", r.outcome}, {"reason", r.reason}, {"time", r.time}}.dump();
}

RoundResult DecodeRound(const std::string& text) {
  if (!text.empty() && text[0] == '!') return {"error", text.substr(1), 0};
  pf::Json j = pf::Json::parse(text, nullptr, false);
  // Valid JSON that is no object, such as a bare 3, is refused here because value() would throw on
  // it.
  if (j.is_discarded() || !j.is_object()) return {"error", "unreadable result", 0};
  return {j.value("outcome", "error"), j.value("reason", ""), j.value("time", 0.0)};
}

}  // namespace pinfall::analyzer
