#!/usr/bin/env python3
"""Checks JSON files that the plug-in wrote, independently of the plug-in's own reader.

usage: strict_json_check.py MANIFEST

Each line of the manifest: KIND, a tab, the path of a written file, a tab, the hex of the UTF-8
text that the writer was given (the preset name or the UI state's preset name). KIND is "presets"
(user_presets.json) or "ui" (a UI state text). A file passes when it is UTF-8, strict JSON (no
NaN or Infinity, no raw control characters in strings), holds only finite numbers and no lone
surrogates, has the shape of its kind, and carries the given text unchanged. Prints one line per
failing file and exits 1 when there is any.
"""
import json
import math
import sys


def reject_constant(name):
    raise ValueError("not strict JSON: " + name)


def walk(value):
    if isinstance(value, float) and not math.isfinite(value):
        raise ValueError("a number that is not finite")
    if isinstance(value, str):
        value.encode("utf-8")  # raises on a lone surrogate
    elif isinstance(value, list):
        for element in value:
            walk(element)
    elif isinstance(value, dict):
        for key, element in value.items():
            walk(key)
            walk(element)


def check(kind, path, given):
    with open(path, "rb") as f:
        text = f.read().decode("utf-8")
    value = json.loads(text, parse_constant=reject_constant)
    walk(value)

    if kind == "presets":
        if not isinstance(value, list):
            raise ValueError("not a list")
        for element in value:
            if not isinstance(element, dict) or not isinstance(element.get("n"), str) or not isinstance(element.get("v"), dict):
                raise ValueError("an element that is not a preset")
            for number in element["v"].values():
                if isinstance(number, bool) or not isinstance(number, (int, float)):
                    raise ValueError("a value that is not a number")
            for key in ("cat", "d", "a"):
                if not isinstance(element.get(key), str):
                    raise ValueError("member %s is not text" % key)
        if not any(element["n"] == given for element in value):
            raise ValueError("the saved name is not in the file unchanged")
    elif kind == "ui":
        if not isinstance(value, dict) or value.get("pname") != given:
            raise ValueError("the preset name is not in the text unchanged")
    else:
        raise ValueError("unknown kind " + kind)


def main():
    failures = 0
    with open(sys.argv[1], encoding="utf-8") as manifest:
        for line in manifest:
            if not line.strip():
                continue
            kind, path, given = line.rstrip("\n").split("\t")
            try:
                check(kind, path, bytes.fromhex(given).decode("utf-8"))
            except (ValueError, UnicodeError, OSError) as error:
                failures += 1
                print("%s: %s" % (path, error))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
