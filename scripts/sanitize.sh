#!/usr/bin/env bash
# The checked build: clang with AddressSanitizer and UBSan (and libFuzzer's
# coverage) in build-san/, then under the sanitizers the whole test suite,
# the soak (every level's scripts and seeded random rounds through
# `pinfall sim`) and a short run of every fuzzer; any report fails.
#   SOAK_SCRIPTS (default 300) random scripts; FUZZ_RUNS (default 4000) inputs a
#   target from FUZZ_SEED (default 1).
set -euo pipefail
cd "$(dirname "$0")/.."
# Each step prints its wall time (CI reads them).
timed() {
  local what=$1 t=$SECONDS
  shift
  "$@"
  echo "sanitize: $what took $((SECONDS - t)) s"
}
./scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-san -DCMAKE_BUILD_TYPE=Release -DPINFALL_FUZZ=ON > /dev/null
timed "build" cmake --build build-san -j"$(nproc)"

supp="$PWD/tests/sanitizer/lsan.supp"
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The level plays on one seed here (the release build plays all five; the
# soak below plays every level's scripts again with seed 1).
export PINFALL_LEVEL_SEEDS=${PINFALL_LEVEL_SEEDS:-3}
timed "tests" ctest --test-dir build-san --output-on-failure -j"$(nproc)"
timed "soak" ./scripts/soak.sh build-san/pinfall "${SOAK_SCRIPTS:-300}" "$(nproc)"
# A fixed seed and number of inputs: the gate gives the same answer on every
# machine; `scripts/fuzz.sh 600` is the one that explores.
FUZZ_BUILD=build-san FUZZ_JOBS="$(nproc)" FUZZ_SEED="${FUZZ_SEED:-1}" FUZZ_RUNS="${FUZZ_RUNS:-4000}" timed "fuzzers" ./scripts/fuzz.sh
