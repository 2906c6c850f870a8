// A TrueType font baked into the atlas once at start (stb_truetype): Latin
// letters, digits, punctuation and a few symbols at one size, scaled for
// every label size.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>
#include "platform/render/atlas.h"

namespace pf {

struct Glyph {
  float x0, y0, x1, y1;  // quad relative to the pen, in baked pixels, y up
  Vec2 uv0, uv1;         // uv0 at the glyph's top
  float advance;
};

class Font {
 public:
  static constexpr float kBakedSize = 56;  // pixels of the em at which glyphs are stored

  // Reads a .ttf file and bakes it into `atlas`; false with the reason.
  bool Load(const std::string& path, Atlas& atlas, std::string* error);
  // The same from the file's bytes; `name` is for messages.
  bool LoadBytes(const std::string& bytes, const std::string& name, Atlas& atlas, std::string* error);
  bool loaded() const { return loaded_; }

  // The glyph of a code point; a missing one gives '?' (null if not loaded).
  const Glyph* Find(uint32_t codepoint) const;
  float ascent() const { return ascent_; }   // baked pixels above the baseline
  float descent() const { return descent_; } // baked pixels below it (negative)
  float lineHeight() const { return ascent_ - descent_ + lineGap_; }
  // Width of one line of text in baked pixels.
  float LineWidth(const std::string& utf8, size_t begin, size_t end) const;

 private:
  bool loaded_ = false;
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;
  std::vector<Glyph> ascii_;                     // 32..126
  std::unordered_map<uint32_t, Glyph> others_;   // the rest
};

// The size at which `text` (lines split at '\n') fits a box of `box`
// pixels, leaving a margin: `fontSize` when it fits already, smaller when it
// would spill (labels shrink to fit, never spill). A box side of 0 or less
// does not limit.
float FitFontSize(const Font& font, const std::string& text, float fontSize, Vec2 box);
// The part of a box that a label may use.
constexpr float kLabelFill = 0.86f;

// Decodes one UTF-8 code point at `i` and advances it; bad bytes give U+FFFD.
uint32_t NextCodepoint(const std::string& s, size_t& i, size_t end);

}  // namespace pf
