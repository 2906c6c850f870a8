// One frame's drawing as plain data: vertices in target pixels (origin at
// the bottom left), 16-bit indices and a short list of draw commands. The CPU
// side builds it from the scene; the GL side only uploads and draws it, so
// the building can be measured and tested without a driver.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/core/math.h"

namespace pf {

struct Vertex {
  float x, y;    // target pixels
  float u, v;    // atlas coordinates (u < 0: a flat shape, no texture); for blobs -1..1 across the blob; for liquid surfaces u = liquid kind
  uint32_t rgba; // r in the low byte
};

enum class Pipeline : uint8_t {
  Atlas,          // textured by the atlas (flat shapes are not), alpha blended
  Flat,           // flat shapes only: their colour, no texture at all (a cheaper fill)
  Blobs,          // soft discs added into the liquid field
  LiquidSurface,  // the field thresholded into liquid bodies
};

enum class Pass : uint8_t {
  LiquidField,  // off-screen: drop blobs, water in red, lava in green
  Screen,       // the frame itself
};

struct DrawCmd {
  Pass pass = Pass::Screen;
  Pipeline pipeline = Pipeline::Atlas;
  uint32_t baseVertex = 0;  // attribute offset: indices are relative to it
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  // Off for runs of opaque flat triangles big enough to pay for the switch:
  // an opaque fill costs less than a blended one on software rasterisers
  // and many phone GPUs, and an opaque triangle blended over anything gives
  // the same pixels (fill_plan.h).
  bool blend = true;
};

// An opaque axis-aligned rectangle of the screen pass (a backdrop, a panel):
// what was drawn wholly inside it before it is hidden (fill_plan.h).
struct Occluder {
  float x0, y0, x1, y1;  // target pixels
  uint32_t indexBegin;   // the index position of its first triangle
};

// Colours of one liquid's surface.
struct LiquidLook {
  Color body{0.2f, 0.5f, 0.95f, 0.9f};
  Color edge{0.65f, 0.88f, 1.0f, 1.0f};
  Color hot{0.3f, 0.6f, 1.0f, 0.9f};  // bright inner glow (lava)
};

// What a stretch of the screen's atlas triangles is, noted as they are made
// (fill_plan.h): textured, flat, or flat and opaque. A span runs from its
// first index to the next span's.
enum class SpanKind : uint8_t { Textured, Flat, Solid };
struct Span {
  uint32_t indexBegin;
  SpanKind kind;
  float area;  // pixels of its opaque triangles inside the target (any other triangles: roughly)
};

struct DrawList {
  int width = 0, height = 0;
  Color clear{0, 0, 0, 1};
  std::vector<Vertex> vertices;
  std::vector<uint16_t> indices;
  std::vector<DrawCmd> cmds;  // liquid-field commands first, then the screen's in order
  std::vector<Occluder> occluders;  // the large ones, in drawing order
  std::vector<Span> spans;          // of the screen's atlas triangles, in order
  float liquidFieldScale = 0.5f;  // field resolution relative to the target
  float liquidThreshold = 0.5f;
  LiquidLook water, lava;
  float time = 0;  // seconds, wrapped, for animated looks

  void Clear() {
    vertices.clear();
    indices.clear();
    cmds.clear();
    occluders.clear();
    spans.clear();
  }
  int drawCalls() const { return int(cmds.size()); }
  bool HasPass(Pass p) const {
    for (auto& c : cmds)
      if (c.pass == p) return true;
    return false;
  }
};

inline uint32_t PackColor(Color c) {
  auto b = [](float v) { return uint32_t(Clamp01(v) * 255.0f + 0.5f); };
  return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

}  // namespace pf
