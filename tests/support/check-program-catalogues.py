#!/usr/bin/env python3
"""Fails when building the program's target alone leaves a catalogue it loads unbuilt.

An IDE builds the program's own target, not "all": every translation catalogue the build puts
into the program's resources folder (the program's and the framework's) must be among what that
target makes, or the program starts with a missing or stale catalogue and shows its windows in
their source language. Asks Ninja, without building anything.
Usage: check-program-catalogues.py NINJA BUILD_DIR TARGET
"""
import os
import subprocess
import sys


def ninja(program, build, *args):
    return subprocess.run([program, "-C", build, *args], check=True, capture_output=True, text=True,
                          timeout=60).stdout


def main():
    program, build, target = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
    resources = os.path.join(build, "resources") + os.sep
    catalogues = set()
    for line in ninja(program, build, "-t", "targets", "all").splitlines():
        output = line.rsplit(":", 1)[0]
        path = output if os.path.isabs(output) else os.path.join(build, output)
        if path.endswith(".qm") and path.startswith(resources):
            catalogues.add(os.path.normpath(path))
    if not catalogues:
        print(f"the build makes no catalogue under {resources}")
        return 1
    commands = ninja(program, build, "-t", "commands", target)
    made = set()
    for command in commands.splitlines():
        words = command.split()
        made.update(os.path.normpath(words[i + 1]) for i, w in enumerate(words[:-1]) if w == "-qm")
    missing = sorted(catalogues - made)
    for path in missing:
        print(f"{target} does not build {os.path.relpath(path, build)}")
    print(f"catalogues: {len(catalogues)}, not built with {target}: {len(missing)}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
