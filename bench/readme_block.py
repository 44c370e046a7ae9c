#!/usr/bin/env python3
"""Puts a bench's tables into the README between its markers.

    bench/readme_block.py NAME FILE

replaces whatever stands between <!-- NAME:begin --> and <!-- NAME:end -->
in README.md with the contents of FILE."""
import re
import sys


def main():
    name, path = sys.argv[1], sys.argv[2]
    table = open(path).read()
    text = open("README.md").read()
    begin, end = "<!-- %s:begin -->\n" % name, "<!-- %s:end -->" % name
    if begin not in text or end not in text:
        sys.exit("readme_block: README.md has no %s markers" % name)
    text = re.sub("(" + re.escape(begin) + ").*?(" + re.escape(end) + ")",
                  lambda m: m.group(1) + table + m.group(2), text, flags=re.S)
    open("README.md", "w").write(text)


main()
