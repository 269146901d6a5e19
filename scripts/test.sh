#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (the corpus tests included);
# then fuzzes each target of fuzz/ for a short while (FUZZ_SECONDS, default
# 30; 0 skips fuzzing).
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

# A little fuzzing on every run, from the seeds and what earlier runs found.
cd ..
fuzz_seconds=${FUZZ_SECONDS:-30}
if [ "$fuzz_seconds" -gt 0 ]; then
  mkdir -p build-fuzz/logs
  for target in class_roundtrip archive loose_class inspection save; do
    log=build-fuzz/logs/$target.log
    if ! scripts/fuzz.sh "$target" "$fuzz_seconds" >"$log" 2>&1; then
      cat "$log"
      echo "fuzz target $target found a fault (log: $log)" >&2
      exit 1
    fi
    echo "fuzz $target: $(grep -E '^(#[0-9]+.*DONE|Done )' "$log" | tail -n 1)"
  done
fi
