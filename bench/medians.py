#!/usr/bin/env python3
"""Median wall times of shell commands, run in turn: round after round, each
command once a round, so that a machine whose speed drifts (a shared one)
slows them all alike and their ratios hold.

    bench/medians.py RUNS COMMAND...

prints one median in milliseconds per command, on one line. One warm-up
round is not counted."""
import statistics
import subprocess
import sys
import time


def main():
    runs, commands = int(sys.argv[1]), sys.argv[2:]
    times = [[] for _ in commands]
    for r in range(runs + 1):
        for i, command in enumerate(commands):
            start = time.perf_counter()
            subprocess.run(command, shell=True, check=True)
            if r > 0:
                times[i].append(time.perf_counter() - start)
    print(" ".join("%.1f" % (1000 * statistics.median(t)) for t in times))


main()
