#!/usr/bin/env bash
# Builds and runs the benchmarks on a Release build in build-bench/.
#
# Usage: scripts/bench.sh
#   BENCH_REPETITIONS=N   repetitions per benchmark (default 5; medians are
#                         reported)
#
# Results:
#   build-bench/bench-results.txt      the summary: each benchmark's mean,
#                                      median and deviation, the parse/baseline
#                                      ratio, and the times, peak memory and
#                                      system calls of `quillon-cli check` over
#                                      guava.jar, and the time of `quillon-cli
#                                      verify` beside `check`
#   build-bench/bench-results/*.json   every repetition, Google Benchmark's JSON
#
# The benchmarks measure /usr/share/java/guava.jar (Debian package
# libguava-java) and skip their cases when it is absent.
#
# Peers: when the JDK 25 (/usr/lib/jvm/temurin-25-jdk-amd64) is present, the
# script installs ASM (Debian libasm-java) and runs the peers' harnesses
# (shared/peers/run-peers.sh beside the project, or $PEERS_DIR/run-peers.sh) on the same jar
# in the same run; their lines go to build-bench/bench-results.txt after
# Quillon's own figures. PEERS=0 skips them.
set -euo pipefail
cd "$(dirname "$0")/.."

jar=/usr/share/java/guava.jar
build=build-bench
results=$build/bench-results
summary=$build/bench-results.txt
repetitions=${BENCH_REPETITIONS:-5}

scripts/install-deps.sh

# The peers sit in ../shared/peers beside the project (two levels up from a
# worktree under wt/).
peers_dir=${PEERS_DIR:-}
if [ -z "$peers_dir" ]; then
  for candidate in ../shared/peers ../../shared/peers; do
    if [ -x "$candidate/run-peers.sh" ]; then peers_dir=$(cd "$candidate" && pwd); break; fi
  done
fi
jdk25=/usr/lib/jvm/temurin-25-jdk-amd64
run_peers=0
if [ "${PEERS:-1}" != 0 ] && [ -x "$jdk25/bin/java" ] && [ -n "$peers_dir" ]; then
  run_peers=1
  if ! dpkg -s libasm-java >/dev/null 2>&1; then
    sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get install -y libasm-java >/dev/null || echo "libasm-java could not be installed: ASM skipped"
  fi
fi

# strace counts the system calls of the check below.
if ! command -v strace >/dev/null 2>&1; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y strace >/dev/null || echo "strace could not be installed: system calls not counted"
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_BENCH=ON -DQUILLON_BUILD_TESTS=OFF >/dev/null
targets=(parse_benchmark class_sources_benchmark class_list_filter_benchmark comparison_benchmark quillon-cli
  archive_save_benchmark reference_index_benchmark class_text_benchmark)
if grep -q '^QUILLON_BUILD_GUI:BOOL=ON' "$build/CMakeCache.txt"; then
  targets+=(tree_fill_benchmark)
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

mkdir -p "$results"
export QT_QPA_PLATFORM=offscreen
{
  echo "Quillon benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
  echo "Machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
    "$(grep -m1 'cpu MHz' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //') MHz, $(free -h | awk '/^Mem:/ {print $2}') memory," \
    "load average $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "Compiler: $(c++ --version | head -n1); build type Release"
  [ -f "$jar" ] || echo "$jar is absent: the cases that need it are skipped"
} | tee "$summary"

run_benchmark() {
  local name=$1 binary=$2
  echo | tee -a "$summary"
  echo "== $name" | tee -a "$summary"
  # Interleaved repetitions: a change in the machine's load spreads over all
  # benchmarks instead of skewing one.
  "$binary" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true \
    --benchmark_color=false --benchmark_out="$results/$name.json" --benchmark_out_format=json \
    | tee -a "$summary"
}

run_benchmark parse "$build/bench/parse_benchmark"
run_benchmark class_sources "$build/bench/class_sources_benchmark"
run_benchmark class_list_filter "$build/bench/class_list_filter_benchmark"
run_benchmark comparison "$build/bench/comparison_benchmark"
if [ -x "$build/bench/tree_fill_benchmark" ]; then
  run_benchmark tree_fill "$build/bench/tree_fill_benchmark"
else
  echo "tree_fill_benchmark not built (QUILLON_BUILD_GUI is off): skipped" | tee -a "$summary"
fi
run_benchmark archive_save "$build/bench/archive_save_benchmark"
# The save against the copy, from the medians of wall-clock time.
awk '/BM_CopyJarAsCp\/real_time_median/ {copy = $2} /BM_CopyJarAsCpAndFlush\/real_time_median/ {flushed = $2}
     /BM_SaveJarWithOneClassChanged\/real_time_median/ {save = $2}
     END {if (copy > 0 && save > 0) printf "save/cp (wall clock, medians): %.2f; save/(cp and fsync): %.2f\n",
          save / copy, flushed > 0 ? save / flushed : 0}' "$summary" \
  | tee -a "$summary"

run_benchmark reference_index "$build/bench/reference_index_benchmark"

run_benchmark class_text "$build/bench/class_text_benchmark"
# disasm against code: the class text against the javap listing, from the medians.
awk '/BM_CodeListingOfLocalCache_median/ {code = $4} /BM_ClassTextOfLocalCache_median/ {text = $4}
     END {if (code > 0) printf "disasm/code (LocalCache, CPU time, medians): %.2f\n", text / code}' "$summary" \
  | tee -a "$summary"

echo | tee -a "$summary"
echo "== peak memory of quillon-cli check $jar" | tee -a "$summary"
if [ -f "$jar" ]; then
  status=0
  /usr/bin/time -v "$build/cli/quillon-cli" check "$jar" >"$results/check.out" 2>"$results/check.time" || status=$?
  {
    echo "exit status $status; $(tail -n1 "$results/check.out")"
    grep -E 'Maximum resident set size|Elapsed \(wall clock\)|User time|System time' "$results/check.time" | sed 's/^\s*//'
  } | tee -a "$summary"
  # The system calls of the same check, counted in a run of their own (strace
  # slows the process down, so the figures above come from a run without it).
  if command -v strace >/dev/null 2>&1; then
    strace -f -c -o "$results/check.strace" "$build/cli/quillon-cli" check "$jar" >/dev/null 2>&1 || true
    calls=$(awk '$NF == "total" {print $4}' "$results/check.strace")
    classes=$(tail -n1 "$results/check.out" | awk '{print $1 + $3}')
    echo "system calls: $calls for $classes classes ($(awk -v c="$calls" -v n="$classes" 'BEGIN {printf "%.2f", n ? c / n : 0}') per class)" \
      | tee -a "$summary"
  fi
else
  echo "skipped: $jar is absent" | tee -a "$summary"
fi

# quillon-cli refs in a cold process, beside the ASM harness over the same
# jar in a cold JVM (when the peers run): wall time and peak memory.
echo | tee -a "$summary"
echo "== quillon-cli refs $jar java.util.Objects.requireNonNull" | tee -a "$summary"
if [ -f "$jar" ]; then
  /usr/bin/time -v "$build/cli/quillon-cli" refs "$jar" java.util.Objects.requireNonNull \
    >"$results/refs.out" 2>"$results/refs.time" || true
  { echo "$(wc -l <"$results/refs.out") uses"
    grep -E 'Maximum resident set size|Elapsed \(wall clock\)' "$results/refs.time" | sed 's/^\s*//'; } | tee -a "$summary"
  asm_jar=/usr/share/java/asm.jar
  if [ "$run_peers" = 1 ] && [ -f "$asm_jar" ]; then
    classes=$(mktemp -d)
    "$jdk25/bin/javac" -d "$classes" -cp "$asm_jar" "$peers_dir/AsmRefs.java" >/dev/null
    /usr/bin/time -v "$jdk25/bin/java" -cp "$classes:$asm_jar" AsmRefs java/util/Objects.requireNonNull "$jar" \
      >"$results/asm-refs.out" 2>"$results/asm-refs.time" || true
    { echo "ASM harness: $(tail -n1 "$results/asm-refs.out")"
      grep -E 'Maximum resident set size|Elapsed \(wall clock\)' "$results/asm-refs.time" | sed 's/^\s*//'; } | tee -a "$summary"
    rm -rf "$classes"
  fi
fi

echo | tee -a "$summary"
echo "== peers on $jar ($peers_dir/run-peers.sh)" | tee -a "$summary"
if [ "$run_peers" = 1 ] && [ -f "$jar" ]; then
  "$peers_dir/run-peers.sh" "$jar" 2>&1 | tee -a "$summary"
else
  echo "skipped: no JDK 25 at $jdk25, no shared/peers/run-peers.sh, PEERS=0 or no $jar" | tee -a "$summary"
fi

echo | tee -a "$summary"
echo "== quillon-cli verify against check over $jar (median of $repetitions runs each, alternating)" | tee -a "$summary"
if [ -f "$jar" ]; then
  wall() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -n1; }
  check_times=() verify_times=()
  for _ in $(seq "$repetitions"); do
    check_times+=("$(wall "$build/cli/quillon-cli" check "$jar")")
    verify_times+=("$(wall "$build/cli/quillon-cli" verify "$jar")")
  done
  median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
  check_median=$(median "${check_times[@]}")
  verify_median=$(median "${verify_times[@]}")
  echo "check ${check_median} s, verify ${verify_median} s, verify/check $(awk -v v="$verify_median" -v c="$check_median" 'BEGIN {printf "%.2f", c > 0 ? v / c : 0}')" \
    | tee -a "$summary"
else
  echo "skipped: $jar is absent" | tee -a "$summary"
fi

echo
echo "Results written to $summary and $results/"

# Opening a Spring Boot style jar to the class list: its jars nested under
# BOOT-INF/lib/, built from the jars of /usr/share/java (taken again under
# new names where the machine has too few).
echo | tee -a "$summary"
echo "== quillon-cli list of a Spring Boot style jar" | tee -a "$summary"
if command -v python3 >/dev/null 2>&1; then
  for shape in "100 0" "100 50000"; do
    set -- $shape
    boot="$results/boot-$1-$2.jar"
    made=$(python3 bench/nested_jar.py "$boot" "$1" "$2") || { echo "$made" | tee -a "$summary"; continue; }
    /usr/bin/time -v "$build/cli/quillon-cli" list "$boot" >"$results/boot.out" 2>"$results/boot.time" || true
    {
      echo "$made: $(wc -l <"$results/boot.out") listed"
      grep -E 'Maximum resident set size|Elapsed \(wall clock\)' "$results/boot.time" | sed 's/^\s*//'
    } | tee -a "$summary"
    rm -f "$boot"
  done
else
  echo "skipped: no python3 to build the jar" | tee -a "$summary"
fi
