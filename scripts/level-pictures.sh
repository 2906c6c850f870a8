#!/bin/sh
# Redraws the level pictures of docs/level-design.md: every level's start
# once the opening fade is over (docs/levels/levelN.png) and, from level 11
# on, the decisive moment of its solution (levelN-moment.png) at the game
# time listed below. From level 28 on the tutorial hand of a fresh save is
# left out, so it does not cover the level.
#   scripts/level-pictures.sh          every level
#   scripts/level-pictures.sh 12 30    some
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
exe=${PINFALL:-$here/build/pinfall}
[ -x "$exe" ] || { echo "level-pictures: $exe is missing; build first" >&2; exit 1; }
# Level:seconds of each moment picture; a level's new moment picture is
# taken by changing its time here and running this script for that level.
moments="11:5.5 12:7.0 13:6.3 14:4.0 15:5.6 16:7.6 17:3.8 18:5.3 19:5.4 20:4.4 21:5.3 22:5.2 23:4.1
24:6.6 25:3.9 26:6.9 27:5.1 28:3.5 29:6.9 30:4.2 31:8.6 32:6.6 33:5.5 34:8.4 35:5.0 36:7.0
37:8.3 38:8.0 39:5.5 40:5.4 41:7.4 42:8.0 43:9.0 44:8.0 45:4.1 46:5.6 47:4.6 48:8.4 49:4.4
50:4.1 51:5.6 52:8.3 53:4.1 54:6.3 55:6.4 56:7.2 57:6.6 58:3.7 59:8.6 60:5.8 61:7.1 62:8.2
63:9.6 64:5.6 65:5.0 66:7.4 67:6.0 68:10.5 69:6.8 70:6.8 71:12.4 72:10.0 73:9.2 74:7.0 75:9.7"
[ $# -gt 0 ] || set -- $(seq 1 75)
for n in "$@"; do
  case $n in *[!0-9]* | '') echo "level-pictures: not a level number: $n" >&2; exit 1 ;; esac
  hand=""
  [ "$n" -ge 28 ] && hand="--set TutorialRope=1 --set TutorialPad=1"
  # shellcheck disable=SC2086  # $hand is two options or none
  "$exe" shot --content "$here/content" --level "$n" --time 2.9 --no-ads --width 270 --height 480 --quiet $hand \
    --out "$here/docs/levels/level$n.png"
  at=""
  for m in $moments; do [ "${m%%:*}" = "$n" ] && at=${m#*:}; done
  [ -n "$at" ] || continue
  # shellcheck disable=SC2086
  "$exe" shot --content "$here/content" --level "$n" --script "$here/content/levels/solutions/Level $n.solution" \
    --time "$at" --no-ads --width 270 --height 480 --quiet $hand --out "$here/docs/levels/level$n-moment.png"
done
