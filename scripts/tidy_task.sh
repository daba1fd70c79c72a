#!/usr/bin/env bash
# One clang-tidy task of scripts/check-cpp.sh, which exports tidy (the tool), build (BUILD_DIR) and
# logs (BUILD_DIR/check-cpp):
#   scripts/tidy_task.sh CLANG_TIDY_ARG... "unit UNIT"
#   scripts/tidy_task.sh CLANG_TIDY_ARG... "group GROUP_DIR UNIT..."   (from scripts/tidy_groups.py)
# A unit's output goes to logs/units/, and a unit with a finding is added to logs/failed. A group
# is one run over GROUP_DIR/N.cpp, which includes its units. When it fails, the units named in a
# compile error (a file-local name two units both define) are checked alone and the others again
# as a group; a group that fails without such an error is checked unit by unit, so the findings
# reported are always those of the units checked alone.
set -uo pipefail
read -r -a task <<<"${!#}"
args=("${@:1:$#-1}")

check_alone() {
  local unit=$1 out=$logs/units/${1//\//_}.log
  "$tidy" -p "$build" "${args[@]}" "$unit" >"$out" 2>&1 || echo "$unit" >>"$logs/failed"
}

# check_group DIR UNIT...
check_group() {
  local dir=$1 unit
  shift
  if (($# == 1)); then
    check_alone "$1"
    return
  fi
  local source=$dir/${dir##*/}.cpp log=$dir/tidy.log
  for unit; do printf '#include "%s"  // NOLINT(bugprone-suspicious-include)\n' "$unit"; done >"$source"
  if "$tidy" -p "$dir" "${args[@]}" "$source" >"$log" 2>&1; then
    cat "$log" >>"$logs/units/group-${dir##*/}.log"
    return
  fi
  declare -A erring=()
  while read -r file; do erring[$file]=1; done < <(
    grep -E '^/[^:]+:[0-9]+:[0-9]+: error: .*\[clang-diagnostic-error\]$' "$log" | cut -d: -f1 | sort -u
  )
  local rest=() alone=()
  for unit; do
    if [ -n "${erring[$unit]:-}" ]; then alone+=("$unit"); else rest+=("$unit"); fi
  done
  if ((${#alone[@]} == 0 || ${#rest[@]} == 0)); then
    for unit; do check_alone "$unit"; done
    return
  fi
  mv "$log" "$dir/tidy-$#.log"
  for unit in "${alone[@]}"; do check_alone "$unit"; done
  check_group "$dir" "${rest[@]}"
}

case ${task[0]} in
  unit) check_alone "${task[1]}" ;;
  group) check_group "${task[@]:1}" ;;
esac
