#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs one.
#
# Usage: scripts/fuzz.sh [--full] TARGET SECONDS [libFuzzer options...]
#   TARGET   class_roundtrip, archive, loose_class, inspection or save (fuzz/FuzzChecks.hpp)
#   SECONDS  how long to fuzz
#   --full   a long campaign: start from all the seeds, not the small set
#
# The seeds are made by fuzz/make_seeds.py from the jars of this machine and
# the hand-made files of fuzz/ (build-fuzz/seeds/TARGET, made once). A short
# run starts from the few of them that reach all the code the rest reach
# (build-fuzz/seeds/small/TARGET, made once by libFuzzer's -merge=1), so that
# it mutates rather than reads seeds; what it finds to be new is kept in
# build-fuzz/corpus/TARGET for the next run. A --full run starts from all the
# seeds and keeps its finds in build-fuzz/corpus-full/TARGET.
# An input that finds a fault is written to build-fuzz/artifacts/; commit it
# under fuzz/regressions/TARGET, where tests/fuzz replays it, and fix the
# fault. Exit status: 0 when the run found nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

full=no
if [ "${1:-}" = --full ]; then
  full=yes
  shift
fi
if [ $# -lt 2 ]; then
  sed -n '2,18p' "$0" >&2
  exit 2
fi
target=$1 seconds=$2
shift 2
case $target in
  class_roundtrip|loose_class|inspection) max_len=65536 ;;
  archive|save) max_len=131072 ;;
  *) echo "unknown target: $target (class_roundtrip, archive, loose_class, inspection, save)" >&2; exit 2 ;;
esac

scripts/install-deps.sh
build=build-fuzz
clang=$(command -v clang++-14 || command -v clang++)
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_FUZZ=ON \
  -DQUILLON_BUILD_GUI=OFF -DQUILLON_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target "fuzz_$target"

seeds=$build/seeds
if [ $full = yes ]; then
  # The inspection target reads single class files, as class_roundtrip does.
  seed_dir=$seeds/$target
  if [ "$target" = inspection ]; then seed_dir=$seeds/class_roundtrip; fi
  [ -d "$seed_dir" ] || python3 fuzz/make_seeds.py "$seeds"
  corpus=$build/corpus-full/$target
else
  seed_dir=$seeds/small/$target
  [ -d "$seed_dir" ] || python3 fuzz/make_seeds.py --small "$seeds" "$target" "$build/fuzz/fuzz_$target" $max_len
  corpus=$build/corpus/$target
fi
mkdir -p "$corpus" "$build/artifacts"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$build/fuzz/fuzz_$target" "$corpus" "$seed_dir" "fuzz/regressions/$target" \
  -dict=fuzz/classfile.dict -max_len=$max_len -max_total_time="$seconds" -timeout=60 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$@"
