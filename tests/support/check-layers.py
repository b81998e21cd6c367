#!/usr/bin/env python3
"""Fails when a library includes a header of a library above it, a reader sees an Image, or
anything but the tests and the benchmarks includes a header of the tests.

The libraries depend one way, from the bottom up: the colour libraries, then image, then the
framework and the application. Every include of a header under a folder a library may not reach
is listed with its file and line. Within the image library, a reader fills a header and a pixel
buffer: only the image value's own files and its previews include its header. The tests sit above
everything: the program (main.cpp too), its libraries, the fuzz targets and the tools build without
them; only the benchmarks share the tests' fixture writers. Build trees are passed over.
Usage: check-layers.py SOURCE_DIR
"""
import os
import re
import sys

# Each folder and the folders of the libraries above it, which nothing in it may include.
ABOVE = {
    "colour": ("image/", "app/", "QvFramework/"),
    "image": ("app/", "QvFramework/"),
}
# The loaded image value, and the files of the image library that may see it.
IMAGE_VALUE = "image/core/Image.h"
IMAGE_VALUE_OWNERS = ("image/core/Image.", "image/preview/")
# The tests' own folder, and the top-level folders that may include headers from it.
TESTS = "tests/"
MAY_INCLUDE_TESTS = ("tests", "bench")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")


def includes(root, path):
    """Each include of the file at path: its line number and the header as written."""
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def names_tests(relative, header):
    """Whether a header as written names one of the tests, from the top or from the includer."""
    beside = os.path.normpath(os.path.join(os.path.dirname(relative), header))
    return header.startswith(TESTS) or beside.startswith(TESTS)


def outside_tests(root):
    """Every source file under root but the tests', the benchmarks' and build trees'."""
    for where, dirs, files in os.walk(root):
        relative = os.path.relpath(where, root)
        dirs[:] = sorted(d for d in dirs
                         if not d.startswith(".")
                         and not (relative == "." and d in MAY_INCLUDE_TESTS)
                         and not os.path.exists(os.path.join(where, d, "CMakeCache.txt")))
        for name in sorted(files):
            if name.endswith(SUFFIXES):
                yield os.path.join(where, name)


def offences(root):
    for folder, above in sorted(ABOVE.items()):
        for where, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(where, name)
                relative = os.path.relpath(path, root)
                for number, header in includes(root, path):
                    if header.startswith(above):
                        yield "%s:%d: includes %s" % (relative, number, header)
                    elif (folder == "image" and header == IMAGE_VALUE
                          and not relative.startswith(IMAGE_VALUE_OWNERS)):
                        yield "%s:%d: includes %s: a reader fills a header and pixels" % (
                            relative, number, header)
    for path in outside_tests(root):
        relative = os.path.relpath(path, root)
        for number, header in includes(root, path):
            if names_tests(relative, header):
                yield "%s:%d: includes %s: only the tests and the benchmarks use the tests' headers" % (
                    relative, number, header)


def main():
    found = list(offences(sys.argv[1]))
    for offence in found:
        print(offence)
    print("layers: %d includes run against the layers" % len(found))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
