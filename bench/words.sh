#!/bin/sh
# Runs the word-building benchmark (bench/words.vyk) with both programs and
# reports the characters set per second, with the time of a one-block run
# (start-up, font loading and the end of the run) taken off.
# Usage: bench/words.sh [BUILD_DIR] [BLOCKS]   (defaults: build, 20000)
set -e
. "$(dirname "$0")/lib.sh"
bench_init "$1"
blocks=${2:-20000}
chars_per_block=335  # letters and punctuation of the text, spaces not counted

# Seconds that PROG takes for N blocks; the transcript is checked.
run_blocks() {
  sed "s/\\\\counter3=20000/\\\\counter3=$2/" "$here/words.vyk" > "$work/words.vyk"
  r=$(bench_run "$1" words.log "blocks $2," "the run did not make $2 blocks" -ini words.vyk) || exit 1
  set -- $r
  echo "$1"
}

for prog in $(bench_programs); do
  base=$(run_blocks "$prog" 1)
  total=$(run_blocks "$prog" "$blocks")
  awk -v p="$prog" -v n="$blocks" -v c="$chars_per_block" -v t="$total" -v b="$base" \
    'BEGIN { d = t - b; if (d <= 0) d = t;
             printf "%s: %d blocks of %d characters in %.3f s (start-up %.3f s), %.2f million characters per second\n",
                    p, n, c, d, b, n * c / d / 1e6 }'
done
