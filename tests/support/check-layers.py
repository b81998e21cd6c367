#!/usr/bin/env python3
"""Fails when a library includes a header of a library above it, or a reader sees an Image.

The libraries depend one way, from the bottom up: the colour libraries, then image, then the
framework and the application. Every include of a header under a folder a library may not reach
is listed with its file and line. Within the image library, a reader fills a header and a pixel
buffer: only the image value's own files and its previews include its header.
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
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")


def offences(root):
    for folder, above in sorted(ABOVE.items()):
        for where, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(where, name)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        relative = os.path.relpath(path, root)
                        if match.group(1).startswith(above):
                            yield "%s:%d: includes %s" % (relative, number, match.group(1))
                        elif (folder == "image" and match.group(1) == IMAGE_VALUE
                              and not relative.startswith(IMAGE_VALUE_OWNERS)):
                            yield "%s:%d: includes %s: a reader fills a header and pixels" % (
                                relative, number, match.group(1))


def main():
    found = list(offences(sys.argv[1]))
    for offence in found:
        print(offence)
    print("layers: %d includes run against the layers" % len(found))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
