#!/usr/bin/env python3
"""Prints "KEY UNIT" for each translation unit given, for scripts/check-cpp.sh's clang-tidy cache.

  tidy_cache_keys.py BUILD_DIR SALT UNIT...

KEY is a digest of SALT (the tool's version, its configuration and arguments), the unit's compile
command and the path and content of every file the unit includes, as the build's dependency
records list them (Ninja's log, or the compiler's .d files under Makefiles). When those records
cannot be trusted (the unit has no object, as the benchmarks before `make bench`, or a file it
includes is missing or newer than its object), the compiler lists the unit's includes afresh
(its command with -M); KEY is "-" only when that fails too.
"""
import hashlib
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def object_path(entry):
    """The unit's object file, absolute."""
    out = entry.get("output")
    if out is None:
        args = entry.get("arguments") or shlex.split(entry["command"])
        out = args[args.index("-o") + 1] if "-o" in args else None
    return None if out is None else os.path.normpath(os.path.join(entry["directory"], out))


def ninja_deps(build):
    """Object (absolute) -> the files it was built from (absolute), from Ninja's log."""
    text = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True,
                          check=True).stdout
    deps, current = {}, None
    for line in text.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            current = deps.setdefault(os.path.normpath(os.path.join(build, line.split(":")[0])), [])
        elif current is not None:
            current.append(os.path.normpath(os.path.join(build, line.strip())))
    return deps


def rule_prerequisites(directory, text):
    """The prerequisites of the first rule of a Make dependency text, absolute."""
    rule = text.replace("\\\n", " ").split("\n", 1)[0]
    _, _, prerequisites = rule.partition(": ")
    names = prerequisites.replace("\\ ", "\0").split()
    return [os.path.normpath(os.path.join(directory, n.replace("\0", " "))) for n in names]


def depfile_deps(directory, obj):
    """The files OBJ was built from, from the compiler's OBJ.d (Makefiles); None without one."""
    try:
        with open(obj + ".d") as f:
            return rule_prerequisites(directory, f.read())
    except OSError:
        return None


# Arguments of a compile command that name outputs or ask for dependency files; -M replaces them.
_OUTPUT_FLAGS_WITH_VALUE = {"-o", "-MF", "-MT", "-MQ"}
_OUTPUT_FLAGS = {"-c", "-MD", "-MMD"}


def compiler_deps(entry):
    """The files the unit includes, as its compiler lists them now; None when it cannot."""
    args = entry.get("arguments") or shlex.split(entry["command"])
    if args and os.path.basename(args[0]) == "ccache":
        args = args[1:]
    listed, skip = [], False
    for a in args:
        if skip:
            skip = False
        elif a in _OUTPUT_FLAGS_WITH_VALUE:
            skip = True
        elif a not in _OUTPUT_FLAGS:
            listed.append(a)
    run = subprocess.run(listed + ["-M"], cwd=entry["directory"], capture_output=True, text=True)
    return rule_prerequisites(entry["directory"], run.stdout) if run.returncode == 0 else None


def digest_key(entry, unit, deps, salt, files):
    h = hashlib.sha256()
    h.update(salt.encode())
    h.update(json.dumps([entry["directory"], entry.get("arguments") or entry["command"]]).encode())
    for p in sorted(set(deps) | {unit}):
        h.update(f"\0{p}\0{files.digest(p)}".encode())
    return h.hexdigest()


class Files:
    """Content digests and modification times, each file read once."""

    def __init__(self):
        self.digests, self.mtimes = {}, {}

    def mtime(self, path):
        if path not in self.mtimes:
            try:
                self.mtimes[path] = os.stat(path).st_mtime_ns
            except OSError:
                self.mtimes[path] = None
        return self.mtimes[path]

    def digest(self, path):
        if path not in self.digests:
            with open(path, "rb") as f:
                self.digests[path] = hashlib.sha256(f.read()).hexdigest()
        return self.digests[path]


def recorded_key(entry, unit, deps, salt, files):
    """The key from the build's records, or None when they cannot be trusted."""
    obj = object_path(entry)
    if obj is None or deps is None or files.mtime(obj) is None:
        return None
    built = files.mtime(obj)
    if any(files.mtime(p) is None or files.mtime(p) > built for p in set(deps) | {unit}):
        return None
    return digest_key(entry, unit, deps, salt, files)


def main(build, salt, units):
    build = os.path.realpath(build)
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = {os.path.normpath(os.path.join(e["directory"], e["file"])): e for e in json.load(f)}
    from_ninja = os.path.exists(os.path.join(build, "build.ninja"))
    recorded = ninja_deps(build) if from_ninja else {}
    files = Files()
    keys, unrecorded = {}, []
    for unit in units:
        entry = entries.get(unit)
        keys[unit] = None
        if entry is None:
            continue
        obj = object_path(entry)
        if obj is None:
            deps = None
        elif from_ninja:
            deps = recorded.get(obj)
        else:
            deps = depfile_deps(entry["directory"], obj)
        keys[unit] = recorded_key(entry, unit, deps, salt, files)
        if keys[unit] is None:
            unrecorded.append(unit)
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        listed = dict(zip(unrecorded, pool.map(lambda u: compiler_deps(entries[u]), unrecorded)))
    for unit in unrecorded:
        deps = listed[unit]
        if deps is not None:
            keys[unit] = digest_key(entries[unit], unit, deps, salt, files)
    for unit in units:
        print(keys[unit] or "-", unit)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: tidy_cache_keys.py BUILD_DIR SALT UNIT...")
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
