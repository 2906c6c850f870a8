// The words behind stand-ins, read from the style data ("standIns",
// "figurePoses" and "particleLooks" in content/art/style.json): the look a
// sprite that no file describes gets from the words of its name, what a
// stand-in button says, the pose a figure without a rig takes from its
// clip's name, and the look of a particle effect by its name. The engine
// itself names none of them; without the data every missing sprite is a
// plain grey panel, every figure stands still and an effect is drawn only
// when it names a look of its own.
#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "platform/core/math.h"
#include "platform/core/trace.h"

namespace pf {

// How a stand-in is drawn at the size it is given.
enum class StandIn {
  None,      // a registered sprite
  Box,       // a flat rectangle in the tint (masks, fades, plain images)
  Rounded,   // a rounded panel with an outline
  Circle,
  Coin,
  Heart,
  Star,
  Gem,
  Lock,
  Check,
  Face,
  Chest,
  Saw,
  Stone,
  Cloud,
  Sword,
  Gradient,  // a backdrop: the generated gradient texture
};

// One rule; the first whose words the name holds picks the look.
struct StandInRule {
  // Any of these: "lock*" is a word that starts with "lock", any other
  // pattern is the word or its plural.
  std::vector<std::string> words;
  std::vector<std::string> alsoWords;  // and, when given, any of these too
  StandIn look{};
  bool nothing = false;  // look "none": a stand-in that shows nothing
  // Colours of the look; a "gradient" runs from fill (top) to accent
  // (bottom), and is a flat box in outline's colour when the atlas is full.
  Color fill{1, 1, 1, 1}, outline{1, 1, 1, 1}, accent{1, 1, 1, 1};
  bool labelFromName = false;  // "label": true says the name's words
  std::string label;           // "label": "TEXT" says this
};

struct StandInStyle {
  std::vector<StandInRule> rules;
  // Button labels: words left out, and words said as a sign ("close" -> x).
  std::set<std::string> labelSkip;
  std::map<std::string, std::string> labelSigns;
  // A colour word in the name colours a coin, gem, circle or star.
  std::vector<std::pair<std::string, Color>> colours;

  void Read(const Json& j, const std::string& where, std::vector<std::string>& problems);
  const StandInRule* Find(const std::vector<std::string>& words) const;
  // What a button stand-in says: the name's meaningful words, or a sign.
  std::string LabelOf(const std::vector<std::string>& words) const;
};

// Clip-name words of each pose of a figure without a rig: a word matches
// anywhere in the name, "=word" only the whole name.
struct FigurePoses {
  std::vector<std::string> walk, die, win, attack;
  void Read(const Json& j, const std::string& where, std::vector<std::string>& problems);
};

// How the renderer draws a particle effect; the data names these.
enum class ParticleLook { Fire, Sparkle, Smoke, Melt, Toxic, Confetti, Burst };

// One rule of "particleLooks": the first whose words an effect's name holds
// (as ClipMatches reads them) picks the look, drawn `size` times as large
// and moved by `offset` effect units.
struct ParticleLookRule {
  std::vector<std::string> words;
  ParticleLook look = ParticleLook::Burst;
  float size = 1;
  Vec2 offset{0, 0};
};

struct ParticleLooks {
  std::vector<ParticleLookRule> rules;
  void Read(const Json& j, const std::string& where, std::vector<std::string>& problems);
  // The rule for an effect's name; without one, a name that is a look's own
  // ("fire", "smoke", ...) is that look, anything else a burst.
  const ParticleLookRule& Find(const std::string& name) const;
};

// Words of a lower-case sprite name: "ui/btn_level_locked" -> ui, btn, level, locked.
std::vector<std::string> NameWords(const std::string& lower);
bool MatchesWords(const std::vector<std::string>& words, const std::vector<std::string>& patterns);
// A lower-case clip or skin name against FigurePoses-style patterns.
bool ClipMatches(const std::string& lowerName, const std::vector<std::string>& patterns);
// A list of strings in lower case; false (with `error`) for anything else.
bool ReadLowerWords(const Json& j, std::vector<std::string>& out, std::string& error);

}  // namespace pf
