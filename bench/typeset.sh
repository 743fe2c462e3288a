#!/bin/sh
# Typesetting speed: a generated document of justified paragraphs (fixed
# seed, bench/typeset_gen.py) broken into lines and written as DVI pages,
# with the grid font and with NimbusRoman-Regular, in both programs; pages
# and characters per second. Then two stress cases that must each finish
# within a second: one paragraph of 20,000 words with a wide tolerance,
# and one horizontal block of 20,000 words. Last, the memory high-water
# mark of a 15-page run against the full run (it must be the same: the
# document repeats its first 15 pages). Last of all, the same pages set
# by the hyphenating pass with the base format's English patterns
# (macros/base.vyk dumped as a format, every paragraph's first pass
# skipped), NimbusRoman-Regular, against the run without hyphenation.
# Usage: bench/typeset.sh [BUILD_DIR] [PAGES]   (defaults: build, 1500)
set -e
. "$(dirname "$0")/lib.sh"
bench_init "$1"
pages=${2:-1500}

# Runs PROG on DOC.vyk in the work folder (an INI run, or one with the
# format FMT when given); prints the seconds it took.
run_doc() {
  mode=-ini
  [ -z "$3" ] || mode="&$3"
  r=$(bench_run "$1" "$2.log" "" "" "$mode" "$2.vyk") || exit 1
  set -- $r
  echo "$1"
}

# The largest memory in use that the statistics report.
high_water() {
  grep -o '[0-9]* words of memory out of' "$work/$1.log" | head -1 | cut -d' ' -f1
}

for font in test-grid NimbusRoman-Regular; do
  python3 "$here/typeset_gen.py" "$pages" "$font" | sed 's/^\\endrun/\\logmemory=1 \\endrun/' > "$work/doc.vyk"
  python3 "$here/typeset_gen.py" 15 "$font" | sed 's/^\\endrun/\\logmemory=1 \\endrun/' > "$work/short.vyk"
  python3 "$here/typeset_gen.py" --long-paragraph 20000 "$font" > "$work/para.vyk"
  python3 "$here/typeset_gen.py" --long-box 20000 "$font" > "$work/longblock.vyk"
  chars=$(grep -v '^\\' "$work/doc.vyk" | tr -d ' \n{}' | wc -c)
  for prog in $(bench_programs); do
    t=$(run_doc "$prog" doc)
    awk -v p="$prog" -v f="$font" -v n="$pages" -v c="$chars" -v t="$t" \
      'BEGIN { printf "%s, %s: %d pages in %.3f s: %.0f pages/s, %.0f characters/s\n", p, f, n, t, n / t, c / t }'
    for stress in para longblock; do
      t=$(run_doc "$prog" $stress)
      awk -v p="$prog" -v f="$font" -v s="$stress" -v t="$t" \
        'BEGIN { printf "%s, %s: %s stress case in %.3f s%s\n", p, f, s, t, t < 1 ? "" : " (TOO SLOW)" }'
    done
    full=$(high_water doc)
    run_doc "$prog" short >/dev/null
    short=$(high_water short)
    same=$([ "$short" = "$full" ] && echo "the same" || echo "DIFFERENT")
    echo "$prog, $font: memory high-water mark $short words at 15 pages, $full at $pages pages: $same"
  done
done

# The hyphenating pass with the base format's patterns.
cp "$here/../macros/base.vyk" "$here/../macros/hyphen-en.vyk" "$work/"
# Into DVI like the runs above (a run from a format writes PDF by default).
{ printf '\\pdfmode=0\n'; python3 "$here/typeset_gen.py" "$pages" NimbusRoman-Regular; } > "$work/first.vyk"
{ printf '\\pdfmode=0\n'; python3 "$here/typeset_gen.py" --second-pass "$pages" NimbusRoman-Regular; } > "$work/second.vyk"
for prog in $(bench_programs 2>/dev/null); do
  run_doc "$prog" base >/dev/null
  t1=$(run_doc "$prog" first base)
  t2=$(run_doc "$prog" second base)
  awk -v p="$prog" -v n="$pages" -v a="$t1" -v b="$t2" \
    'BEGIN { printf "%s, NimbusRoman-Regular, base format: %d pages in %.3f s (%.0f pages/s) without hyphenation, %.3f s (%.0f pages/s) in the hyphenating pass\n", p, n, a, n / a, b, n / b }'
done
