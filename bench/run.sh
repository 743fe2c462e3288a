#!/bin/sh
# Runs the counting loop (bench/loop.vyk) with both programs and reports
# the iterations per second of each, with the time of a one-step run (the
# start-up and the end of the run) taken off.
# Usage: bench/run.sh [BUILD_DIR] [STEPS]   (defaults: build, 1000000)
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
steps=${2:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seconds that PROG takes for N steps; the transcript is checked.
run_loop() {
  sed "s/\\\\counter3=1000000/\\\\counter3=$2/" "$here/loop.vyk" > "$work/loop.vyk"
  start=$(date +%s.%N)
  if ! (cd "$work" && LC_ALL=C "$build/$1" -ini -interaction=batchmode loop.vyk >/dev/null); then
    echo "$1: the run failed; its transcript:" >&2
    cat "$work/loop.log" >&2
    exit 1
  fi
  end=$(date +%s.%N)
  if ! grep -q "steps $2," "$work/loop.log"; then
    echo "$1: the loop did not run $2 steps:" >&2
    cat "$work/loop.log" >&2
    exit 1
  fi
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

for prog in halvune sorvan; do
  if [ ! -x "$build/$prog" ]; then
    echo "$prog: not built in $build" >&2
    continue
  fi
  base=$(run_loop "$prog" 1)
  total=$(run_loop "$prog" "$steps")
  awk -v p="$prog" -v n="$steps" -v t="$total" -v b="$base" \
    'BEGIN { d = t - b; if (d <= 0) d = t;
             printf "%s: %d iterations in %.3f s (start-up %.3f s), %.0f iterations per second\n",
                    p, n, d, b, n / d }'
done
