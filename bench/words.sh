#!/bin/sh
# Runs the word-building benchmark (bench/words.vyk) with both programs and
# reports the characters set per second, with the time of a one-block run
# (start-up, font loading and the end of the run) taken off.
# Usage: bench/words.sh [BUILD_DIR] [BLOCKS]   (defaults: build, 20000)
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
blocks=${2:-20000}
chars_per_block=335  # letters and punctuation of the text, spaces not counted
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seconds that PROG takes for N blocks; the transcript is checked.
run_blocks() {
  sed "s/\\\\counter3=20000/\\\\counter3=$2/" "$here/words.vyk" > "$work/words.vyk"
  start=$(date +%s.%N)
  if ! (cd "$work" && LC_ALL=C "$build/$1" -ini -interaction=batchmode words.vyk >/dev/null); then
    echo "$1: the run failed; its transcript:" >&2
    cat "$work/words.log" >&2
    exit 1
  fi
  end=$(date +%s.%N)
  if ! grep -q "blocks $2," "$work/words.log"; then
    echo "$1: the run did not make $2 blocks:" >&2
    cat "$work/words.log" >&2
    exit 1
  fi
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

for prog in halvune sorvan; do
  if [ ! -x "$build/$prog" ]; then
    echo "$prog: not built in $build" >&2
    continue
  fi
  base=$(run_blocks "$prog" 1)
  total=$(run_blocks "$prog" "$blocks")
  awk -v p="$prog" -v n="$blocks" -v c="$chars_per_block" -v t="$total" -v b="$base" \
    'BEGIN { d = t - b; if (d <= 0) d = t;
             printf "%s: %d blocks of %d characters in %.3f s (start-up %.3f s), %.2f million characters per second\n",
                    p, n, c, d, b, n * c / d / 1e6 }'
done
