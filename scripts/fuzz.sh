#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, AddressSanitizer + UBSan) into
# build-fuzz/ and runs each for a set time, in parallel:
#   scripts/fuzz.sh [SECONDS] [TARGET...]     targets: content script prefs font
# Each starts from the real content and from tests/fuzz/corpus/<target>/;
# what it learns stays in build-fuzz/corpus/<target>/, and a crash is saved in
# build-fuzz/artifacts/<target>/ (copy it into tests/fuzz/corpus/<target>/ to
# keep it as a reproducer). FUZZ_JOBS (default 4) caps the cores used;
# FUZZ_BUILD names another build folder (CI reuses its sanitizer build).
# FUZZ_RUNS=N runs N inputs a target instead of SECONDS, and FUZZ_SEED=S
# fixes libFuzzer's seed: together they make a run repeatable, as a gate
# must be (a timed run finds different inputs on a busier machine).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(content script prefs font)
build=${FUZZ_BUILD:-build-fuzz}
jobs=${FUZZ_JOBS:-4}

[ -n "${FUZZ_BUILD:-}" ] || ./scripts/install-deps.sh
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPINFALL_FUZZ=ON > /dev/null
fi
cmake --build "$build" -j"$(nproc)" --target $(printf 'fuzz_%s ' "${targets[@]}")

seeds() {
  case $1 in
    content) echo content/levels content/templates content/scenes content/demo ;;
    script) echo content/levels/solutions content/demo ;;
    *) ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
pids=()
running=0
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t"
  # shellcheck disable=SC2046
  limit=(-max_total_time="$seconds")
  [ -n "${FUZZ_RUNS:-}" ] && limit=(-runs="$FUZZ_RUNS")
  [ -n "${FUZZ_SEED:-}" ] && limit+=(-seed="$FUZZ_SEED")
  "$build/tests/fuzz/fuzz_$t" "${limit[@]}" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t/" "$build/corpus/$t" "tests/fuzz/corpus/$t" $(seeds "$t") \
    > "$build/fuzz-$t.log" 2>&1 &
  pids+=("$!:$t")
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
for p in "${pids[@]}"; do wait "${p%%:*}" 2>/dev/null || true; done
for t in "${targets[@]}"; do
  log="$build/fuzz-$t.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if grep -q -E '^==[0-9]+==ERROR|SUMMARY: |deadly signal|runtime error|Test unit written' "$log"; then
    echo "fuzz $t: FAILED after ${execs:-?} executions (see $log and $build/artifacts/$t/)"
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -5
    status=1
  else
    if [ -n "${FUZZ_RUNS:-}" ]; then how="(seed ${FUZZ_SEED:-random})"; else how="in ${seconds} s"; fi
    echo "fuzz $t: ${execs:-?} executions $how, no crash"
  fi
done
exit $status
