#!/usr/bin/env python3
"""Groups translation units for scripts/check-cpp.sh, so clang-tidy parses and matches the headers
they share (Boost Beast and Asio, nlohmann-json, GTK and WebKit) once per group, not once per unit.

  tidy_groups.py BUILD_DIR OUT_DIR MAX_SIZE UNIT...     (run from the repository's root)

Units of one folder with the same compile command (but for the source and the object) and the
root .clang-tidy as their nearest configuration form groups of at most MAX_SIZE. Each group gets a
folder OUT_DIR/N holding N.cpp, which includes its units by their absolute paths, and a
compile_commands.json that compiles N.cpp with the units' command. Prints one line a task, the
groups first: "group OUT_DIR/N UNIT..." or "unit UNIT" (a unit left alone: its folder has its own
.clang-tidy, it is built with several commands, or it has no one to share a group with).
"""
import json
import os
import shlex
import sys


def nearest_config(root, unit):
    """The .clang-tidy that clang-tidy reads for UNIT: the nearest one up to ROOT."""
    folder = os.path.dirname(unit)
    while True:
        config = os.path.join(folder, ".clang-tidy")
        if os.path.exists(config) or folder == root or folder == os.path.dirname(folder):
            return config
        folder = os.path.dirname(folder)


def command_without_files(entry, unit):
    """The unit's compile arguments with its source and object left out."""
    args = entry.get("arguments") or shlex.split(entry["command"])
    kept, skip = [], False
    for a in args:
        if skip:
            skip = False
        elif a == "-o":
            skip = True
        elif os.path.normpath(os.path.join(entry["directory"], a)) != unit:
            kept.append(a)
    return kept


def main(build, out_dir, max_size, units):
    root = os.getcwd()
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    by_unit = {}
    for e in entries:
        by_unit.setdefault(os.path.normpath(os.path.join(e["directory"], e["file"])), []).append(e)
    root_config = os.path.join(root, ".clang-tidy")
    kinds, alone = {}, []
    for unit in units:
        commands = by_unit.get(unit, [])
        if len(commands) != 1 or nearest_config(root, unit) != root_config:
            alone.append(unit)
            continue
        entry = commands[0]
        kind = (os.path.dirname(unit), entry["directory"], tuple(command_without_files(entry, unit)))
        kinds.setdefault(kind, []).append(unit)
    groups = []
    for (_, directory, args), members in sorted(kinds.items()):
        if len(members) == 1:
            alone.extend(members)
            continue
        # Even sizes: 9 units make groups of 5 and 4, not 8 and 1.
        count = -(-len(members) // max_size)
        size = -(-len(members) // count)
        for i in range(0, len(members), size):
            groups.append((directory, list(args), members[i:i + size]))
    for n, (directory, args, members) in enumerate(groups):
        folder = os.path.join(out_dir, str(n))
        os.makedirs(folder, exist_ok=True)
        source = os.path.join(folder, f"{n}.cpp")
        with open(source, "w") as f:
            for unit in members:
                f.write(f'#include "{unit}"  // NOLINT(bugprone-suspicious-include)\n')
        with open(os.path.join(folder, "compile_commands.json"), "w") as f:
            json.dump([{"directory": directory, "file": source,
                        "arguments": args + ["-o", os.devnull, source]}], f)
        print("group", folder, *members)
    for unit in alone:
        print("unit", unit)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit("usage: tidy_groups.py BUILD_DIR OUT_DIR MAX_SIZE UNIT...")
    main(os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2]), int(sys.argv[3]),
         sys.argv[4:])
