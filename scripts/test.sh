#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (the corpus tests included).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build-test -DCMAKE_BUILD_TYPE=Debug -DQUILLON_SANITIZE=ON
cd build-test
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --output-on-failure -j"$(nproc)" -LE 'corpus|package'
# The Debian package, built in a Release tree of its own and unpacked.
ctest --output-on-failure -L package
# The corpus tests (real jars of this machine) print their counts.
ctest --output-on-failure --verbose -L corpus
