# The pieces every benchmark script shares; a script sources this file
# (". "$(dirname "$0")/lib.sh"") and then calls bench_init.

# bench_init [BUILD_DIR]: sets here (the bench folder), build (the build
# folder, by default the repository's build) and work (a scratch folder,
# removed when the script ends).
bench_init() {
  here=$(cd "$(dirname "$0")" && pwd)
  build=$(cd "${1:-$here/../build}" && pwd)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

# The programs built in the build folder, one a line; a missing one is
# reported on the error output.
bench_programs() {
  for prog in halvune sorvan; do
    if [ -x "$build/$prog" ]; then
      echo "$prog"
    else
      echo "$prog: not built in $build" >&2
    fi
  done
}

# bench_run PROG LOG EXPECTED WHAT ARGUMENT...: runs PROG in the work folder
# in batch mode with the arguments, then checks that its transcript LOG
# (in the work folder) holds the text EXPECTED, else says that WHAT did
# not happen; a failed or wrong run shows the end of the transcript and
# ends the script's command substitution with status 1. Prints "SECONDS
# KILOBYTES CPU_SECONDS": elapsed time, peak memory, processor time.
bench_run() {
  prog=$1 log=$2 expected=$3 what=$4
  shift 4
  start=$(date +%s.%N)
  if ! (cd "$work" && LC_ALL=C /usr/bin/time -f "%M %U %S" -o "$work/time" \
          "$build/$prog" -interaction=batchmode "$@" >/dev/null 2>&1); then
    echo "$prog: the run failed; the end of its transcript:" >&2
    tail -20 "$work/$log" >&2
    exit 1
  fi
  end=$(date +%s.%N)
  if ! grep -qF -- "$expected" "$work/$log"; then
    echo "$prog: $what; the end of its transcript:" >&2
    tail -20 "$work/$log" >&2
    exit 1
  fi
  awk -v a="$start" -v b="$end" '{ print b - a, $1, $2 + $3 }' "$work/time"
}
