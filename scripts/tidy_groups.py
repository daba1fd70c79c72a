#!/usr/bin/env python3
"""Groups translation units for scripts/check-cpp.sh, so clang-tidy parses and matches the headers
they share (Boost Beast and Asio, nlohmann-json, GTK and WebKit) once per group, not once per unit.

  tidy_groups.py TIDY BUILD_DIR OUT_DIR MAX_SIZE UNIT...     (run from the repository's root)

Units of one folder built into one program (their objects share a folder) with the same compile
command (but for the source and the object) form groups of at most MAX_SIZE. Each group gets a folder OUT_DIR/N holding N.cpp, which includes its units by
their absolute paths, a compile_commands.json that compiles N.cpp with the units' command, and a
.clang-tidy with the configuration clang-tidy TIDY reads for the units (--dump-config: their
folder's .clang-tidy merged with its parents'). Prints one line a task, the groups first:
"group OUT_DIR/N UNIT..." or "unit UNIT" (a unit left alone: it is built with several commands,
or it has no one to share a group with).
"""
import json
import os
import shlex
import subprocess
import sys


def object_path(entry):
    """The unit's object file as its command names it ("" without one)."""
    args = entry.get("arguments") or shlex.split(entry["command"])
    return entry.get("output") or (args[args.index("-o") + 1] if "-o" in args else "")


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


def main(tidy, build, out_dir, max_size, units):
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    by_unit = {}
    for e in entries:
        by_unit.setdefault(os.path.normpath(os.path.join(e["directory"], e["file"])), []).append(e)
    kinds, alone = {}, []
    for unit in units:
        commands = by_unit.get(unit, [])
        if len(commands) != 1:
            alone.append(unit)
            continue
        entry = commands[0]
        # The object's folder tells the program: units of two programs may each define main().
        kind = (os.path.dirname(unit), entry["directory"], os.path.dirname(object_path(entry)),
                tuple(command_without_files(entry, unit)))
        kinds.setdefault(kind, []).append(unit)
    groups = []
    for (_, directory, _, args), members in sorted(kinds.items()):
        if len(members) == 1:
            alone.extend(members)
            continue
        # Even sizes: 9 units make groups of 5 and 4, not 8 and 1.
        count = -(-len(members) // max_size)
        size = -(-len(members) // count)
        for i in range(0, len(members), size):
            groups.append((directory, list(args), members[i:i + size]))
    configs = {}
    for n, (directory, args, members) in enumerate(groups):
        folder = os.path.join(out_dir, str(n))
        os.makedirs(folder, exist_ok=True)
        unit_folder = os.path.dirname(members[0])
        if unit_folder not in configs:
            configs[unit_folder] = subprocess.run([tidy, "--dump-config", members[0]],
                                                  capture_output=True, text=True, check=True).stdout
        with open(os.path.join(folder, ".clang-tidy"), "w") as f:
            f.write(configs[unit_folder])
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
    if len(sys.argv) < 5:
        sys.exit("usage: tidy_groups.py TIDY BUILD_DIR OUT_DIR MAX_SIZE UNIT...")
    main(sys.argv[1], os.path.realpath(sys.argv[2]), os.path.realpath(sys.argv[3]),
         int(sys.argv[4]), sys.argv[5:])
