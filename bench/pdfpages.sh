#!/bin/sh
# Emits 5,000 and 50,000 PDF pages of strokes and glue (bench/pdfpages.vyk)
# with both programs; reports pages per second, how much longer ten times
# the pages take, and the peak memory of both runs. The files are checked
# with qpdf. Usage: bench/pdfpages.sh [BUILD_DIR] [PAGES]  (defaults:
# build, 5000; the second run has ten times the pages)
set -e
. "$(dirname "$0")/lib.sh"
bench_init "$1"
pages=${2:-5000}

# "SECONDS KILOBYTES" for PROG emitting N pages; the file is checked.
run_pages() {
  sed "s/\\\\counter3=5000/\\\\counter3=$2/" "$here/pdfpages.vyk" > "$work/pdfpages.vyk"
  rm -f "$work/pdfpages.pdf"
  r=$(bench_run "$1" pdfpages.log "($2 pages," "the run did not write $2 pages" -ini pdfpages.vyk) || exit 1
  if [ "$(qpdf --show-npages "$work/pdfpages.pdf")" != "$2" ]; then
    echo "$1: qpdf does not count $2 pages" >&2
    exit 1
  fi
  set -- $r
  echo "$1 $2"
}

for prog in $(bench_programs); do
  small=$(run_pages "$prog" "$pages")
  large=$(run_pages "$prog" $((pages * 10)))
  awk -v p="$prog" -v n="$pages" -v s="$small" -v l="$large" \
    'BEGIN { split(s, a, " "); split(l, b, " ");
             printf "%s: %d pages in %.3f s (%.0f pages/s), %d pages in %.3f s (%.0f pages/s); ratio %.2f; peak memory %d kB and %d kB (+%d kB)\n",
                    p, n, a[1], n / a[1], 10 * n, b[1], 10 * n / b[1], b[1] / a[1], a[2], b[2], b[2] - a[2] }'
done
