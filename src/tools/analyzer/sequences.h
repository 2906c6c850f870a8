// Move sequences: ordered choices of a level's controls, each used at most
// as often as it allows (a pin or rope once, a pad twice).
#pragma once
#include <cstdint>
#include <vector>

namespace pinfall::analyzer {

using Sequence = std::vector<int>;  // indices into the level's controls

// How many distinct sequences of each length 0..sum(uses) there are.
std::vector<double> CountByLength(const std::vector<int>& uses);

// Every sequence of length 1 and more, shortest first, then in order of
// the controls.
std::vector<Sequence> AllSequences(const std::vector<int>& uses);

// A seeded sample of about `size` distinct sequences, drawn length by
// length: a length with at most size / (longest length) sequences is taken
// whole, the others share the rest of the sample in proportion to their
// number. Shortest first; the same seed, the same sample.
std::vector<Sequence> SampleSequences(const std::vector<int>& uses, int size, uint64_t seed);

}  // namespace pinfall::analyzer
