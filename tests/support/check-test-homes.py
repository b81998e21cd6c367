#!/usr/bin/env python3
"""Fails when two registered tests share a HOME or an XDG folder.

CTest runs tests side by side; two runs that share a home see each other fill and empty the
same settings and profile folders, and fail now and then depending on the machine's load.
Usage: check-test-homes.py CTEST BUILD_DIR
"""
import json
import os
import subprocess
import sys

FOLDERS = ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DATA_DIRS",
           "XDG_RUNTIME_DIR")


def time_scale():
    """The build's factor for time limits, which CTest sets; 1 where none is set."""
    scale = os.environ.get("TARVIK_TEST_TIME_SCALE", "")
    return int(scale) if scale.isdigit() and 1 <= int(scale) <= 99 else 1


def main():
    ctest, build = sys.argv[1], sys.argv[2]
    # Inside the test's own limit (120 s, scaled alike), so that a listing that hangs is named.
    listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True, timeout=90 * time_scale()).stdout
    owners = {}
    clashes = []
    checked = 0
    for test in json.loads(listing)["tests"]:
        env = next((p["value"] for p in test.get("properties", []) if p["name"] == "ENVIRONMENT"), [])
        settings = dict(e.split("=", 1) for e in env if "=" in e)
        if "HOME" not in settings:
            continue
        checked += 1
        for key in FOLDERS:
            folder = settings.get(key)
            if folder is None:
                clashes.append(f"{test['name']}: no {key}")
                continue
            other = owners.setdefault(folder, test["name"])
            if other != test["name"]:
                clashes.append(f"{test['name']} and {other} share {key}={folder}")
    if checked < 2:
        print(f"only {checked} test(s) with a HOME were found; the listing is not what was expected")
        return 1
    for clash in clashes:
        print(clash)
    print(f"{checked} tests checked, {len(clashes)} shared folders")
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main())
