/*
 * Turns style JSON into matching rules and answers lookups by name. The Read methods append a line
 * to problems for what they reject and carry on with the rest, so one bad rule costs only itself.
 * Sprite names are cut into words by NameWords and compared whole or by prefix, while effect names
 * are searched as plain text through ClipMatches. Rules keep their file order and the first match
 * wins, so specific rules belong before general ones. Patterns are lowered as they are read, and
 * the matching is case-sensitive, so names have to arrive in lower case.
 */
#include "platform/render/stand_in_style.h"
#include <algorithm>
#include <cctype>
#include "platform/content/read_value.h"
#include "platform/core/text_hash.h"

namespace pf {

namespace {

const std::map<std::string, StandIn> kLooks = {
    {"box", StandIn::Box},     {"rounded", StandIn::Rounded}, {"circle", StandIn::Circle}, {"coin", StandIn::Coin},
    {"heart", StandIn::Heart}, {"star", StandIn::Star},       {"gem", StandIn::Gem},       {"lock", StandIn::Lock},
    {"check", StandIn::Check}, {"face", StandIn::Face},       {"chest", StandIn::Chest},   {"saw", StandIn::Saw},
    {"stone", StandIn::Stone}, {"cloud", StandIn::Cloud},     {"sword", StandIn::Sword},   {"gradient", StandIn::Gradient},
};

// Serves twice: as the words a rule's "look" may hold, and as the effect names that
// ParticleLooks::Find accepts when no rule matches. Burst has to stay listed, since Find falls
// back to it with at(), which throws for a missing key.
const std::map<std::string, ParticleLook> kParticleLooks = {
    {"fire", ParticleLook::Fire}, {"sparkle", ParticleLook::Sparkle},   {"smoke", ParticleLook::Smoke},
    {"melt", ParticleLook::Melt}, {"toxic", ParticleLook::Toxic}, {"confetti", ParticleLook::Confetti},
    {"burst", ParticleLook::Burst},
};

// JSON has no comments, so a key starting with "//" is skipped instead of being reported as
// unknown.
bool IsComment(const std::string& key) { return key.rfind("//", 0) == 0; }

// Stops at the first bad key and returns false, with key naming the culprit and error the reason.
// The caller builds its message from both, and an empty key means the rule as a whole is at fault.
bool ReadParticleRule(const Json& j, ParticleLookRule& r, std::string& key, std::string& error) {
  if (!j.is_object()) return key.clear(), error = "expected an object", false;
  bool haveWords = false, haveLook = false;
  for (auto f = j.begin(); f != j.end(); ++f) {
    key = f.key();
    if (IsComment(key)) continue;
    bool ok = true;
    if (key == "words") ok = ReadLowerWords(*f, r.words, error), haveWords = ok;
    else if (key == "size") ok = ReadValue(*f, r.size, error) && (r.size > 0 || (error = "expected a size above 0", false));
    else if (key == "offset") ok = ReadValue(*f, r.offset, error);
    else if (key == "look") {
      std::string word;
      ok = ReadValue(*f, word, error);
      auto it = ok ? kParticleLooks.find(word) : kParticleLooks.end();
      if (ok && it == kParticleLooks.end()) ok = false, error = "unknown look \"" + word + "\"";
      if (ok) r.look = it->second, haveLook = true;
    } else ok = false, error = "unknown key";
    if (!ok) return false;
  }
  if (!haveWords) return key = "words", error = "missing: the words of the name that pick this look", false;
  if (!haveLook) return key = "look", error = "missing", false;
  return true;
}

// Follows the same contract as ReadParticleRule, but only "words" is required. A rule without
// "look" keeps the value-initialised one, StandIn::None.
bool ReadRule(const Json& j, StandInRule& r, std::string& key, std::string& error) {
  if (!j.is_object()) return key.clear(), error = "expected an object", false;
  bool haveWords = false;
  for (auto f = j.begin(); f != j.end(); ++f) {
    key = f.key();
    if (IsComment(key)) continue;
    bool ok = true;
    if (key == "words") ok = ReadLowerWords(*f, r.words, error), haveWords = ok;
    else if (key == "alsoWords") ok = ReadLowerWords(*f, r.alsoWords, error);
    else if (key == "fill") ok = ReadValue(*f, r.fill, error);
    else if (key == "outline") ok = ReadValue(*f, r.outline, error);
    else if (key == "accent") ok = ReadValue(*f, r.accent, error);
    else if (key == "look") {
      std::string word;
      ok = ReadValue(*f, word, error);
      // "none" is not in kLooks, so it has to be caught before the lookup or it would be refused
      // as unknown.
      if (ok && word == "none") r.nothing = true;
      else if (ok) {
        auto it = kLooks.find(word);
        if (it == kLooks.end()) ok = false, error = "unknown look \"" + word + "\"";
        else r.look = it->second;
      }
    } else if (key == "label") {
      // The type of the value decides its meaning: true or false switches the label made from the
      // name, while other values are read as the literal text.
      if (f->is_boolean()) r.labelFromName = f->get<bool>();
      else ok = ReadValue(*f, r.label, error);
    } else ok = false, error = "unknown key";
    if (!ok) return false;
  }
  if (!haveWords) return key = "words", error = "missing: the words of the name that pick this look", false;
  return true;
}

}  // namespace

// Every character that is not a letter or digit ends a word, and runs of them give no empty words.
// Digits stay attached, so "ui/btn_level2" gives ui, btn, level2.
std::vector<std::string> NameWords(const std::string& lower) {
  std::vector<std::string> out;
  std::string w;
  for (char ch : lower) {
    if (std::isalnum(static_cast<unsigned char>(ch))) w += ch;
    else if (!w.empty()) out.push_back(std::move(w)), w.clear();
  }
  // The last word has no separator after it, so the loop leaves it in w.
  if (!w.empty()) out.push_back(w);
  return out;
}

// One hit between any word and any pattern is enough. "lock*" accepts "lock" and "locked", while
// "coin" accepts "coin" and "coins" but not "coinage". An empty pattern list matches nothing,
// which is why Find tests alsoWords for emptiness first.
bool MatchesWords(const std::vector<std::string>& words, const std::vector<std::string>& patterns) {
  for (const std::string& p : patterns) {
    bool prefix = !p.empty() && p.back() == '*';
    std::string pat = prefix ? p.substr(0, p.size() - 1) : p;
    for (auto& w : words)
      if (prefix ? w.rfind(pat, 0) == 0 : (w == pat || w == pat + "s")) return true;
  }
  return false;
}

// Without "=" a pattern may sit inside a longer word: "run" matches "hero_run_fast" and also
// "trunk", while "=run" matches only "run".
bool ClipMatches(const std::string& lowerName, const std::vector<std::string>& patterns) {
  for (const std::string& p : patterns)
    if (p.rfind('=', 0) == 0 ? lowerName == p.substr(1) : lowerName.find(p) != std::string::npos) return true;
  return false;
}

bool ReadLowerWords(const Json& j, std::vector<std::string>& out, std::string& error) {
  if (!j.is_array()) return error = "expected a list of words", false;
  out.clear();
  for (auto& w : j) {
    // Empty words are refused because ClipMatches would find an empty pattern in every name.
    if (!w.is_string() || w.get<std::string>().empty()) return error = "expected a list of words", false;
    out.push_back(Lower(w.get<std::string>()));
  }
  return true;
}

void StandInStyle::Read(const Json& j, const std::string& where, std::vector<std::string>& problems) {
  if (!j.is_object()) {
    problems.push_back(where + ": expected {\"rules\": [...], ...}");
    return;
  }
  for (auto f = j.begin(); f != j.end(); ++f) {
    const std::string& k = f.key();
    if (IsComment(k)) continue;
    std::string err;
    bool ok = true;
    if (k == "rules") {
      if (!f->is_array()) ok = false, err = "expected a list of rules";
      rules.clear();
      for (size_t i = 0; ok && i < f->size(); ++i) {
        StandInRule r;
        std::string key;
        // The rule is added only once it has been read whole, so a half-read one never takes part
        // in matching. Messages count rules from 1.
        if (ReadRule((*f)[i], r, key, err)) rules.push_back(std::move(r));
        else
          problems.push_back(where + ", \"rules\", rule " + std::to_string(i + 1) + (key.empty() ? "" : ", \"" + key + "\"") +
                             ": " + err);
      }
    } else if (k == "labelSkip") {
      std::vector<std::string> words;
      ok = ReadLowerWords(*f, words, err);
      if (ok) labelSkip = {words.begin(), words.end()};
    } else if (k == "labelSigns" || k == "colours") {
      if (!f->is_object()) ok = false, err = "expected {\"word\": ...}";
      if (ok && k == "labelSigns") labelSigns.clear();
      if (ok && k == "colours") colours.clear();
      // When the value is not an object, the loop starts at its end and runs zero times, leaving
      // the single error to be reported below.
      for (auto e = ok ? f->begin() : f->end(); e != f->end(); ++e) {
        if (IsComment(e.key())) continue;
        std::string sign;
        Color c;
        bool eok = k == "labelSigns" ? ReadValue(*e, sign, err) : ReadValue(*e, c, err);
        if (!eok) problems.push_back(where + ", \"" + k + "\", \"" + e.key() + "\": " + err);
        else if (k == "labelSigns") labelSigns[Lower(e.key())] = sign;
        else colours.push_back({Lower(e.key()), c});
      }
    } else ok = false, err = "unknown key";
    if (!ok) problems.push_back(where + ", \"" + k + "\": " + err);
  }
}

const StandInRule* StandInStyle::Find(const std::vector<std::string>& words) const {
  for (const StandInRule& r : rules)
    if (MatchesWords(words, r.words) && (r.alsoWords.empty() || MatchesWords(words, r.alsoWords))) return &r;
  return nullptr;
}

std::string StandInStyle::LabelOf(const std::vector<std::string>& words) const {
  std::string out;
  for (auto& w : words) {
    // Skipping comes before the sign lookup, so a word in both lists is left out. With "btn" in
    // labelSkip, the words btn, play give "PLAY".
    if (labelSkip.count(w)) continue;
    auto sign = labelSigns.find(w);
    std::string s = sign != labelSigns.end() ? sign->second : "";
    // A word without a sign, or with an empty one, is said in capitals.
    if (s.empty()) {
      s = w;
      std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return char(std::toupper(ch)); });
    }
    if (!out.empty()) out += ' ';
    out += s;
  }
  return out;
}

void ParticleLooks::Read(const Json& j, const std::string& where, std::vector<std::string>& problems) {
  if (!j.is_array()) {
    problems.push_back(where + ": expected a list of rules");
    return;
  }
  rules.clear();
  for (size_t i = 0; i < j.size(); ++i) {
    ParticleLookRule r;
    std::string key, err;
    if (ReadParticleRule(j[i], r, key, err)) rules.push_back(std::move(r));
    else
      problems.push_back(where + ", rule " + std::to_string(i + 1) + (key.empty() ? "" : ", \"" + key + "\"") + ": " + err);
  }
}

// The returned reference points into rules or into the static table. One into rules stays valid
// only until the rules are read again or changed.
const ParticleLookRule& ParticleLooks::Find(const std::string& name) const {
  std::string lower = Lower(name);
  for (const ParticleLookRule& r : rules)
    if (ClipMatches(lower, r.words)) return r;
  // Asked for every effect in every frame: the plain rules are made once.
  static const std::map<ParticleLook, ParticleLookRule> plain = [] {
    std::map<ParticleLook, ParticleLookRule> m;
    // Only look is set, so these rules keep size 1 and offset 0.
    for (auto& [word, look] : kParticleLooks) m[look].look = look;
    return m;
  }();
  auto it = kParticleLooks.find(lower);
  return plain.at(it != kParticleLooks.end() ? it->second : ParticleLook::Burst);
}

void FigurePoses::Read(const Json& j, const std::string& where, std::vector<std::string>& problems) {
  if (!j.is_object()) {
    problems.push_back(where + ": expected {\"walk\": [...], ...}");
    return;
  }
  for (auto f = j.begin(); f != j.end(); ++f) {
    const std::string& k = f.key();
    if (IsComment(k)) continue;
    std::vector<std::string>* list = k == "walk" ? &walk : k == "die" ? &die : k == "win" ? &win : k == "attack" ? &attack : nullptr;
    std::string err = "unknown pose (walk, die, win, attack)";
    // For an unknown pose the || stops before ReadLowerWords, so err still holds the text set
    // above. For a known pose whose list is bad, ReadLowerWords replaces it.
    if (!list || !ReadLowerWords(*f, *list, err)) problems.push_back(where + ", \"" + k + "\": " + err);
  }
}

}  // namespace pf
