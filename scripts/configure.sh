#!/usr/bin/env bash
# Configures BUILD_DIR (default build) for Ninja when it is installed, else for Makefiles. A tree
# already configured for that generator is left as it is (the build re-runs CMake itself when a
# CMakeLists.txt changes); one configured for the other generator loses its CMake cache and
# objects and is configured again.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
generator="Unix Makefiles"
main_file=Makefile
if command -v ninja >/dev/null; then
  generator=Ninja
  main_file=build.ninja
fi

cache=$build/CMakeCache.txt
if [ -f "$cache" ]; then
  current=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache")
  if [ "$current" = "$generator" ]; then
    [ -f "$build/$main_file" ] && exit 0
  else
    echo "configure: $build was configured for $current; configuring it again for $generator"
    rm -rf "$cache" "$build/CMakeFiles"
  fi
fi
cmake -S . -B "$build" -G "$generator" -DCMAKE_BUILD_TYPE=RelWithDebInfo
