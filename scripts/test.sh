#!/usr/bin/env bash
# Every test: C++ (CTest, under a virtual display and a private session bus), dashboard unit tests
# (Vitest) and end-to-end runs (Playwright with Debian's Chromium).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
export WEBKIT_DISABLE_DMABUF_RENDERER=1
export NO_AT_BRIDGE=1

echo "== C++ tests"
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

echo "== dashboard unit tests"
(cd ui && npx vitest run)

echo "== end-to-end"
(cd ui && VORLO_BUILD="$build" npm run --silent e2e)
