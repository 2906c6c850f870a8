// The fill plan (fill_plan.h) on hand-made draw lists: what it hides, what
// it draws flat or without blending, and that the order of what is left
// never changes.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "platform/render/fill_plan.h"
#include "platform/render/mesh_builder.h"

namespace {

using pf::Vec2;

constexpr uint32_t kOpaqueRed = 0xFF0000FFu, kOpaqueBlue = 0xFFFF0000u, kHalfGreen = 0x8000FF00u;

void Rect(pf::MeshBuilder& m, float x0, float y0, float x1, float y1, uint32_t rgba) {
  const Vec2 p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  m.FillConvex(p, 4, rgba);
}

// Every screen triangle in the order the commands draw it, as its three
// vertex numbers.
std::vector<std::vector<uint32_t>> Triangles(const pf::DrawList& l) {
  std::vector<std::vector<uint32_t>> out;
  for (auto& c : l.cmds)
    if (c.pass == pf::Pass::Screen)
      for (uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; i += 3)
        out.push_back({c.baseVertex + l.indices[i], c.baseVertex + l.indices[i + 1], c.baseVertex + l.indices[i + 2]});
  return out;
}

}  // namespace

// A 400x400 frame: a small opaque rect (under the left panel), a translucent
// band across the middle, an opaque panel over the left half, a glyph-like
// textured quad on it and a small rect on top. The small rect under the
// panel goes; everything else stays, in order; the panel's inside is drawn
// flat without blending, its soft edge blended, the textured quad through
// the atlas.
TEST(RenderFillPlan, HidesOnlyWhatALaterOpaqueRectCoversAndKeepsTheOrder) {
  pf::DrawList list;
  list.width = 400;
  list.height = 400;
  pf::MeshBuilder m(list);
  m.Use(pf::Pass::Screen, pf::Pipeline::Atlas);
  Rect(m, 20, 20, 60, 60, kOpaqueBlue);  // hidden by the panel
  const size_t hiddenEnd = list.indices.size();
  Rect(m, 199, 150, 300, 250, kHalfGreen);  // its edge just under the panel: stays
  Rect(m, 0, 0, 200, 400, kOpaqueRed);      // the panel
  const Vec2 quad[4] = {{40, 40}, {80, 40}, {80, 80}, {40, 80}}, uv[4] = {{0, 0}, {0.1f, 0}, {0.1f, 0.1f}, {0, 0.1f}};
  m.Quad(quad, uv, 0xFFFFFFFFu);
  Rect(m, 30, 30, 70, 70, kOpaqueBlue);  // after the panel: stays
  ASSERT_EQ(list.occluders.size(), 1u) << "only the panel is large enough to hide anything";

  // The triangles expected to be left, in order.
  auto all = Triangles(list);
  std::vector<std::vector<uint32_t>> expected(all.begin() + long(hiddenEnd / 3), all.end());

  auto unsplit = list;
  pf::HideCovered(unsplit);
  EXPECT_EQ(Triangles(unsplit), expected);
  pf::SplitRuns(list, 400 * 400 / 32.0f, 400 * 400 / 16.0f, 3);
  EXPECT_EQ(Triangles(list), all) << "splitting changed what is drawn or its order";
  pf::HideCovered(list);
  EXPECT_EQ(Triangles(list), expected);

  // The panel's inside: flat and opaque; nothing opaque draws blended-off
  // unless every vertex is opaque and flat.
  bool panelOpaque = false;
  for (auto& c : list.cmds) {
    for (uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; ++i) {
      const pf::Vertex& v = list.vertices[c.baseVertex + list.indices[i]];
      if (!c.blend) {
        EXPECT_TRUE(v.u < 0 && (v.rgba >> 24) == 255);
      }
      if (c.pipeline == pf::Pipeline::Flat) {
        EXPECT_LT(v.u, 0) << "a textured vertex in the flat pipeline";
      }
    }
    if (!c.blend && c.pipeline == pf::Pipeline::Flat) panelOpaque = true;
  }
  EXPECT_TRUE(panelOpaque);
  int atlas = 0;
  for (auto& c : list.cmds) atlas += c.pipeline == pf::Pipeline::Atlas;
  EXPECT_EQ(atlas, 1) << "the textured quad alone goes through the atlas";

  // The fill as measured: the hidden rect's pixels are gone, the panel's
  // are filled without blending.
  pf::FillCost f = pf::MeasureFill(list);
  EXPECT_NEAR(f.opaque, 199.0 * 399.0, 1.0);
  EXPECT_GT(f.blended, 100.0 * 100.0);
}

// What stops a rect from hiding anything: a cut (fill amount), a colour that
// is not quite opaque, a turn, a small size, the liquid field's pass.
TEST(RenderFillPlan, OnlyLargeOpaqueUprightRectsOfTheScreenHide) {
  struct Case {
    const char* what;
    uint32_t rgba;
    float turn;  // degrees
    float size;  // pixels a side
    bool clip;
    pf::Pass pass;
    bool hides;
  } cases[] = {
      {"a large opaque rect", kOpaqueRed, 0, 300, false, pf::Pass::Screen, true},
      {"cut by a fill amount", kOpaqueRed, 0, 300, true, pf::Pass::Screen, false},
      {"almost opaque", 0xFE0000FFu, 0, 300, false, pf::Pass::Screen, false},
      {"turned", kOpaqueRed, 10, 300, false, pf::Pass::Screen, false},
      {"small", kOpaqueRed, 0, 60, false, pf::Pass::Screen, false},
      {"in the liquid field", kOpaqueRed, 0, 300, false, pf::Pass::LiquidField, false},
  };
  for (auto& c : cases) {
    pf::DrawList list;
    list.width = 400;
    list.height = 400;
    pf::MeshBuilder m(list);
    m.Use(pf::Pass::Screen, pf::Pipeline::Atlas);
    Rect(m, 190, 190, 210, 210, kOpaqueBlue);  // the one that may be hidden
    m.Use(c.pass, c.pass == pf::Pass::Screen ? pf::Pipeline::Atlas : pf::Pipeline::Blobs);
    pf::MeshBuilder::Mark mark = m.mark();
    pf::Affine2 t = pf::Affine2::Translate({200, 200}) * pf::Affine2::Rotate(c.turn);
    float h = c.size * 0.5f;
    const Vec2 p[4] = {t({-h, -h}), t({h, -h}), t({h, h}), t({-h, h})};
    m.FillConvex(p, 4, c.rgba);
    if (c.clip) m.ClipSince(mark, {1, 0}, 300);  // the right part cut away
    const size_t before = Triangles(list).size();
    pf::HideCovered(list);
    EXPECT_EQ(Triangles(list).size() < before, c.hides) << c.what;
  }
}

// A hill: an opaque polygon with a wavy top across the whole screen and past
// its sides hides what was drawn before it in the rows it fills from side to
// side (a band of sky wider than the screen, low down), never what reaches
// above its lowest point, nor anything under a hill that leaves a side open.
TEST(RenderFillPlan, AHillAcrossTheScreenHidesTheSkyBelowItsLowestPoint) {
  struct Case {
    const char* what;
    float left;    // the hill's left end, pixels (the screen is 0..400)
    float bandTop;  // of the sky's band drawn before it, from -50 to 450 wide
    bool hides;
  } cases[] = {
      {"below its lowest point", -20, 120, true},
      {"reaching above it", -20, 170, false},
      {"a side left open", 30, 120, false},
  };
  for (auto& c : cases) {
    pf::DrawList list;
    list.width = 400;
    list.height = 400;
    pf::MeshBuilder m(list);
    m.Use(pf::Pass::Screen, pf::Pipeline::Atlas);
    const Vec2 band[4] = {{-50, 40}, {450, 40}, {450, c.bandTop}, {-50, c.bandTop}};
    const uint32_t blue[4] = {kOpaqueBlue, kOpaqueBlue, kOpaqueBlue, kOpaqueBlue};
    m.FlatQuad(band, blue);  // hard-edged, as a backdrop's bands are drawn
    // Its top waves between 160 and 200 pixels up; its foot below the screen.
    std::vector<Vec2> hill = {{c.left, -10}, {420, -10}};
    for (int i = 0; i <= 12; ++i) {
      float x = 420 - (420 - c.left) * float(i) / 12;
      hill.push_back({x, 180 + 20 * std::sin(float(i))});
    }
    m.FillPolygon(hill.data(), int(hill.size()), kOpaqueRed);
    const size_t before = Triangles(list).size();
    pf::HideCovered(list);
    EXPECT_EQ(Triangles(list).size() < before, c.hides) << c.what;
  }
}
