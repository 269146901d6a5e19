#!/usr/bin/env bash
# Installs what is missing, builds the viewer and starts it. Arguments are
# passed to the viewer (a .jar, .zip, .jmod, .war or .class file, or a
# folder, to open).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "No display to show the viewer on (DISPLAY and WAYLAND_DISPLAY are unset); in a terminal use build-release/cli/quillon-cli list|tree|check|roundtrip FILE instead (--help for more)." >&2
  exit 1
fi
if [ -x build-release/app/quillon ]; then
  exec build-release/app/quillon "$@"
fi
echo "The viewer window is not built yet; starting the command-line tool." >&2
exec build-release/cli/quillon-cli "$@"
