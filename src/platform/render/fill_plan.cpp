#include "platform/render/fill_plan.h"
#include <algorithm>
#include <cmath>
#include <functional>


namespace pf {

namespace {


float Area(const Vertex& a, const Vertex& b, const Vertex& c) {
  return std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5f;
}

// The area of a triangle inside the box [0, w] x [0, h].
double ClippedArea(const Vertex& a, const Vertex& b, const Vertex& c, float w, float h) {
  float x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
  float y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
  if (x1 <= 0 || y1 <= 0 || x0 >= w || y0 >= h) return 0;
  if (x0 >= 0 && y0 >= 0 && x1 <= w && y1 <= h) return Area(a, b, c);
  // Clipped by the box's four edges in turn: at most seven corners.
  struct P { float x, y; };
  P buf[2][8] = {{{a.x, a.y}, {b.x, b.y}, {c.x, c.y}}};
  int n = 3, cur = 0;
  const struct { bool y; float k, limit; } planes[4] = {{false, -1, 0}, {false, 1, w}, {true, -1, 0}, {true, 1, h}};
  for (auto& pl : planes) {
    const P* in = buf[cur];
    P* out = buf[cur ^ 1];
    int m = 0;
    for (int i = 0; i < n; ++i) {
      P p = in[i], q = in[(i + 1) % n];
      float dp = pl.k * (pl.y ? p.y : p.x) - pl.limit, dq = pl.k * (pl.y ? q.y : q.x) - pl.limit;
      if (dp <= 0) out[m++] = p;
      if ((dp <= 0) != (dq <= 0)) {
        float t = dp / (dp - dq);
        out[m++] = {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
      }
    }
    n = m;
    cur ^= 1;
    if (n < 3) return 0;
  }
  double s = 0;
  for (int i = 0; i < n; ++i) {
    const P& p = buf[cur][i];
    const P& q = buf[cur][(i + 1) % n];
    s += double(p.x) * q.y - double(q.x) * p.y;
  }
  return std::fabs(s) * 0.5;
}

}  // namespace

void HideCovered(DrawList& list) {
  if (list.occluders.empty()) return;
  // A pixel on an occluder's very edge may be left to its neighbour by the
  // rasteriser's rules: a pixel's margin in.
  struct Box { float x0, y0, x1, y1; uint32_t begin; };
  std::vector<Box> boxes;
  // An occluder's side on the target's edge reaches past it: nothing beyond
  // the edge shows (a band of the sky wider than the screen under a hill).
  const float w = float(list.width), h = float(list.height), far = 1e30f;
  for (auto& o : list.occluders)
    boxes.push_back({o.x0 <= 0 ? -far : o.x0 + 1, o.y0 <= 0 ? -far : o.y0 + 1, o.x1 >= w ? far : o.x1 - 1,
                     o.y1 >= h ? far : o.y1 - 1, o.indexBegin});
  bool surfaceLeft = false, anySurface = false;
  // The screen's commands run through the indices in order, as do the
  // occluders: those still ahead of a triangle are boxes[next, end).
  size_t next = 0;
  for (auto& c : list.cmds) {
    if (c.pass != Pass::Screen) continue;
    uint32_t out = c.firstIndex;
    const uint32_t end = c.firstIndex + c.indexCount;
    for (uint32_t i = c.firstIndex; i + 2 < end; i += 3) {
      while (next < boxes.size() && boxes[next].begin <= i) ++next;
      if (next == boxes.size()) {  // nothing left to hide it
        if (out != i) std::copy(list.indices.begin() + i, list.indices.begin() + i + 3, list.indices.begin() + out);
        out += 3;
        continue;
      }
      const Vertex& a = list.vertices[c.baseVertex + list.indices[i]];
      const Vertex& b = list.vertices[c.baseVertex + list.indices[i + 1]];
      const Vertex& v = list.vertices[c.baseVertex + list.indices[i + 2]];
      float x0 = std::min({a.x, b.x, v.x}), x1 = std::max({a.x, b.x, v.x});
      float y0 = std::min({a.y, b.y, v.y}), y1 = std::max({a.y, b.y, v.y});
      bool hidden = false;
      for (size_t k = next; k < boxes.size() && !hidden; ++k) {
        const Box& o = boxes[k];
        hidden = x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1;
      }
      if (hidden) continue;
      list.indices[out] = list.indices[i];
      list.indices[out + 1] = list.indices[i + 1];
      list.indices[out + 2] = list.indices[i + 2];
      out += 3;
    }
    c.indexCount = out - c.firstIndex;
    if (c.pipeline == Pipeline::LiquidSurface) {
      anySurface = true;
      surfaceLeft = surfaceLeft || c.indexCount > 0;
    }
  }
  list.cmds.erase(std::remove_if(list.cmds.begin(), list.cmds.end(),
                                 [&](const DrawCmd& c) {
                                   return c.indexCount == 0 ||
                                          (anySurface && !surfaceLeft && c.pass == Pass::LiquidField);
                                 }),
                  list.cmds.end());
}

void SplitRuns(DrawList& list, float minFlat, float minOpaque, int most) {
  // Runs of one kind, from the spans the mesh builder noted, cut at the
  // atlas commands' bounds. A stretch is the flat and opaque runs between
  // textured ones.
  struct Run {
    size_t cmd;
    uint32_t first, count;
    SpanKind kind;
    float area;
    int stretch;  // index into `stretch`, -1 for textured runs
  };
  std::vector<Run> runs;
  std::vector<float> stretch;
  const auto& spans = list.spans;
  size_t j = 0;
  for (size_t ci = 0; ci < list.cmds.size(); ++ci) {
    const DrawCmd& c = list.cmds[ci];
    if (c.pass != Pass::Screen || c.pipeline != Pipeline::Atlas || c.indexCount == 0) continue;
    const uint32_t end = c.firstIndex + c.indexCount;
    // The span open at the command's start.
    while (j + 1 < spans.size() && spans[j + 1].indexBegin <= c.firstIndex) ++j;
    for (uint32_t at = c.firstIndex; at < end;) {
      bool known = j < spans.size() && spans[j].indexBegin <= at;
      uint32_t stop = j + 1 < spans.size() ? std::min(end, spans[j + 1].indexBegin) : end;
      SpanKind k = known ? spans[j].kind : SpanKind::Textured;  // unnoted: the atlas draws any
      float area = known ? spans[j].area : 0;
      if (k != SpanKind::Textured && stop > at &&
          (runs.empty() || runs.back().cmd != ci || runs.back().kind == SpanKind::Textured))
        stretch.push_back(0);
      if (stop > at)
        runs.push_back({ci, at, stop - at, k, area, k == SpanKind::Textured ? -1 : int(stretch.size()) - 1});
      at = stop;
      while (j + 1 < spans.size() && spans[j + 1].indexBegin <= at) ++j;
    }
  }
  for (auto& r : runs)
    if (r.stretch >= 0) stretch[size_t(r.stretch)] += r.area;
  // The `most` largest of each that pass their minimum: each costs a
  // command or two more.
  auto cut = [most](std::vector<float> areas, float least) {
    if (int(areas.size()) > most) {
      std::nth_element(areas.begin(), areas.begin() + (most - 1), areas.end(), std::greater<float>());
      least = std::max(least, areas[size_t(most - 1)]);
    }
    return least;
  };
  const float flatCut = cut(stretch, minFlat);
  std::vector<float> solids;
  for (auto& r : runs)
    if (r.kind == SpanKind::Solid && stretch[size_t(r.stretch)] >= flatCut) solids.push_back(r.area);
  const float opaqueCut = cut(solids, minOpaque);

  std::vector<DrawCmd> out;
  out.reserve(list.cmds.size() + size_t(most) * 4);
  auto emit = [&](const DrawCmd& c, uint32_t first, uint32_t count, Pipeline p, bool blend) {
    if (!out.empty()) {
      DrawCmd& last = out.back();
      if (last.pass == c.pass && last.baseVertex == c.baseVertex && last.pipeline == p && last.blend == blend &&
          last.firstIndex + last.indexCount == first) {
        last.indexCount += count;
        return;
      }
    }
    DrawCmd n = c;
    n.firstIndex = first;
    n.indexCount = count;
    n.pipeline = p;
    n.blend = blend;
    out.push_back(n);
  };
  size_t r = 0;
  for (size_t ci = 0; ci < list.cmds.size(); ++ci) {
    const DrawCmd& c = list.cmds[ci];
    if (c.pass != Pass::Screen || c.pipeline != Pipeline::Atlas) {
      out.push_back(c);
      continue;
    }
    for (; r < runs.size() && runs[r].cmd == ci; ++r) {
      const Run& run = runs[r];
      bool flat = run.stretch >= 0 && stretch[size_t(run.stretch)] >= flatCut;
      bool opaque = flat && run.kind == SpanKind::Solid && run.area >= opaqueCut;
      emit(c, run.first, run.count, flat ? Pipeline::Flat : Pipeline::Atlas, !opaque);
    }
  }
  list.cmds.swap(out);
}

FillCost MeasureFill(const DrawList& list) {
  FillCost f;
  const float w = float(list.width), h = float(list.height);
  const float fs = list.liquidFieldScale;
  for (const DrawCmd& c : list.cmds) {
    double sum = 0;
    for (uint32_t i = c.firstIndex; i + 2 < c.firstIndex + c.indexCount; i += 3)
      sum += ClippedArea(list.vertices[c.baseVertex + list.indices[i]], list.vertices[c.baseVertex + list.indices[i + 1]],
                         list.vertices[c.baseVertex + list.indices[i + 2]], w, h);
    if (c.pass == Pass::LiquidField) f.field += sum * double(fs) * double(fs);
    else if (c.blend) f.blended += sum;
    else f.opaque += sum;
    if (c.pass == Pass::Screen && c.pipeline == Pipeline::Atlas) f.atlas += sum;
  }
  return f;
}

}  // namespace pf
