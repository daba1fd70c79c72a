#!/usr/bin/env bash
# The fuzz targets of fuzz/ (libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer, built
# with clang 16 in their own build folder), each run from its seeds in fuzz/corpus/<target>/.
#   scripts/fuzz.sh short            every target for a few seconds (FUZZ_SECONDS, default 5): make test
#   scripts/fuzz.sh long [SECONDS]   every target for SECONDS (default 600): make fuzz
# Targets run side by side, JOBS at a time (default: every core). What a run adds to a corpus is
# kept in BUILD_DIR/corpus/<target>/ (FUZZ_BUILD, default build-fuzz) for the next run; the seeds
# in the repository are only read. A fault stops its target: the input that caused it is written
# to BUILD_DIR/crashes/<target>/, the end of its log is shown, and the exit status is non-zero.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
mode=${1:-short}
case $mode in
  short) seconds=${FUZZ_SECONDS:-5} ;;
  long) seconds=${2:-600} ;;
  *) echo "usage: scripts/fuzz.sh short | long [SECONDS]" >&2; exit 2 ;;
esac
build=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")
jobs=${JOBS:-$(nproc)}

for tool in clang-16 clang++-16; do
  command -v "$tool" >/dev/null || { echo "fuzz: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S fuzz -B "$build" -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  "${launcher[@]}" >/dev/null || exit 1
cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1 || { cat "$build/build.log"; exit 1; }

mapfile -t targets < <(cd fuzz && ls -- *_fuzz.cpp | sed 's/\.cpp$//')
# The targets' data folders go below the build folder, so that a stopped run leaves nothing in /tmp.
export TMPDIR=$build/tmp
rm -rf "$TMPDIR" "$build/logs"
mkdir -p "$TMPDIR" "$build/logs"
# Leaks are checked once, when a target ends: a check after each input that keeps memory (the
# store's caches do) stops every thread to scan the heap, and the targets then read 10 inputs a
# second instead of a thousand.
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1
symbolizer=$(command -v llvm-symbolizer) && export ASAN_SYMBOLIZER_PATH="$symbolizer"

run_target() {
  local target=$1 dict=() corpus=$build/corpus/$1 crashes=$build/crashes/$1/
  mkdir -p "$corpus" "$crashes"
  [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  "$build/$target" -max_total_time="$seconds" -timeout=20 -detect_leaks=0 -print_final_stats=1 \
    -artifact_prefix="$crashes" "${dict[@]}" "$corpus" "fuzz/corpus/$target" \
    >"$build/logs/$target.log" 2>&1
}

start=$SECONDS
pids=()
for target in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n; done
  run_target "$target" &
  pids+=($!)
done
failed=()
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || failed+=("${targets[$i]}")
done

for target in "${targets[@]}"; do
  log=$build/logs/$target.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz: $target: ${runs:-?} inputs"
done
for target in "${failed[@]}"; do
  echo "== fuzz: $target found a fault (${build#"$root"/}/logs/$target.log):"
  tail -n 60 "$build/logs/$target.log"
  ls "$build/crashes/$target/"
done
echo "fuzz: ${#targets[@]} targets, $seconds s each, in $((SECONDS - start)) s"
((${#failed[@]} == 0))
