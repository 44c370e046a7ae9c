#!/usr/bin/env python3
"""Median wall times of shell commands, run in turn: round after round, each
command once a round, so that a machine whose speed drifts (a shared one)
slows them all alike and their ratios hold.

    bench/medians.py [-c COPIES] RUNS COMMAND...

prints one median in milliseconds per command, on one line. One warm-up
round is not counted.

With -c, each program a command names by a path (a word with a slash that
is an executable file) is run from COPIES copies of its file, one after
another through the rounds. Where a binary's file lies in memory changes
its time: on the 15-core machine of this project, one copy of tabmeet took
95.7 ms on a million pairs (median of 21 runs) and two fresh copies of the
same file 85.9 and 86.5, as its 4 MB table and its code lie in the page
cache where the file was written. A median over several copies measures the
program, not where one file of it happens to lie."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def copied(command, copies, room, made):
    """The command once for each copy, its programs' paths replaced."""
    words = command.split(" ")
    out = [list(words) for _ in range(copies)]
    for w, word in enumerate(words):
        if "/" not in word or not os.path.isfile(word) or not os.access(word, os.X_OK):
            continue
        if word not in made:
            made[word] = []
            for k in range(copies):
                path = os.path.join(room, "%d-%d-%s" % (len(made), k, os.path.basename(word)))
                shutil.copy2(word, path)
                made[word].append(path)
        for k in range(copies):
            out[k][w] = made[word][k]
    return [" ".join(c) for c in out]


def main():
    args = sys.argv[1:]
    copies = 1
    if args[:1] == ["-c"]:
        copies, args = int(args[1]), args[2:]
    runs, commands = int(args[0]), args[1:]
    with tempfile.TemporaryDirectory(prefix="medians-") as room:
        made = {}
        variants = [copied(c, copies, room, made) if copies > 1 else [c] for c in commands]
        times = [[] for _ in commands]
        for r in range(runs + 1):
            for i, forms in enumerate(variants):
                command = forms[r % len(forms)]
                start = time.perf_counter()
                subprocess.run(command, shell=True, check=True)
                if r > 0:
                    times[i].append(time.perf_counter() - start)
    print(" ".join("%.1f" % (1000 * statistics.median(t)) for t in times))


main()
