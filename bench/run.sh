#!/bin/sh
# Runs the counting loop (bench/loop.vyk) with both programs and reports
# the iterations per second of each, with the time of a one-step run (the
# start-up and the end of the run) taken off.
# Usage: bench/run.sh [BUILD_DIR] [STEPS]   (defaults: build, 1000000)
set -e
. "$(dirname "$0")/lib.sh"
bench_init "$1"
steps=${2:-1000000}

# Seconds that PROG takes for N steps; the transcript is checked.
run_loop() {
  sed "s/\\\\counter3=1000000/\\\\counter3=$2/" "$here/loop.vyk" > "$work/loop.vyk"
  r=$(bench_run "$1" loop.log "steps $2," "the loop did not run $2 steps" -ini loop.vyk) || exit 1
  set -- $r
  echo "$1"
}

for prog in $(bench_programs); do
  base=$(run_loop "$prog" 1)
  total=$(run_loop "$prog" "$steps")
  awk -v p="$prog" -v n="$steps" -v t="$total" -v b="$base" \
    'BEGIN { d = t - b; if (d <= 0) d = t;
             printf "%s: %d iterations in %.3f s (start-up %.3f s), %.0f iterations per second\n",
                    p, n, d, b, n / d }'
done
