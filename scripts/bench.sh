#!/usr/bin/env bash
# Benchmarks: each prints its own figures.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
for b in "$build"/bench/*; do
  [ -x "$b" ] && { echo "== $(basename "$b")"; "$b"; }
done
(cd ui && VORLO_BUILD="$build" npm run --silent bench --if-present)
