#!/bin/sh
# Emits 5,000 and 50,000 PDF pages of strokes and glue (bench/pdfpages.vyk)
# with both programs; reports pages per second, how much longer ten times
# the pages take, and the peak memory of both runs. The files are checked
# with qpdf. Usage: bench/pdfpages.sh [BUILD_DIR] [PAGES]  (defaults:
# build, 5000; the second run has ten times the pages)
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
pages=${2:-5000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "SECONDS KILOBYTES" for PROG emitting N pages; the file is checked.
run_pages() {
  sed "s/\\\\counter3=5000/\\\\counter3=$2/" "$here/pdfpages.vyk" > "$work/pdfpages.vyk"
  rm -f "$work/pdfpages.pdf"
  start=$(date +%s.%N)
  if ! (cd "$work" && LC_ALL=C /usr/bin/time -f "%M" -o "$work/mem" \
          "$build/$1" -ini -interaction=batchmode pdfpages.vyk >/dev/null); then
    echo "$1: the run failed; its transcript:" >&2
    tail -20 "$work/pdfpages.log" >&2
    exit 1
  fi
  end=$(date +%s.%N)
  if ! grep -q "($2 pages," "$work/pdfpages.log"; then
    echo "$1: the run did not write $2 pages:" >&2
    tail -20 "$work/pdfpages.log" >&2
    exit 1
  fi
  if [ "$(qpdf --show-npages "$work/pdfpages.pdf")" != "$2" ]; then
    echo "$1: qpdf does not count $2 pages" >&2
    exit 1
  fi
  awk -v a="$start" -v b="$end" -v m="$(cat "$work/mem")" 'BEGIN { print b - a, m }'
}

for prog in halvune sorvan; do
  if [ ! -x "$build/$prog" ]; then
    echo "$prog: not built in $build" >&2
    continue
  fi
  small=$(run_pages "$prog" "$pages")
  large=$(run_pages "$prog" $((pages * 10)))
  awk -v p="$prog" -v n="$pages" -v s="$small" -v l="$large" \
    'BEGIN { split(s, a, " "); split(l, b, " ");
             printf "%s: %d pages in %.3f s (%.0f pages/s), %d pages in %.3f s (%.0f pages/s); ratio %.2f; peak memory %d kB and %d kB (+%d kB)\n",
                    p, n, a[1], n / a[1], 10 * n, b[1], 10 * n / b[1], b[1] / a[1], a[2], b[2], b[2] - a[2] }'
done
