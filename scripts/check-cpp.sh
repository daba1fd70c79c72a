#!/usr/bin/env bash
# C++ checks: clang-format-16 with the root .clang-format must leave every C++ file unchanged, and
# clang-tidy-16 must find nothing in any of the repository's translation units in
# BUILD_DIR/compile_commands.json (a configured and built tree: some units include generated
# headers). Each unit runs the checks of the .clang-tidy nearest to it: the root's whole list for
# the shipped code, a short list of their own for the test programs (tests/) and the benchmarks
# (engine/bench/). Findings are listed as file:line:col: message [check]; the whole clang-tidy
# output is kept in BUILD_DIR/check-cpp/tidy.log.
#   scripts/check-cpp.sh BUILD_DIR [FILE...]
# FILEs limit both checks to those files (clang-tidy runs on the .cpp files among them).
# JOBS sets how many clang-tidy processes run at once (default: every core). Units of one folder
# built alike are checked up to TIDY_GROUP_SIZE (default 8) in one clang-tidy run, so the big
# headers they share are parsed and matched once for the group.
# A unit clang-tidy passed is not checked again while nothing that decides its result changes: the
# tool's version, the .clang-tidy files, the arguments, its compile command and the content of the
# unit and of every file it includes (scripts/tidy_cache_keys.py; the passes are kept in
# BUILD_DIR/check-cpp-cache). NO_TIDY_CACHE=1 checks every unit.
set -uo pipefail
usage="usage: scripts/check-cpp.sh BUILD_DIR [FILE...]"
(($#)) || { echo "$usage" >&2; exit 2; }
build=$(realpath "$1") || exit 2
shift
given=()
for f in "$@"; do given+=("$(realpath "$f")") || exit 2; done
cd "$(dirname "$0")/.." || exit 2
root=$PWD
jobs=${JOBS:-$(nproc)}
tidy=clang-tidy-16
format=clang-format-16

for tool in "$tidy" "$format" python3; do
  command -v "$tool" >/dev/null || { echo "check-cpp: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done
if [ ! -f "$build/compile_commands.json" ]; then
  echo "check-cpp: $build/compile_commands.json is missing; configure and build first" >&2
  exit 2
fi

# The repository's own C++ files, tracked or new (ignored files such as build trees are left out).
mapfile -t files < <(
  git ls-files --cached --others --exclude-standard -- base src engine tests fuzz |
    grep -E '\.(cpp|h)$' | while read -r f; do [ -f "$f" ] && echo "$root/$f"; done
)
if ((${#given[@]})); then
  mapfile -t files < <(printf '%s\n' "${files[@]}" | grep -Fx -f <(printf '%s\n' "${given[@]}"))
fi

status=0

echo "check-cpp: format of ${#files[@]} files"
if ((${#files[@]})) && ! "$format" --dry-run -Werror "${files[@]}"; then
  echo "check-cpp: reformat with: $format -i FILE..." >&2
  status=1
fi

# Translation units: compile_commands.json entries that are files of the list above, each once
# (clang-tidy checks a source built into two programs with each of its commands in one run).
mapfile -t units < <(python3 - "$build/compile_commands.json" "${files[@]}" <<'EOF'
import json, os, sys
ours = set(sys.argv[2:])
for entry in json.load(open(sys.argv[1])):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if path in ours:
        ours.discard(path)
        print(path)
EOF
)

# clang-tidy-16 reads libstdc++ 12's <expected> only as C++2b with the concepts level it tests for.
tidy_args=(
  --quiet --header-filter="^$root/(base|src|engine|tests|fuzz)/"
  --extra-arg=-std=c++2b --extra-arg=-U__cpp_concepts --extra-arg=-D__cpp_concepts=202002L
)
logs=$build/check-cpp
cache=$build/check-cpp-cache
rm -rf "$logs"
mkdir -p "$logs/units" "$cache"

# Units whose key has a recorded pass are left out; "-" (no trustworthy key) is always checked.
start=$SECONDS
salt=$({
  "$tidy" --version
  git ls-files --cached --others --exclude-standard -- .clang-tidy '*/.clang-tidy' | sort |
    while read -r config; do echo "$config"; cat "$config"; done
  printf '%s\n' "${tidy_args[@]}"
} | sha256sum)
declare -A key_of=()
to_check=()
while read -r key unit; do
  key_of[$unit]=$key
  if [ "$key" = - ] || [ -n "${NO_TIDY_CACHE:-}" ] || [ ! -e "$cache/$key" ]; then
    to_check+=("$unit")
  fi
done < <(python3 scripts/tidy_cache_keys.py "$build" "$salt" "${units[@]}")

# Groups (scripts/tidy_groups.py): one clang-tidy run over a file that includes the group's units,
# with their folder's configuration; a group that fails is checked again in parts or unit by unit
# (scripts/tidy_task.sh), so the findings reported are those of the units alone.
# TIDY_GROUP_SIZE=1 checks every unit alone.
group_size=${TIDY_GROUP_SIZE:-8}
tasks=()
if ((${#to_check[@]})); then
  if ((group_size > 1)); then
    mapfile -t tasks < <(python3 scripts/tidy_groups.py "$tidy" "$build" "$logs/groups" "$group_size" "${to_check[@]}")
  else
    for unit in "${to_check[@]}"; do tasks+=("unit $unit"); done
  fi
fi
groups=$(printf '%s\n' "${tasks[@]}" | grep -c '^group ')
echo "check-cpp: clang-tidy over ${#to_check[@]} of ${#units[@]} translation units" \
  "(the others passed unchanged), in $groups groups and $((${#tasks[@]} - groups)) single runs," \
  "$jobs at a time"
# Each task's output goes to its own file so parallel runs do not interleave (scripts/tidy_task.sh).
export tidy logs build
((${#tasks[@]})) && printf '%s\0' "${tasks[@]}" | xargs -0 -n 1 -P "$jobs" scripts/tidy_task.sh "${tidy_args[@]}"
cat "$logs"/units/*.log >"$logs/tidy.log" 2>/dev/null
echo "check-cpp: clang-tidy took $((SECONDS - start)) s"

# Record the passes. A run over the whole tree also forgets the keys no unit has any more.
declare -A failed_unit=()
if [ -s "$logs/failed" ]; then
  while read -r unit; do [ -n "$unit" ] && failed_unit[$unit]=1; done <"$logs/failed"
fi
for unit in "${to_check[@]}"; do
  key=${key_of[$unit]}
  [ "$key" != - ] && [ -z "${failed_unit[$unit]:-}" ] && : >"$cache/$key"
done
if ((${#given[@]} == 0)); then
  declare -A current=()
  for unit in "${units[@]}"; do current[${key_of[$unit]}]=1; done
  for entry in "$cache"/*; do
    [ -e "$entry" ] && [ -z "${current[${entry##*/}]:-}" ] && rm -f "$entry"
  done
fi

if [ -s "$logs/failed" ]; then
  status=1
  # A header's finding shows once per unit that includes it: list each once.
  findings=$(grep -hE '^/[^:]+:[0-9]+:[0-9]+: (warning|error): ' "$logs"/units/*.log | sort -u)
  if [ -n "$findings" ]; then
    echo "check-cpp: clang-tidy findings:"
    printf '%s\n' "$findings" | sed "s|^$root/||"
  fi
  # A unit that failed without a finding (a crash, an unreadable file): show its whole output.
  while read -r unit; do
    out=$logs/units/${unit//\//_}.log
    grep -qE '^/[^:]+:[0-9]+:[0-9]+: (warning|error): ' "$out" || { echo "check-cpp: clang-tidy failed on $unit:"; cat "$out"; }
  done <"$logs/failed"
  echo "check-cpp: whole clang-tidy output: $logs/tidy.log" >&2
fi
exit $status
