#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need,
# but only those that are missing. Safe to run again; needs root (or sudo)
# only when something must be installed.
set -euo pipefail

packages=(cmake g++ make libgtest-dev zlib1g-dev libpng-dev libtiff-dev
          libpoppler-private-dev fonts-urw-base35 qpdf poppler-utils python3
          time  # /usr/bin/time: the peak memory of the benchmarks (bench/)
          clang libclang-rt-14-dev)  # clang: the fuzzing build (docs/fuzzing.md)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
  else
    echo "setup: need root to install ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
