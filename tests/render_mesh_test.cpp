// The mesh builder's strokes and stamps, and the frame builder's use of
// stamps for many copies of one sprite: the same triangles as drawing each
// copy afresh; pictures of triangles filled as the GL side fills them.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include "game/game.h"
#include "platform/render/frame_builder.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/picture_cache.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui.h"

namespace {

float TriangleArea(const pf::Vertex& a, const pf::Vertex& b, const pf::Vertex& c) {
  return 0.5f * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

// A straight stroke covers its width plus the fringe along its length, with
// no triangle that covers nothing; thin lines fade instead of thinning.
TEST(RenderMesh, StrokesCoverTheirWidthWithoutEmptyTriangles) {
  struct Case {
    float width;
    size_t verticesPerPoint;
    float coveredWidth;  // the line plus its one-pixel fringe
    int alpha;
  } cases[] = {{0.5f, 3, 2.0f, 128}, {1.0f, 3, 2.0f, 255}, {1.5f, 4, 2.5f, 255}, {6.0f, 4, 7.0f, 255}};
  for (auto& c : cases) {
    pf::DrawList list;
    pf::MeshBuilder mesh(list);
    const pf::Vec2 line[3] = {{10, 50}, {60, 50}, {110, 50}};
    mesh.Stroke(line, 3, false, c.width, 0xFF336699u);
    ASSERT_EQ(list.vertices.size(), 3 * c.verticesPerPoint) << "width " << c.width;
    float area = 0;
    for (size_t t = 0; t + 2 < list.indices.size(); t += 3) {
      const pf::Vertex* v = list.vertices.data();
      float a = TriangleArea(v[list.indices[t]], v[list.indices[t + 1]], v[list.indices[t + 2]]);
      EXPECT_GT(a, 0.01f) << "width " << c.width << ", triangle " << t / 3;
      area += a;
    }
    EXPECT_NEAR(area, 100.0f * c.coveredWidth, 0.05f) << "width " << c.width;
    int strongest = 0;
    for (auto& v : list.vertices) strongest = std::max(strongest, int(v.rgba >> 24));
    EXPECT_NEAR(strongest, c.alpha, 1) << "width " << c.width;
  }
}

// A stamp is what was drawn since a mark, emitted again moved; geometry that
// spans two commands (another pipeline in between) is not kept.
TEST(RenderMesh, StampsRepeatGeometryMoved) {
  pf::DrawList list;
  pf::MeshBuilder mesh(list);
  const pf::Vec2 square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  mesh.FillConvex(square, 4, 0xFF0000FFu);  // something before: the stamp's indices start after it

  pf::MeshBuilder::Mark mark = mesh.mark();
  const pf::Vec2 tri[3] = {{20, 20}, {30, 20}, {25, 30}};
  mesh.FillConvex(tri, 3, 0xFF00FF00u);
  size_t drawnVertices = list.vertices.size() - mark.vertices, drawnIndices = list.indices.size() - mark.indices;
  pf::MeshBuilder::Stamp stamp;
  ASSERT_TRUE(mesh.KeepSince(mark, stamp));
  ASSERT_EQ(stamp.vertices.size(), drawnVertices);
  ASSERT_EQ(stamp.indices.size(), drawnIndices);

  size_t v0 = list.vertices.size(), i0 = list.indices.size();
  mesh.Emit(stamp, {100, -5});
  ASSERT_EQ(list.cmds.size(), 1u);
  EXPECT_EQ(list.cmds[0].indexCount, list.indices.size());
  for (size_t i = 0; i < drawnVertices; ++i) {
    const pf::Vertex &a = list.vertices[mark.vertices + i], &b = list.vertices[v0 + i];
    EXPECT_FLOAT_EQ(b.x, a.x + 100);
    EXPECT_FLOAT_EQ(b.y, a.y - 5);
    EXPECT_EQ(b.rgba, a.rgba);
  }
  for (size_t i = 0; i < drawnIndices; ++i)
    EXPECT_EQ(list.indices[i0 + i] - v0, list.indices[mark.indices + i] - mark.vertices) << i;

  // Across a change of pipeline: two commands, no stamp.
  pf::MeshBuilder::Mark split = mesh.mark();
  mesh.FillConvex(tri, 3, 0xFF00FF00u);
  mesh.Use(pf::Pass::Screen, pf::Pipeline::LiquidSurface);
  mesh.FillConvex(tri, 3, 0xFF00FF00u);
  EXPECT_FALSE(mesh.KeepSince(split, stamp));
  EXPECT_TRUE(stamp.vertices.empty());
}

// A heap of one sprite: copies at the same scale, turn and tint are stamped,
// others drawn afresh; either way the frame holds what drawing each copy on
// its own gives, in the same order.
TEST(RenderMesh, CopiesOfASpriteDrawAsIfEachWereAlone) {
  pinfall::RegisterAllTypes();
  pf::EngineConfig cfg;
  cfg.contentDir = PINFALL_CONTENT_DIR;
  cfg.screenWidth = 450;
  cfg.screenHeight = 800;
  pf::Engine e(cfg);
  pf::GameObject* cam = e.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<pf::Camera>()->orthographicSize = 8;
  struct Piece {
    pf::Vec2 at;
    float turn;
    pf::Color tint;
  } pieces[] = {{{-2, 1}, 0, {1, 1, 1, 1}},     {{1.5f, -3}, 0, {1, 1, 1, 1}}, {{0.3f, 0.2f}, 30, {1, 1, 1, 1}},
                {{2, 2}, 0, {1, 0.5f, 0.5f, 1}}, {{-1, -1}, 0, {1, 1, 1, 1}},   {{-3, 4}, 30, {1, 1, 1, 1}}};
  std::vector<pf::GameObject*> objects;
  for (auto& p : pieces) {
    pf::GameObject* o = e.CreateObject("Piece");
    o->SetPosition({p.at.x, p.at.y, 0});
    o->SetRotation(p.turn);
    auto* sr = o->AddComponent<pf::SpriteRenderer>();
    sr->sprite = "rock_piece";
    sr->size = {0.6f, 0.6f};
    sr->color = p.tint;
    objects.push_back(o);
  }
  e.Step();
  // Stamps, not pictures: those are drawn the frame after as one quad each.
  pf::RenderSettings settings;
  settings.pictures = false;
  pf::FrameBuilder fb(settings);
  fb.LoadResources(PINFALL_CONTENT_DIR, nullptr);
  pf::DrawList all;
  fb.Build(e, 450, 800, all);
  ASSERT_FALSE(all.vertices.empty());

  size_t at = 0, atIndex = 0;
  for (size_t k = 0; k < objects.size(); ++k) {
    for (size_t j = 0; j < objects.size(); ++j) objects[j]->SetActive(j == k);
    pf::DrawList alone;
    fb.Build(e, 450, 800, alone);
    ASSERT_FALSE(alone.vertices.empty()) << "piece " << k;
    ASSERT_LE(at + alone.vertices.size(), all.vertices.size()) << "piece " << k;
    for (size_t i = 0; i < alone.vertices.size(); ++i) {
      const pf::Vertex &a = alone.vertices[i], &b = all.vertices[at + i];
      ASSERT_NEAR(a.x, b.x, 1e-3f) << "piece " << k << ", vertex " << i;
      ASSERT_NEAR(a.y, b.y, 1e-3f) << "piece " << k << ", vertex " << i;
      ASSERT_EQ(a.rgba, b.rgba) << "piece " << k << ", vertex " << i;
    }
    ASSERT_LE(atIndex + alone.indices.size(), all.indices.size()) << "piece " << k;
    for (size_t i = 0; i < alone.indices.size(); ++i)
      ASSERT_EQ(size_t(all.indices[atIndex + i]), alone.indices[i] + at) << "piece " << k << ", index " << i;
    at += alone.vertices.size();
    atIndex += alone.indices.size();
  }
  EXPECT_EQ(at, all.vertices.size());
  EXPECT_EQ(atIndex, all.indices.size());
}

// A picture of triangles holds what the GL side would blend: the two halves
// of a square meet without a doubled seam, a shape laid over another
// blends over it, rows run from the top, and a clear texel at an edge takes
// the colour beside it (so filtering brings in no black).
TEST(RenderMesh, PicturesBlendEachPixelOnceWithRowsFromTheTop) {
  auto quad = [](float x0, float y0, float x1, float y1, uint32_t rgba, std::vector<pf::Vertex>& v,
                 std::vector<uint16_t>& idx) {
    uint16_t b = uint16_t(v.size());
    for (pf::Vec2 p : {pf::Vec2{x0, y0}, pf::Vec2{x1, y0}, pf::Vec2{x1, y1}, pf::Vec2{x0, y1}})
      v.push_back({p.x, p.y, -1, -1, rgba});
    for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(uint16_t(b + k));
  };
  std::vector<pf::Vertex> v;
  std::vector<uint16_t> idx;
  quad(12, 12, 18, 18, 0x800000FFu, v, idx);  // half-clear red, 2..8 of the picture's columns and rows
  quad(15, 16, 18, 18, 0xFFFF0000u, v, idx);  // opaque blue over its top right
  quad(15, 16, 18, 18, 0x800000FFu, v, idx);  // and the half-clear red again over that
  std::vector<uint8_t> px;
  pf::FillTriangles(v.data(), idx.data(), idx.size(), 10, 10, 10, 10, px);
  ASSERT_EQ(px.size(), 400u);
  auto at = [&](int i, int j) { return &px[size_t((9 - j) * 10 + i) * 4]; };  // column i, row j from the bottom
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 10; ++i) {
      const uint8_t* p = at(i, j);
      bool square = i >= 2 && i < 8 && j >= 2 && j < 8, corner = i >= 5 && i < 8 && j >= 6 && j < 8;
      if (corner) {
        EXPECT_EQ(p[3], 255) << i << "," << j;
        EXPECT_NEAR(p[0], 128, 1) << i << "," << j;
        EXPECT_NEAR(p[2], 127, 1) << i << "," << j;
      } else if (square) {
        EXPECT_NEAR(p[3], 128, 1) << i << "," << j << ": blended once";
        EXPECT_EQ(p[0], 255) << i << "," << j;
        EXPECT_EQ(p[2], 0) << i << "," << j;
      } else {
        EXPECT_EQ(p[3], 0) << i << "," << j;
      }
    }
  // Beside the red edge a clear texel is red; far from everything, nothing.
  EXPECT_EQ(at(1, 4)[0], 255);
  EXPECT_EQ(at(1, 4)[2], 0);
  EXPECT_EQ(at(0, 0)[0], 0);
}

}  // namespace
