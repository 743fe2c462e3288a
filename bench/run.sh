#!/bin/sh
# Runs the counting loop (bench/loop.vyk) with both programs and reports
# the iterations per second of each. Usage: bench/run.sh [BUILD_DIR] [STEPS]
# (default build directory: build; default steps: 1000000).
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
steps=${2:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The document's default count is replaced by the one asked for.
sed "s/\\\\counter3=1000000/\\\\counter3=$steps/" "$here/loop.vyk" > "$work/loop.vyk"
for prog in halvune sorvan; do
  exe=$build/$prog
  if [ ! -x "$exe" ]; then
    echo "$prog: not built in $build" >&2
    continue
  fi
  start=$(date +%s.%N)
  (cd "$work" && LC_ALL=C "$exe" -ini -interaction=batchmode loop.vyk >/dev/null) || {
    echo "$prog: the run failed (see $work/loop.log)" >&2
    cat "$work/loop.log" >&2
    exit 1
  }
  end=$(date +%s.%N)
  grep -q "steps $steps," "$work/loop.log" || {
    echo "$prog: the loop did not run $steps steps:" >&2
    cat "$work/loop.log" >&2
    exit 1
  }
  awk -v p="$prog" -v n="$steps" -v a="$start" -v b="$end" \
    'BEGIN { t = b - a; printf "%s: %d iterations in %.3f s, %.0f iterations per second\n", p, n, t, n / t }'
done
