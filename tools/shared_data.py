"""Finds the project's shared reference data (shared/data), which is kept beside the checkout.

The generators take it as an argument; without one they look for shared/data in the folder that
holds the checkout and in the folders above it (a git worktree may lie a level deeper than the
main checkout), and stop saying where they looked when it is in none of them.
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def candidates():
    """shared/data beside the checkout, then beside each folder above it."""
    folder = os.path.dirname(ROOT)
    while True:
        yield os.path.join(folder, "shared", "data")
        parent = os.path.dirname(folder)
        if parent == folder:
            return
        folder = parent


def folder(given, option):
    """The shared data folder: given (from option), else the first candidate that exists."""
    if given:
        if not os.path.isdir(given):
            sys.exit(f"{option} {given}: no such folder")
        return given
    for path in candidates():
        if os.path.isdir(path):
            return path
    sys.exit(f"the shared reference data (shared/data) is not beside the checkout {ROOT} nor beside a "
             f"folder above it; name its folder with {option}")
