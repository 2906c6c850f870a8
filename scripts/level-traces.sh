#!/bin/sh
# Records the trace of every level's solution and wrong-move script (with
# snapshots of every object) into a folder, so that a change meant to leave
# behaviour alone can be checked byte for byte:
#   scripts/level-traces.sh before/   ...change, rebuild...
#   scripts/level-traces.sh after/ && diff -r before/ after/
set -eu
out=${1:?usage: level-traces.sh OUTDIR [PINFALL]}
exe=${2:-build/pinfall}
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
for script in "$here"/content/levels/solutions/*.solution "$here"/content/levels/solutions/*.wrong; do
  base=$(basename "$script")
  name=${base%.*}
  level=${name#Level }
  for seed in 1 3; do
    "$exe" sim --content "$here/content" --level "$level" --seed "$seed" --script "$script" \
      --until-decided --after 3 --time 40 --snapshot 1,2,4,6,10 --snapshot-at-end \
      >"$out/$base.seed$seed.trace" 2>&1 || true
  done
done
