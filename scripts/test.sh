#!/usr/bin/env bash
# Every test: C++ (CTest, under a virtual display and a private session bus), the C++ format and
# clang-tidy check (scripts/check-cpp.sh), the fuzz targets for a few seconds each (scripts/fuzz.sh
# short), the dashboard's lint (ESLint with typescript-eslint's recommended rules and the rules of
# hooks), dashboard unit tests (Vitest) and end-to-end runs (Playwright with Debian's Chromium).
# Every stage runs even when an earlier one fails; the end names the stages that failed, and the
# exit status is then non-zero. BUILD_DIR must hold the programs and the test programs (`make test`
# builds the target test_programs first).
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
export WEBKIT_DISABLE_DMABUF_RENDERER=1
export NO_AT_BRIDGE=1

failed=()
# stage TITLE COMMAND...: runs the command as one stage of the run and notes whether it failed.
stage() {
  local title=$1 start=$SECONDS
  shift
  echo "== $title"
  if "$@"; then
    echo "== $title: passed ($((SECONDS - start)) s)"
  else
    echo "== $title: FAILED ($((SECONDS - start)) s)"
    failed+=("$title")
  fi
}

cpp_tests() {
  xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
}
cpp_checks() { scripts/check-cpp.sh "$build"; }
dashboard_lint() { (cd ui && npm run --silent lint); }
unit_tests() { (cd ui && npx vitest run); }
end_to_end() { (cd ui && VORLO_BUILD="$build" npm run --silent e2e); }

stage "C++ tests" cpp_tests
stage "C++ format and tidy" cpp_checks
stage "fuzz targets" scripts/fuzz.sh short
stage "dashboard lint" dashboard_lint
stage "dashboard unit tests" unit_tests
stage "end-to-end" end_to_end

if ((${#failed[@]})); then
  echo "== failed stages:"
  printf '   %s\n' "${failed[@]}"
  exit 1
fi
echo "== every stage passed"
