#!/bin/sh
# Runs the page benchmark (bench/dvi.vyk) with both programs: pages per
# second and peak memory for N and 10 N pages (ten times the pages must take
# at most eleven times as long), and the memory statistics after each page
# of a short run, which must not grow; every DVI file is checked.
# Usage: bench/dvi.sh [BUILD_DIR] [PAGES]   (defaults: build, 10000)
set -e
. "$(dirname "$0")/lib.sh"
bench_init "$1"
pages=${2:-10000}
small=$((pages / 10))
vykdvi="$build/tools/vykdvi/vykdvi"

# "SECONDS KILOBYTES" for PROG on N pages; the transcript and the DVI file are checked.
run_pages() {
  sed "s/\\\\counter3=10000/\\\\counter3=$2/" "$here/dvi.vyk" > "$work/dvi.vyk"
  r=$(bench_run "$1" dvi.log "($2 pages," "the run did not emit $2 pages" -ini dvi.vyk) || exit 1
  if ! grep -q "pages $2" "$work/dvi.log"; then
    echo "$1: the run did not count $2 pages:" >&2
    tail -20 "$work/dvi.log" >&2
    exit 1
  fi
  "$vykdvi" check "$work/dvi.dvi" >/dev/null
  set -- $r
  echo "$1 $2"
}

status=0
for prog in $(bench_programs); do
  r=$(run_pages "$prog" "$small")
  set -- $r
  t1=$1 m1=$2
  r=$(run_pages "$prog" "$pages")
  set -- $r
  t2=$1 m2=$2
  awk -v p="$prog" -v n1="$small" -v n2="$pages" -v t1="$t1" -v t2="$t2" -v m1="$m1" -v m2="$m2" \
    'BEGIN { printf "%s: %d pages in %.3f s (%.0f pages/s, peak %d kB); %d pages in %.3f s (%.0f pages/s, peak %d kB); ratio %.2f\n",
                    p, n1, t1, n1 / t1, m1, n2, t2, n2 / t2, m2, t2 / t1 }'
  if ! awk -v t1="$t1" -v t2="$t2" 'BEGIN { exit !(t2 <= 11 * t1) }'; then
    echo "$prog: ten times the pages took more than eleven times as long" >&2
    status=1
  fi
  # The memory in use after each page, from the statistics of a short run.
  sed "s/\\\\counter3=10000/\\\\logmemory=2 \\\\counter3=20/" "$here/dvi.vyk" > "$work/dvi.vyk"
  (cd "$work" && LC_ALL=C "$build/$prog" -ini -interaction=batchmode dvi.vyk >/dev/null)
  after=$(tr '\n' ' ' < "$work/dvi.log" | grep -o "after: [0-9]*&[0-9]*" | sort -u | wc -l)
  if [ "$after" -ne 1 ]; then
    echo "$prog: the memory in use after a page changes from page to page:" >&2
    tr '\n' ' ' < "$work/dvi.log" | grep -o "after: [0-9]*&[0-9]*" | uniq -c >&2
    status=1
  else
    echo "$prog: memory after each of 20 pages: $(tr '\n' ' ' < "$work/dvi.log" | grep -o "after: [0-9]*&[0-9]*" | head -1)"
  fi
done
exit $status
