#!/usr/bin/env bash
# The C++ suite built with AddressSanitizer and UndefinedBehaviorSanitizer (g++), in its own build
# folder, run as scripts/test.sh runs it (CTest under a virtual display and a private session bus).
# Every sanitized process of the run, the test programs and the engines and shells they start,
# writes its reports to BUILD_DIR/sanitizer-logs; they are printed at the end, and any report
# fails the run. Known reports from system libraries are suppressed by tests/sanitize/lsan.supp
# and tests/sanitize/ubsan.supp.
#   scripts/sanitize.sh [BUILD_DIR]   (default build-sanitize; JOBS: build and test jobs)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(realpath -m "${1:-build-sanitize}")
jobs=${JOBS:-$(nproc)}
flags="-fsanitize=address,undefined -fno-omit-frame-pointer"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" || exit 1
cmake --build "$build" -j "$jobs" --target all test_programs || exit 1

logs=$build/sanitizer-logs
rm -rf "$logs"
mkdir -p "$logs"
common="log_path=$logs/report:log_exe_name=1"
export ASAN_OPTIONS="$common:detect_leaks=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="$common:print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/sanitize/ubsan.supp"
symbolizer=$(command -v llvm-symbolizer) && export ASAN_SYMBOLIZER_PATH="$symbolizer"
export LSAN_OPTIONS="suppressions=$root/tests/sanitize/lsan.supp:print_suppressions=0"
export WEBKIT_DISABLE_DMABUF_RENDERER=1
export NO_AT_BRIDGE=1

xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
status=$?

shopt -s nullglob
reports=("$logs"/report.*)
for report in "${reports[@]}"; do
  echo "== sanitizer report: ${report#"$root"/}"
  cat "$report"
done
if ((${#reports[@]})); then
  echo "sanitize: ${#reports[@]} sanitizer reports (above)" >&2
  status=1
fi
exit $status
