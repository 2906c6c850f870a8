// The liquid's neighbour passes: the spatial hash, the pairs it finds, and
// the viscosity and relaxation passes over those pairs.
//
// The drops are copied into slots in the hash's cell order, and what the
// pair loops read on every pair (positions, velocities, masses) sits in
// arrays of its own, so a pass walks little memory. A pair (s, t) always has
// s < t and the pairs of one slot lie side by side, in increasing s; every
// pass keeps what it adds to slot s in registers over s's pairs. Each sum
// still takes its terms in the pairs' order, so the result is bit for bit
// that of taking the pairs one at a time.
#include <algorithm>
#include <climits>
#include <cmath>
#include "platform/liquid/liquid_drop.h"
#include "platform/liquid/liquid_shapes.h"
#include "platform/liquid/liquid_world.h"
#include "platform/scene/engine.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pf {

namespace {

#if defined(__SSE2__)
// Four of a pair's terms at once where the machine has the lanes for it:
// the same operations, each rounded as a scalar one, so the results are
// the same bit for bit (the browser build takes the plain loops).
inline void Gather(const Vec2* at, const uint32_t* index, __m128& xs, __m128& ys) {
  const float* f = reinterpret_cast<const float*>(at);
  __m128 lo = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(f + 2 * size_t(index[0])));
  lo = _mm_loadh_pi(lo, reinterpret_cast<const __m64*>(f + 2 * size_t(index[1])));
  __m128 hi = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(f + 2 * size_t(index[2])));
  hi = _mm_loadh_pi(hi, reinterpret_cast<const __m64*>(f + 2 * size_t(index[3])));
  xs = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
  ys = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
}
inline __m128 Gather(const float* at, const uint32_t* index) {
  return _mm_set_ps(at[index[3]], at[index[2]], at[index[1]], at[index[0]]);
}
inline void Scatter(Vec2* to, __m128 xs, __m128 ys) {
  float* f = reinterpret_cast<float*>(to);
  _mm_storeu_ps(f, _mm_unpacklo_ps(xs, ys));
  _mm_storeu_ps(f + 4, _mm_unpackhi_ps(xs, ys));
}
#endif

// Every pair's distance over its interaction radius.
void PairDistances(const Vec2* X, const uint32_t* I, const uint32_t* J, const float* H, float* Q, size_t pairs) {
  size_t m = 0;
#if defined(__SSE2__)
  for (; m + 4 <= pairs; m += 4) {
    __m128 xi, yi, xj, yj;
    Gather(X, I + m, xi, yi);
    Gather(X, J + m, xj, yj);
    __m128 dx = _mm_sub_ps(xj, xi), dy = _mm_sub_ps(yj, yi);
    __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
    _mm_storeu_ps(Q + m, _mm_mul_ps(_mm_sqrt_ps(d2), _mm_loadu_ps(H + m)));
  }
#endif
  for (; m < pairs; ++m) {
    Vec2 d = X[J[m]] - X[I[m]];
    Q[m] = std::sqrt(Dot(d, d)) * H[m];
  }
}

inline uint32_t HashCell(int cx, int cy, uint32_t mask) {
  return ((uint32_t(cx) * 92837111u) ^ (uint32_t(cy) * 689287499u)) & mask;
}
inline int CellCoord(float v, float cell) { return int(std::floor(v / cell)); }

}  // namespace

void LiquidWorld::BuildGrid() {
  float rmax = 0;
  for (int i : active_) rmax = std::max(rmax, particles_[size_t(i)].r);
  cell_ = std::max(1e-3f, settings.interaction * 2.0f * rmax);
  const size_t n = active_.size();
  uint32_t size = 64;
  while (size < 2 * n) size <<= 1;
  tableMask_ = size - 1;
  cellStart_.assign(size + 1, 0);
  cellOf_.resize(n);
  slotCellX_.resize(n);
  slotCellY_.resize(n);
  cellX_.resize(n);
  cellY_.resize(n);
  for (size_t k = 0; k < n; ++k) {
    const Particle& p = particles_[size_t(active_[k])];
    const int cx = CellCoord(p.x.x, cell_), cy = CellCoord(p.x.y, cell_);
    uint32_t h = HashCell(cx, cy, tableMask_);
    cellOf_[k] = h;
    cellX_[k] = cx;
    cellY_[k] = cy;
    ++cellStart_[h + 1];
  }
  for (uint32_t c = 0; c < size; ++c) cellStart_[c + 1] += cellStart_[c];
  // Counting sort into slots: drops of one cell lie side by side.
  slotOf_.assign(cellStart_.begin(), cellStart_.end() - 1);
  slotParticle_.resize(n);
  slots_.resize(n);
  slotX_.resize(n);
  slotV_.resize(n);
  slotMass_.resize(n);
  slotR_.resize(n);
  slotBit_.resize(n);
  slotKind_.resize(n);
  for (size_t k = 0; k < n; ++k) {
    uint32_t slot = slotOf_[cellOf_[k]]++;
    int i = active_[k];
    const Particle& p = particles_[size_t(i)];
    slotParticle_[slot] = i;
    slots_[slot] = {p.viscosity, p.r, p.serial, p.layer, p.kind};
    slotX_[slot] = p.x;
    slotV_[slot] = p.v;
    slotMass_[slot] = p.mass;
    slotR_[slot] = p.r;
    slotBit_[slot] = unsigned(p.layer) < 32 ? 1u << p.layer : 0u;
    slotKind_[slot] = p.kind;
    slotCellX_[slot] = cellX_[k];
    slotCellY_[slot] = cellY_[k];
  }
}

void LiquidWorld::FindPairs() {
  dropTouchNext_.clear();
  Physics& physics = engine_.physics();
  const float inter = settings.interaction;
  const uint32_t n = uint32_t(slots_.size());
  pairStart_.resize(size_t(n) + 1);
  const Slot* slot = slots_.data();
  const Vec2* X = slotX_.data();
  const float* R = slotR_.data();
  const uint32_t* bit = slotBit_.data();
  const int32_t* kind = slotKind_.data();
  const uint32_t* start = cellStart_.data();
  // The candidates of a run of slots of one cell: the drops of the hash
  // buckets around it (each bucket once, in a fixed order), those past the
  // run's first slot, copied side by side so that four are tested at once.
  // A slot takes those after itself, in that order. Padded to a multiple of
  // four with candidates that never pair.
  size_t cands = 0;
  int lastX = INT_MIN, lastY = INT_MIN;
  size_t count = 0;
  for (uint32_t s = 0; s < n; ++s) {
    pairStart_[s] = uint32_t(count);
    const Slot& a = slot[s];
    const Vec2 ax = X[s];
    const float ra = a.r;
    const uint32_t mask = physics.LayerCollisionMask(a.layer);
    const int cx = slotCellX_[s], cy = slotCellY_[s];
    if (cx != lastX || cy != lastY) {
      lastX = cx;
      lastY = cy;
      uint32_t buckets[9];
      int nbuckets = 0;
      cands = 0;
      for (int gx = cx - 1; gx <= cx + 1; ++gx)
        for (int gy = cy - 1; gy <= cy + 1; ++gy) {
          uint32_t h = HashCell(gx, gy, tableMask_);
          bool dup = false;
          for (int k = 0; k < nbuckets; ++k) dup |= buckets[k] == h;
          if (dup) continue;
          buckets[nbuckets++] = h;
          cands += start[h + 1] - std::min(start[h + 1], std::max(start[h], s + 1));
        }
      const size_t padded = (cands + 3) & ~size_t(3);
      if (candT_.size() < padded) {
        candT_.resize(padded);
        candX_.resize(padded);
        candR_.resize(padded);
        candBit_.resize(padded);
        candKind_.resize(padded);
      }
      size_t m = 0;
      for (int k = 0; k < nbuckets; ++k)
        for (uint32_t t = std::max(start[buckets[k]], s + 1); t < start[buckets[k] + 1]; ++t, ++m) {
          candT_[m] = int32_t(t);
          candX_[m] = X[t];
          candR_[m] = R[t];
          candBit_[m] = bit[t];
          candKind_[m] = kind[t];
        }
      for (; m < padded; ++m) {
        candT_[m] = 0;
        candX_[m] = ax;
        candR_[m] = 0;
        candBit_[m] = 0;
        candKind_[m] = kind[s];
      }
    }
    // The lanes of the last group of four write one slot past the pairs found.
    if (count + cands + 4 > pairJ_.size()) {
      size_t size = std::max(count + cands + 4, 2 * pairJ_.size());
      pairJ_.resize(size);
      pairInvH_.resize(size);
      pairQ_.resize(size);
    }
    uint32_t* J = pairJ_.data();
    float* H = pairInvH_.data();
    float* Q = pairQ_.data();
    const int32_t* CT = candT_.data();
    const Vec2* CX = candX_.data();
    const float* CR = candR_.data();
    const uint32_t* CB = candBit_.data();
    const int32_t* CK = candKind_.data();
    // Every candidate after s is written, and kept only when it is a pair:
    // no branch to guess wrong on the distance. The square distance and
    // radius for now; q and 1 / radius below.
    size_t m = 0;
#if defined(__SSE2__)
    {
      const __m128 axv = _mm_set1_ps(ax.x), ayv = _mm_set1_ps(ax.y);
      const __m128 rav = _mm_set1_ps(ra), interv = _mm_set1_ps(inter);
      const __m128i maskv = _mm_set1_epi32(int32_t(mask)), zero = _mm_setzero_si128();
      const __m128i akind = _mm_set1_epi32(kind[s]), self = _mm_set1_epi32(int32_t(s));
      alignas(16) float hrs[4], d2s[4];
      for (; m < cands; m += 4) {
        const float* f = reinterpret_cast<const float*>(CX + m);
        const __m128 p0 = _mm_loadu_ps(f), p1 = _mm_loadu_ps(f + 4);
        const __m128 dx = _mm_sub_ps(_mm_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0)), axv);
        const __m128 dy = _mm_sub_ps(_mm_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1)), ayv);
        const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
        const __m128 hr = _mm_mul_ps(interv, _mm_add_ps(rav, _mm_loadu_ps(CR + m)));
        const __m128i layer = _mm_and_si128(maskv, _mm_loadu_si128(reinterpret_cast<const __m128i*>(CB + m)));
        const __m128i ts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(CT + m));
        const int near = _mm_movemask_ps(_mm_cmpnge_ps(d2, _mm_mul_ps(hr, hr)));
        const int apart = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(layer, zero)));
        const int after = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(ts, self)));
        const int hit = near & ~apart & after;
        if (!hit) continue;
        const int same = _mm_movemask_ps(
            _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(CK + m)), akind)));
        _mm_store_ps(hrs, hr);
        _mm_store_ps(d2s, d2);
        for (int l = 0; l < 4; ++l) {
          J[count] = uint32_t(CT[m + size_t(l)]);
          H[count] = hrs[l];
          Q[count] = d2s[l];
          count += size_t((hit >> l) & 1);
        }
        if (hit & ~same)
          for (int l = 0; l < 4; ++l)
            if ((hit & ~same) >> l & 1) TouchDrops(s, uint32_t(CT[m + size_t(l)]), d2s[l]);
      }
    }
#endif
    for (; m < cands; ++m) {
      const uint32_t t = uint32_t(CT[m]);
      Vec2 d = CX[m] - ax;
      float d2 = Dot(d, d);
      float hr = inter * (ra + CR[m]);
      const bool hit = !(d2 >= hr * hr) & ((mask & CB[m]) != 0) & (t > s);
      J[count] = t;
      H[count] = hr;
      Q[count] = d2;
      count += hit;
      if (hit & (kind[s] != CK[m])) TouchDrops(s, t, d2);
    }
  }
  pairStart_[n] = uint32_t(count);  // the arrays keep their size, for the next step
  pairI_.resize(pairJ_.size());
  uint32_t* I = pairI_.data();
  for (uint32_t t = 0; t < n; ++t)
    for (uint32_t m = pairStart_[t], end = pairStart_[t + 1]; m < end; ++m) I[m] = t;
  float* H = pairInvH_.data();
  float* Q = pairQ_.data();
  size_t k = 0;
#if defined(__SSE2__)
  for (; k + 4 <= count; k += 4) {
    const __m128 hr = _mm_loadu_ps(H + k);
    _mm_storeu_ps(Q + k, _mm_div_ps(_mm_sqrt_ps(_mm_loadu_ps(Q + k)), hr));
    _mm_storeu_ps(H + k, _mm_div_ps(_mm_set1_ps(1.0f), hr));
  }
#endif
  for (; k < count; ++k) {
    const float hr = H[k];
    Q[k] = std::sqrt(Q[k]) / hr;
    H[k] = 1.0f / hr;
  }
  std::sort(dropTouchNext_.begin(), dropTouchNext_.end());
  dropTouch_.swap(dropTouchNext_);
}

void LiquidWorld::TouchDrops(uint32_t s, uint32_t t, float d2) {
  // Drops of two liquids touch when their circles meet; a touch lasts until
  // they are clearly apart again.
  const Slot& a = slots_[s];
  const Slot& b = slots_[t];
  float touch = a.r + b.r;
  DropKey key{std::min(a.serial, b.serial), std::max(a.serial, b.serial)};
  bool was = std::binary_search(dropTouch_.begin(), dropTouch_.end(), key);
  float keep = was ? 1.3f * touch : touch;
  if (d2 < keep * keep) {
    dropTouchNext_.push_back(key);
    if (!was)
      begins_.push_back({ObjRef(&particles_[size_t(slotParticle_[s])].drop->gameObject()),
                         ObjRef(&particles_[size_t(slotParticle_[t])].drop->gameObject()), {}, true});
  }
}

void LiquidWorld::Viscosity(float dt) {
  // Drops closing in on each other trade velocity, as a viscous liquid
  // evens out its flow. Applied to the step's move as well.
  // (Distances as the pairs were found: these passes move drops little.)
  const size_t n = slots_.size();
  const uint32_t* first = pairStart_.data();
  const uint32_t* J = pairJ_.data();
  const float* H = pairInvH_.data();
  const float* Q = pairQ_.data();
  const float* M = slotMass_.data();
  const Slot* slot = slots_.data();
  Vec2* X = slotX_.data();
  Vec2* V = slotV_.data();
  for (size_t s = 0; s < n; ++s) {
    Vec2 ax = X[s], av = V[s];
    const float am = M[s], avis = slot[s].viscosity;
    for (uint32_t k = first[s], end = first[s + 1]; k < end; ++k) {
      float q = Q[k];
      if (q < 1e-5f) continue;
      const uint32_t j = J[k];
      const Vec2 bx = X[j], bv = V[j];
      Vec2 nrm = (bx - ax) * (H[k] / q);
      float u = Dot(av - bv, nrm);
      if (u <= 0) continue;
      float sigma = 0.5f * (avis + slot[j].viscosity);
      // q was taken before this pass moved the two, so the normal can come
      // out longer than 1: many times, for drops almost on one spot, whose
      // kick then threw them apart at thousands of units a second. The
      // impulse at most stops their approach: a pair never gains energy.
      const float n2 = Dot(nrm, nrm);
      float imp = std::min(dt * (1.0f - q) * (sigma * u + 0.1f * sigma * u * u), u / std::max(1.0f, n2));
      const float bm = M[j];
      float total = am + bm;
      Vec2 ia = nrm * (imp * bm / total), ib = nrm * (imp * am / total);
      av -= ia;
      V[j] = bv + ib;
      ax -= ia * dt;
      X[j] = bx + ib * dt;
    }
    X[s] = ax;
    V[s] = av;
  }
  // Each drop takes a share of its neighbours' mean velocity: eddies inside
  // a pool die out, while the pool as a whole keeps its momentum.
  const float c = settings.smoothing;
  if (c <= 0) return;
  dx_.assign(n, Vec2{});
  weight_.assign(n, 0);
  Vec2* DX = dx_.data();
  float* W = weight_.data();
  for (size_t s = 0; s < n; ++s) {
    const Vec2 av = V[s];
    Vec2 sum = DX[s];
    float weight = W[s];
    for (uint32_t k = first[s], end = first[s + 1]; k < end; ++k) {
      const uint32_t j = J[k];
      float w = 1 - Q[k];
      Vec2 rel = (V[j] - av) * w;
      sum += rel;
      DX[j] -= rel;
      weight += w;
      W[j] += w;
    }
    // Slot s has all its terms now, and no later pair reads it.
    if (weight <= 0) continue;
    Vec2 dv = sum * (c / std::max(1.0f, weight));
    V[s] += dv;
    X[s] += dv * dt;
  }
}

void LiquidWorld::Relax() {
  const size_t n = slots_.size();
  const float k = settings.stiffness, kn = settings.nearStiffness, rho0 = settings.restDensity;
  const uint32_t* first = pairStart_.data();
  const uint32_t* I = pairI_.data();
  const uint32_t* J = pairJ_.data();
  const float* H = pairInvH_.data();
  float* Q = pairQ_.data();
  const float* M = slotMass_.data();
  const Slot* slot = slots_.data();
  Vec2* X = slotX_.data();
  density_.resize(n);
  dx_.resize(n);
  Density* rho = density_.data();
  Vec2* DX = dx_.data();
  const size_t pairs = first[n];
  // Pair m's push on its first drop (a, taken off) and its second (b).
  auto push = [&](size_t m, Vec2& a, Vec2& b) {
    const uint32_t i = I[m], j = J[m];
    const float q = Q[m], invH = H[m];
    Vec2 d = X[j] - X[i];
    Vec2 dir;
    if (q > 1e-5f) {
      dir = d * (invH / q);
    } else {  // on the same spot: part along a direction of their own
      uint32_t h = slot[i].serial * 2654435761u + slot[j].serial * 40503u;
      dir = Vec2{float(int(h & 1023u)) - 511.5f, float(int((h >> 10) & 1023u)) - 511.5f}.Normalized();
    }
    float w = 1 - q;
    float p = k * (rho[i].rho + rho[j].rho - 2 * rho0) * 0.5f;
    float pn = kn * (rho[i].nearRho + rho[j].nearRho) * 0.5f;
    float D = 0.5f / invH * (p * w + pn * w * w);
    const float am = M[i], bm = M[j];
    float total = am + bm;
    a = dir * (D * bm / total);
    b = dir * (D * am / total);
    if (q >= 1) a = b = Vec2{};  // drifted apart since the pairs were found
  };
  for (int pass = 0; pass < settings.relaxPasses; ++pass) {
    PairDistances(X, I, J, H, Q, pairs);
    // The densities, pair by pair: each drop's sum takes its terms in the
    // pairs' order. A pair that drifted apart since it was found weighs 0.
    std::fill(rho, rho + n, Density{0, 0});
    // (The pushes' scratch holds the weights first: w^2 and w^3 a pair.)
    if (pushA_.size() < pairs) pushA_.resize(pairs);
    Vec2* W = pushA_.data();
    {
      size_t m = 0;
#if defined(__SSE2__)
      const __m128 one = _mm_set1_ps(1.0f);
      for (; m + 4 <= pairs; m += 4) {
        const __m128 q = _mm_loadu_ps(Q + m);
        const __m128 in = _mm_cmplt_ps(q, one);
        const __m128 w = _mm_sub_ps(one, q);
        const __m128 w2 = _mm_mul_ps(w, w);
        Scatter(W + m, _mm_and_ps(in, w2), _mm_and_ps(in, _mm_mul_ps(w2, w)));
      }
#endif
      for (; m < pairs; ++m) {
        const float q = Q[m], w = 1 - q, w2 = w * w;
        W[m] = q < 1 ? Vec2{w2, w2 * w} : Vec2{};
      }
    }
    for (size_t m = 0; m < pairs; ++m) {
      Density& a = rho[I[m]];
      Density& b = rho[J[m]];
      a.rho += W[m].x;
      b.rho += W[m].x;
      a.nearRho += W[m].y;
      b.nearRho += W[m].y;
    }
    // The pushes, for a run of slots at a time: a push reads only drops
    // that no earlier slot's move has touched.
    std::fill(DX, DX + n, Vec2{});
    constexpr size_t kRun = 64;
    for (size_t s0 = 0; s0 < n; s0 += kRun) {
      const size_t s1 = std::min(n, s0 + kRun);
      const size_t m0 = first[s0], m1 = first[s1];
      if (pushB_.size() < m1 - m0) pushB_.resize(m1 - m0);
      Vec2* A = pushA_.data() - m0;
      Vec2* B = pushB_.data() - m0;
      size_t m = m0;
#if defined(__SSE2__)
      const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f), tiny = _mm_set1_ps(1e-5f);
      const __m128 kv = _mm_set1_ps(k), knv = _mm_set1_ps(kn), rest = _mm_set1_ps(2 * rho0);
      const Vec2* R = reinterpret_cast<const Vec2*>(rho);  // (rho, nearRho) as a pair of floats
      static_assert(sizeof(Density) == sizeof(Vec2));
      for (; m + 4 <= m1; m += 4) {
        const __m128 q = _mm_loadu_ps(Q + m), invH = _mm_loadu_ps(H + m);
        __m128 xi, yi, xj, yj, ri, ni, rj, nj;
        Gather(X, I + m, xi, yi);
        Gather(X, J + m, xj, yj);
        Gather(R, I + m, ri, ni);
        Gather(R, J + m, rj, nj);
        const __m128 am = Gather(M, I + m), bm = Gather(M, J + m);
        const __m128 scale = _mm_div_ps(invH, q);
        const __m128 dirx = _mm_mul_ps(_mm_sub_ps(xj, xi), scale), diry = _mm_mul_ps(_mm_sub_ps(yj, yi), scale);
        const __m128 w = _mm_sub_ps(one, q);
        const __m128 p = _mm_mul_ps(_mm_mul_ps(kv, _mm_sub_ps(_mm_add_ps(ri, rj), rest)), half);
        const __m128 pn = _mm_mul_ps(_mm_mul_ps(knv, _mm_add_ps(ni, nj)), half);
        const __m128 D = _mm_mul_ps(_mm_div_ps(half, invH), _mm_add_ps(_mm_mul_ps(p, w), _mm_mul_ps(_mm_mul_ps(pn, w), w)));
        const __m128 total = _mm_add_ps(am, bm);
        // (A pair that drifted apart since it was found pushes nothing.)
        const __m128 in = _mm_cmplt_ps(q, one);
        const __m128 ta = _mm_and_ps(in, _mm_div_ps(_mm_mul_ps(D, bm), total));
        const __m128 tb = _mm_and_ps(in, _mm_div_ps(_mm_mul_ps(D, am), total));
        Scatter(A + m, _mm_mul_ps(dirx, ta), _mm_mul_ps(diry, ta));
        Scatter(B + m, _mm_mul_ps(dirx, tb), _mm_mul_ps(diry, tb));
        // Drops on the same spot take the scalar way.
        const int apart = _mm_movemask_ps(_mm_cmpgt_ps(q, tiny));
        if (apart != 15)
          for (int l = 0; l < 4; ++l)
            if (!((apart >> l) & 1)) push(m + size_t(l), A[m + size_t(l)], B[m + size_t(l)]);
      }
#endif
      for (; m < m1; ++m) push(m, A[m], B[m]);
      for (size_t s = s0; s < s1; ++s) {
        Vec2 move = DX[s];
        for (uint32_t mm = first[s], end = first[s + 1]; mm < end; ++mm) {
          move -= A[mm];
          DX[J[mm]] += B[mm];
        }
        // Slot s has all its terms now, and no later pair reads its place.
        // A pass moves a drop at most a quarter of its radius: a squeezed
        // corner cannot shoot a jet out of nothing.
        float cap = 0.25f * slot[s].r;
        float l2 = Dot(move, move);
        if (l2 > cap * cap) move = move * (cap / std::sqrt(l2));
        X[s] += move;
      }
    }
  }
}

void LiquidWorld::Unpack() {
  for (size_t s = 0; s < slots_.size(); ++s) {
    Particle& p = particles_[size_t(slotParticle_[s])];
    p.x = slotX_[s];
    p.v = slotV_[s];
  }
}

}  // namespace pf
