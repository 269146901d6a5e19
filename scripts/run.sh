#!/usr/bin/env bash
# Installs what is missing, builds the viewer and starts it. Arguments are
# passed to the viewer (a .jar, .zip or .class file to open).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF
if [ -x build-release/app/quillon ]; then
  exec build-release/app/quillon "$@"
fi
echo "The viewer window is not built yet; starting the command-line tool." >&2
exec build-release/cli/quillon-cli "$@"
