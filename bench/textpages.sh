#!/bin/sh
# Text pages: the generated justified paragraphs of bench/typeset_gen.py
# (10pt NimbusRoman-Regular on 12pt baselines) written as PDF and as DVI,
# 1,000 and 10,000 pages, with both programs. The documents run from a
# small format (an INI run reads no font map file, so its PDF pages could
# not name their fonts) at the shipped compression level. Reported: pages
# per second and milliseconds per page, PDF bytes per page, peak memory
# (the resident high-water mark), how much longer the PDF run takes per
# page than the DVI run, and how the ten-times run compares. The PDF run
# compresses page contents on a second thread, so its processor time
# (user and system, both threads) is shown beside the elapsed time.
# Aims: at least 1,200 pages per second into PDF, the PDF run at most
# 0.25 ms a page above the DVI run, under 64 MB for 1,000 pages and within
# 4 MB of that for 10,000, the time linear in the pages.
# Usage: bench/textpages.sh [BUILD_DIR] [PAGES]   (defaults: build, 1000;
# the second run has ten times the pages)
set -e
. "$(dirname "$0")/lib.sh"
bench_init "$1"
pages=${2:-1000}

printf '\\makeformat\n' > "$work/plain.vyk"

# "SECONDS KILOBYTES BYTES CPU_SECONDS" for PROG writing N pages in MODE (pdf or dvi);
# the output is checked (its page count, and qpdf for a PDF file).
run_pages() {
  prog=$1 n=$2 mode=$3
  doc=$mode$n
  if [ "$mode" = pdf ]; then
    { printf '\\pdfmode=1\n'; cat "$work/text$n.vyk"; } > "$work/$doc.vyk"
  else
    { printf '\\pdfmode=0\n'; cat "$work/text$n.vyk"; } > "$work/$doc.vyk"
  fi
  r=$(bench_run "$prog" "$doc.log" "($n pages," "the $mode run did not write $n pages" "&plain" "$doc.vyk") || exit 1
  if [ "$mode" = pdf ] && [ "$(qpdf --show-npages "$work/$doc.pdf")" != "$n" ]; then
    echo "$prog: qpdf does not count $n pages" >&2
    exit 1
  fi
  bytes=$(wc -c < "$work/$doc.$mode")
  rm -f "$work/$doc.$mode" "$work/$doc.vyk"
  set -- $r
  echo "$1 $2 $bytes $3"
}

large=$((pages * 10))
python3 "$here/typeset_gen.py" "$pages" NimbusRoman-Regular > "$work/text$pages.vyk"
python3 "$here/typeset_gen.py" "$large" NimbusRoman-Regular > "$work/text$large.vyk"

for prog in $(bench_programs); do
  (cd "$work" && "$build/$prog" -ini -interaction=batchmode plain.vyk >/dev/null 2>&1) || {
    echo "$prog: the format run failed" >&2
    exit 1
  }
  for mode in pdf dvi; do
    for n in "$pages" "$large"; do
      r=$(run_pages "$prog" "$n" "$mode")
      eval "r_${mode}_$n=\"$r\""
    done
  done
  for n in "$pages" "$large"; do
    eval "p=\$r_pdf_$n; d=\$r_dvi_$n"
    awk -v prog="$prog" -v n="$n" -v p="$p" -v d="$d" 'BEGIN {
      split(p, a, " "); split(d, b, " ");
      printf "%s, %d pages: PDF %.3f s (%.0f pages/s, %.3f ms/page, processor %.3f s, %.0f bytes/page, peak %.1f MB); DVI %.3f s (%.0f pages/s, %.3f ms/page, %.0f bytes/page, peak %.1f MB); PDF %+.3f ms/page over DVI\n",
        prog, n, a[1], n / a[1], 1000 * a[1] / n, a[4], a[3] / n, a[2] / 1024,
        b[1], n / b[1], 1000 * b[1] / n, b[3] / n, b[2] / 1024, 1000 * (a[1] - b[1]) / n }'
  done
  eval "ps=\$r_pdf_$pages; pl=\$r_pdf_$large; ds=\$r_dvi_$pages; dl=\$r_dvi_$large"
  awk -v prog="$prog" -v n="$pages" -v ps="$ps" -v pl="$pl" -v ds="$ds" -v dl="$dl" 'BEGIN {
    split(ps, a, " "); split(pl, b, " "); split(ds, c, " "); split(dl, d, " ");
    rate = 10 * n / b[1]; over = 1000 * (b[1] - d[1]) / (10 * n);
    printf "%s: ten times the pages take %.2f times as long (PDF), %.2f (DVI); peak memory %+.1f MB (PDF), %+.1f MB (DVI)\n",
      prog, b[1] / a[1], d[1] / c[1], (b[2] - a[2]) / 1024, (d[2] - c[2]) / 1024;
    speed = (rate >= 1200 && n / a[1] >= 1200) ? "met" : "MISSED";
    extra = (over <= 0.25 && 1000 * (a[1] - c[1]) / n <= 0.25) ? "met" : "MISSED";
    small = (a[2] < 65536 && c[2] < 65536) ? "met" : "MISSED";
    growth = (b[2] - a[2] <= 4096 && d[2] - c[2] <= 4096) ? "met" : "MISSED";
    printf "%s: aims: 1,200 pages/s into PDF %s; 0.25 ms/page of PDF over DVI %s; 64 MB for %d pages %s; 4 MB more for %d pages %s\n",
      prog, speed, extra, n, small, 10 * n, growth }'
done
