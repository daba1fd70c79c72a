#!/usr/bin/python3
"""Fails when a French quote in the programs' sources lacks its non-breaking space: « is followed by
one and » preceded by one (U+00A0, written as it is or as the escape \\u00a0). A quote mark standing
alone between string delimiters ("«") is a character, not a quotation, and passes. Tests are left
out: their inputs may quote as users type.

Usage: check_french_quotes.py SOURCE_DIR
"""
import os
import re
import sys

FOLDERS = ["base", "src", "engine", "ui/src", "ui/public"]
SUFFIXES = (".c", ".cpp", ".h", ".ts", ".tsx", ".js", ".mjs", ".html", ".css", ".py")
NBSP = "(?:\u00a0|\\\\u00a0)"
DELIMITER = "[\"'`]"
BAD = re.compile(f"«(?!{NBSP}|{DELIMITER})|(?<!\u00a0)(?<!\\\\u00a0)(?<![\"'`])»")


def sources(root):
    for folder in FOLDERS:
        for parent, dirs, files in os.walk(os.path.join(root, folder)):
            dirs[:] = [d for d in dirs if d != "node_modules"]
            for name in files:
                if name.endswith(SUFFIXES) and ".test." not in name:
                    yield os.path.join(parent, name)


def main(root):
    found = []
    for path in sources(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                if BAD.search(line):
                    found.append(f"  {os.path.relpath(path, root)}:{number}: {line.strip()}")
    if found:
        print("French quotes without their non-breaking space:\n" + "\n".join(found))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
