#!/bin/sh
# Stands in for an editor: shows each argument it was given, one a line,
# and whether anything was run from the file name.
for a in "$@"; do printf '<%s>\n' "$a"; done
if [ -e pwned ]; then echo "a command in the file name was run"; fi
