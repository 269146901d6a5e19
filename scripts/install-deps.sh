#!/usr/bin/env bash
# Installs the Debian packages Quillon builds with, skipping those present.
# As root it runs apt-get itself; otherwise it uses sudo when it can, and
# else prints the one command to run.
set -euo pipefail

packages=(
  antlr libantlr-dev          # the ANTLR 2.7.7 tool and its C++ run-time
  libminizip-dev zlib1g-dev   # reading .jar and .zip archives
  libdeflate-dev              # inflating archive entries whole
  libjemalloc-dev             # the programs' allocator
  qt6-base-dev                # the viewer window
  qt6-svg-dev                 # drawing the viewer's SVG icons
  libgtest-dev libgmock-dev   # tests
  libbenchmark-dev            # benchmarks
  time                        # /usr/bin/time -v: peak memory in scripts/bench.sh
  clang-14 libclang-rt-14-dev # the libFuzzer targets of fuzz/ (scripts/fuzz.sh)
  python3                     # fuzz/make_seeds.py writes the fuzz seeds
  desktop-file-utils appstream # the package test validates the menu entry and metainfo
  dpkg-dev                    # dpkg-shlibdeps: the package's run-time dependencies
  cmake g++ pkg-config make
  libpcre2-dev                # regular-expression searches (compiled to machine code)
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
apt_line="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  bash -c "$apt_line"
elif command -v sudo >/dev/null 2>&1; then
  sudo bash -c "$apt_line"
else
  echo "Missing packages. Run as root:" >&2
  echo "  $apt_line" >&2
  exit 1
fi
