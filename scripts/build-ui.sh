#!/usr/bin/env bash
# Builds the dashboard's static export (ui/out-build) when what it is built from changed since the
# last build: every file of ui/ but the installed packages, the export itself, the end-to-end runs
# and the benchmarks (so the sources, public/, the pages, the configuration files and the lock
# file). The key is a digest of those files' names and contents, kept beside the installed
# packages (so that a new install rebuilds the export too).
set -euo pipefail
cd "$(dirname "$0")/../ui"
stamp=node_modules/.vorlo-dashboard-stamp

key=$(find . \( -path ./node_modules -o -path ./out-build -o -path ./e2e -o -path ./bench \
  -o -path ./test-results -o -path ./playwright-report \) -prune -o -type f -print0 |
  LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum | cut -d' ' -f1)
if [ -f out-build/index.html ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
  echo "dashboard: up to date"
  exit 0
fi
rm -f "$stamp"
npm run build
echo "$key" >"$stamp"
