#!/usr/bin/env bash
# Plays every level's solution and wrong-move script with the native
# simulator and with the WebAssembly one under node, snapshots included, and
# fails unless each pair of traces is the same byte for byte.
#   compare_traces.sh NATIVE_PINFALL WASM_SIM_JS CONTENT_DIR OUT_DIR
set -euo pipefail
native=$1 wasm=$2 content=$3 out=$4
mkdir -p "$out"
export native wasm content out

run_one() {
  local script=$1
  local base level kind
  base=$(basename "$script")            # "Level 3.solution"
  level=${base#Level }; level=${level%.*}
  kind=${base##*.}
  local args=(sim --content "$content" --level "$level" --seed 3 --script "$script"
              --until-decided --after 2 --time 40 --snapshot 1,3,6 --snapshot-at-end)
  local n="$out/level$level.$kind.native" w="$out/level$level.$kind.wasm"
  local nc=0 wc=0
  "$native" "${args[@]}" >"$n" 2>"$n.err" || nc=$?
  node --stack-size=4096 "$wasm" "${args[@]}" >"$w" 2>"$w.err" || wc=$?
  if [ "$nc" -ge 3 ] || [ ! -s "$n" ]; then
    echo "FAIL level $level $kind: the native run failed (exit $nc): $(head -c 300 "$n.err")"; return 1
  fi
  if [ "$nc" != "$wc" ] || ! cmp -s "$n" "$w"; then
    echo "FAIL level $level $kind: exit $nc native, $wc wasm; first difference:"
    diff "$n" "$w" | head -6 | cut -c1-400
    head -c 300 "$w.err"
    return 1
  fi
  echo "ok   level $level $kind: $(wc -l <"$n") lines, $(wc -c <"$n") bytes, exit $nc"
}
export -f run_one

shopt -s nullglob
scripts=("$content"/levels/solutions/*.solution "$content"/levels/solutions/*.wrong)
[ ${#scripts[@]} -gt 0 ] || { echo "no level scripts under $content/levels/solutions"; exit 1; }
printf '%s\0' "${scripts[@]}" | xargs -0 -n1 -P"$(nproc)" bash -c 'run_one "$0"' | sort -V
# xargs exits non-zero when any run failed.
