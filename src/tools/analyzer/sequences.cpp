#include "tools/analyzer/sequences.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <set>
#include "platform/core/random.h"

namespace pinfall::analyzer {

std::vector<double> CountByLength(const std::vector<int>& uses) {
  // Exponential generating function: the product of (sum x^c / c!) over the
  // controls; the count of length L is L! times the coefficient of x^L.
  const int total = std::accumulate(uses.begin(), uses.end(), 0);
  std::vector<double> poly(size_t(total) + 1, 0.0);
  poly[0] = 1;
  int degree = 0;
  for (int u : uses) {
    std::vector<double> next(poly.size(), 0.0);
    for (int d = 0; d <= degree; ++d) {
      double f = 1;
      for (int c = 0; c <= u; ++c) {
        if (c > 0) f /= c;
        next[size_t(d + c)] += poly[size_t(d)] * f;
      }
    }
    poly = std::move(next);
    degree += u;
  }
  double fact = 1;
  for (int L = 0; L <= total; ++L) {
    if (L > 0) fact *= L;
    poly[size_t(L)] = std::round(poly[size_t(L)] * fact);
  }
  return poly;
}

namespace {

void Extend(const std::vector<int>& uses, std::vector<int>& left, Sequence& seq, size_t length,
            std::vector<Sequence>& out) {
  if (seq.size() == length) {
    out.push_back(seq);
    return;
  }
  for (size_t i = 0; i < uses.size(); ++i) {
    if (left[i] == 0) continue;
    --left[i];
    seq.push_back(int(i));
    Extend(uses, left, seq, length, out);
    seq.pop_back();
    ++left[i];
  }
}

std::vector<Sequence> AllOfLength(const std::vector<int>& uses, size_t length) {
  std::vector<Sequence> out;
  std::vector<int> left = uses;
  Sequence seq;
  Extend(uses, left, seq, length, out);
  return out;
}

}  // namespace

std::vector<Sequence> AllSequences(const std::vector<int>& uses) {
  std::vector<Sequence> out;
  const int total = std::accumulate(uses.begin(), uses.end(), 0);
  for (int L = 1; L <= total; ++L) {
    auto part = AllOfLength(uses, size_t(L));
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

std::vector<Sequence> SampleSequences(const std::vector<int>& uses, int size, uint64_t seed) {
  std::vector<Sequence> out;
  const std::vector<double> counts = CountByLength(uses);
  const int longest = int(counts.size()) - 1;
  if (longest < 1 || size < 1) return out;
  // Lengths with few sequences are played whole; the rest of the sample is
  // shared among the other lengths in proportion to their number.
  const double floorShare = double(size) / longest;
  double budget = size, rest = 0;
  for (int L = 1; L <= longest; ++L) {
    if (counts[size_t(L)] <= floorShare) budget -= counts[size_t(L)];
    else rest += counts[size_t(L)];
  }
  pf::Random rng(seed);
  std::vector<int> pool;
  for (size_t i = 0; i < uses.size(); ++i)
    for (int u = 0; u < uses[i]; ++u) pool.push_back(int(i));

  for (int L = 1; L <= longest; ++L) {
    const double count = counts[size_t(L)];
    if (count <= floorShare) {
      auto part = AllOfLength(uses, size_t(L));
      out.insert(out.end(), part.begin(), part.end());
      continue;
    }
    const size_t want = size_t(std::max(1.0, std::round(std::max(0.0, budget) * count / rest)));
    std::set<Sequence> picked;
    std::vector<Sequence> ordered;
    // Partial shuffles of the pool of uses give every sequence of this
    // length the same chance; repeats are drawn again.
    for (size_t tries = 0; ordered.size() < want && tries < want * 50; ++tries) {
      std::vector<int> p = pool;
      for (int k = 0; k < L; ++k) std::swap(p[size_t(k)], p[size_t(k + rng.Range(0, int(p.size()) - k))]);
      Sequence s(p.begin(), p.begin() + L);
      // A pad has two copies in the pool, so a draw that uses it is twice
      // as likely as one that does not: keep it half the time.
      bool keep = true;
      for (size_t i = 0; i < uses.size(); ++i)
        if (uses[i] == 2 && std::find(s.begin(), s.end(), int(i)) != s.end() && rng.Range(0, 2) == 0) keep = false;
      if (keep && picked.insert(s).second) ordered.push_back(s);
    }
    out.insert(out.end(), ordered.begin(), ordered.end());
  }
  return out;
}

}  // namespace pinfall::analyzer
