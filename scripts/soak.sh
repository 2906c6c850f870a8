#!/usr/bin/env bash
# Plays every level's solution and wrong-move script, then seeded random
# input scripts, through `pinfall sim` and fails on a crash, an error exit or
# any sanitizer report. Meant for the sanitizer build:
#   scripts/soak.sh [PINFALL_EXE] [RANDOM_SCRIPTS] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build-san/pinfall}
count=${2:-300}
jobs=${3:-$(nproc)}
out=$(mktemp -d /tmp/pinfall-soak.XXXXXX)
trap 'rm -rf "$out"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:exitcode=99}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:exitcode=99}

# One job per line, tab-separated: level, script, expect (won or any). Script
# names have spaces ("Level 1.solution"), hence the tabs.
list="$out/jobs"
: > "$list"
for f in content/levels/solutions/*.solution; do
  n=$(basename "$f" .solution); n=${n#Level }
  printf '%s\t%s\twon\n' "$n" "$f" >> "$list"
  [ -f "${f%.solution}.wrong" ] && printf '%s\t%s\tany\n' "$n" "${f%.solution}.wrong" >> "$list"
done
levels=$(ls content/levels/ | sed -n 's/^Level \([0-9]*\)\.json$/\1/p' | sort -n)
nlevels=$(echo "$levels" | wc -l)
# Random scripts: presses, drags, releases, taps and swipes on the level's own
# named objects at random times; the seed picks the level and the moves.
for ((i = 1; i <= count; i++)); do
  RANDOM=$i
  level=$(echo "$levels" | sed -n "$((RANDOM % nlevels + 1))p")
  names=$(grep -o '"name": *"[^"]*"' "content/levels/Level $level.json" | sed 's/.*: *"\(.*\)"/\1/' | sort -u)
  nnames=$(echo "$names" | wc -l)
  s="$out/random-$i.script"
  t=0
  for ((k = 0; k < 6 + RANDOM % 10; k++)); do
    t=$((t + RANDOM % 900))
    at="$((t / 1000)).$(printf %03d $((t % 1000)))"
    x=$((RANDOM % 720)); y=$((RANDOM % 1280))
    case $((RANDOM % 5)) in
      0) echo "at $at press px $x $y" ;;
      1) echo "at $at move px $x $y" ;;
      2) echo "at $at release px $x $y" ;;
      3) echo "at $at tap \"$(echo "$names" | sed -n "$((RANDOM % nnames + 1))p")\"" ;;
      4) dirs=(left right up down)
         echo "at $at swipe \"$(echo "$names" | sed -n "$((RANDOM % nnames + 1))p")\" ${dirs[RANDOM % 4]}" ;;
    esac
  done > "$s"
  printf '%s\t%s\tany\n' "$level" "$s" >> "$list"
done

run_one() {
  local job=$1 exe=$2 out=$3 level script expect
  IFS=$'\t' read -r level script expect <<< "$job"
  local log
  log=$(mktemp "$out/run.XXXXXX")
  local rc=0 flags=(--seed 1 --no-ads --time 60)
  # Random scripts (all moves within 14 s): seeds of their own, test ads on.
  [ "$expect" = any ] && [ "${script#"$out"}" != "$script" ] &&
    { local b; b=$(basename "$script" .script); flags=(--seed "${b#random-}" --time 20); }
  "$exe" sim --level "$level" --script "$script" --until-decided --after 1 "${flags[@]}" \
    --trace /dev/null > "$log" 2>&1 || rc=$?
  local bad=""
  if grep -q -E 'Sanitizer|runtime error' "$log"; then bad="sanitizer report"
  elif [ "$rc" -gt 2 ]; then bad="exit $rc"
  elif [ "$expect" = won ] && [ "$rc" -ne 0 ]; then bad="expected a win, got exit $rc"
  fi
  if [ -n "$bad" ]; then
    echo "FAIL level $level, $script: $bad"
    head -40 "$log"
    [ "${script#"$out"}" != "$script" ] && { echo "--- script:"; cat "$script"; }
    return 1
  fi
  local outcomes=(won lost undecided)
  echo "${outcomes[rc]}" >> "$out/outcomes"
  rm -f "$log"
}
export -f run_one
total=$(wc -l < "$list")
start=$(date +%s)
: > "$out/outcomes"
if xargs -d '\n' -n 1 -P "$jobs" bash -c 'run_one "$1" "$0" "'"$out"'"' "$exe" < "$list"; then
  done=$(wc -l < "$out/outcomes")
  # Every run must have reported: a soak that played nothing is no pass.
  if [ "$done" -ne "$total" ]; then
    echo "soak: only $done of $total runs finished"
    exit 1
  fi
  echo "soak: $total runs clean in $(( $(date +%s) - start )) s ($(sort "$out/outcomes" | uniq -c | awk '{ printf "%s%s %s", sep, $1, $2; sep=", " }'))"
else
  echo "soak: failures above"
  exit 1
fi
