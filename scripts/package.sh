#!/usr/bin/env bash
# Builds the Debian package of Quillon in build-package/ (a Release build of
# the two programs only) and prints the path of the .deb.
#
# Usage: scripts/package.sh [BUILD_DIR] [cmake options...]
#   Install it with:  sudo apt install ./build-package/quillon_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-package}
[ $# -gt 0 ] && shift
scripts/install-deps.sh >&2
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCH=OFF "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)" >&2
(cd "$dir" && cpack -G DEB >&2)
ls "$dir"/quillon_*.deb
