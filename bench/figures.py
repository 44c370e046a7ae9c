#!/usr/bin/env python3
"""Checks the figures that the prose of README.md and of the manual page
(docs/tabmeet.1) takes from the bench's tables, the ones bench/run.sh writes
into README.md between its bench markers, against those tables.

    bench/figures.py

run.sh runs it after each run, since new tables may call for new words; run
it alone after editing the prose. Each phrase below must stand in its file
at least once, with the figures the tables give (or, for a spread of several
runs, one that holds the last run's). Exit status 0 when every figure
agrees; else 1, with one line on standard error for each that does not and
what the tables give."""
import math
import re
import sys
from pathlib import Path

root = Path(__file__).resolve().parent.parent
readme = (root / "README.md").read_text()
try:
    begin = readme.index("<!-- bench:begin -->")
    end = readme.index("<!-- bench:end -->")
except ValueError:
    sys.exit("figures: README.md: no bench markers")
bench = readme[begin:end]


def text_of_roff(source):
    # The words a reader sees: font macros give their arguments, other
    # requests nothing; escapes for a hyphen, a quote and a tie become those.
    words = []
    for line in source.splitlines():
        if line.startswith((".B ", ".I ", ".BR ", ".RB ", ".IR ", ".RI ", ".BI ", ".IB ")):
            words.append(line.split(" ", 1)[1].replace('"', ""))
        elif not line.startswith("."):
            words.append(line)
    text = " ".join(words)
    for escape, char in (("\\-", "-"), ("\\(aq", "'"), ("\\~", " ")):
        text = text.replace(escape, char)
    return text


# Each prose with its white space made single spaces, so that a phrase may
# be wrapped anywhere.
prose = {
    "README.md": " ".join((readme[:begin] + readme[end:]).split()),
    "docs/tabmeet.1": " ".join(text_of_roff((root / "docs/tabmeet.1").read_text()).split()),
}


def number(cell):
    return float(cell.replace(",", ""))


# The tables of the bench block: each a header and its rows, as cells.
tables = []
for block in re.findall(r"(?:^\|.*\n)+", bench, re.M):
    lines = [[c.strip() for c in line.strip().strip("|").split("|")] for line in block.splitlines()]
    tables.append((lines[0], [row for row in lines[1:] if not row[0].startswith("---")]))


def table(column):
    # The table with that column, as {first cell: {column: cell}}; where
    # first cells repeat (the table by number of pairs), keyed by the first
    # two cells.
    for header, rows in tables:
        if column in header:
            firsts = [row[0] for row in rows]
            key = (lambda row: row[0]) if len(set(firsts)) == len(firsts) else (lambda row: (row[0], row[1]))
            return {key(row): dict(zip(header, row)) for row in rows}
    sys.exit(f"figures: README.md: no bench table with the column '{column}'")


def line(pattern):
    # The figures of a line of the bench block that is not a table.
    found = re.search(pattern, bench)
    if not found:
        sys.exit(f"figures: README.md: no bench line matching '{pattern}'")
    return found.groups()


versus = table("this / before")
jobs = table("-j2 / -j1")
split = table("pipepart / one")
big = table("tabmeet / plain")
expr = table("tabmeet / GMP")
by_pairs = table("median ms")
(tab_before_mib,) = line(r"Peak memory before, on the same inputs: `tabmeet` ([\d.]+) MiB")
halves_of_j1, j2_of_halves = line(r"([\d.]+) of `-j1`; `-j2` is ([\d.]+) of them")

pairs_1e6 = versus["`tabmeet`, 1,000,000 pairs to 1e6"]
pairs_wide = versus["`tabmeet`, 1,000,000 pairs to 2147483647"]
pairs_w64 = versus["`tabmeet`, 1,000,000 pairs to 18446744073709551615"]
mark_ms = number(versus["`markmeet`, 10,000 pairs to 1e6"]["this"]) / 10000
tab_jobs = [jobs[what]["-j2 / -j1"] for what in jobs if what.startswith("`tabmeet`, 1,000,000 pairs")]
mark_jobs = jobs["`markmeet`, 10,000 pairs to 1e6"]["-j2 / -j1"]
long_jobs = jobs["`tabmeet`, a pair of 1,000,000-digit starts"]["-j2 / -j1"]
peaks = {prog: [number(row["peak MiB"]) for key, row in by_pairs.items() if key[0] == prog]
         for prog in ("`tabmeet`", "`markmeet`")}
ms = {key: number(row["median ms"]) for key, row in by_pairs.items()}
tab_sooner = all(ms[("`tabmeet`", key[1])] < t for key, t in ms.items() if key[0] == "`markmeet`")
power_7 = number(expr["`2^10000000+1`"]["`tabmeet`"])


def lowest(cells):
    return min(cells, key=number)


def highest(cells):
    return max(cells, key=number)


def equal(*want):
    # The figures are the ones given, as written.
    return lambda *got: None if list(got) == list(want) else " and ".join(want)


def spans(*values):
    # Each pair of figures is a spread of several runs, which holds the last
    # run's figures given for it.
    def test(*got):
        for (lo, hi), held in zip(zip(got[::2], got[1::2]), values):
            for value in held:
                if not number(lo) <= number(value) <= number(hi):
                    return f"a spread that holds the last run's {value}"
        return None
    return test


def among(value):
    # The last run's figure is one of those given.
    return lambda *got: None if value in got else f"the last run's {value} among them"


figure = r"(\d[\d,]*(?:\.\d+)?)"
checks = [
    ("README.md", "answers about {} million pairs a second", equal(f"{1000 / number(pairs_1e6['this']):.0f}")),
    ("docs/tabmeet.1", "answers about {} million pairs a second", equal(f"{1000 / number(pairs_1e6['this']):.0f}")),
    ("README.md", "{} times the floor's time on a million pairs",
     equal(f"{number(pairs_1e6['this']) / number(pairs_1e6['floor']):.1f}")),
    ("README.md", "past 64 bits, {} times the floor's time",
     equal(f"{number(pairs_w64['this']) / number(pairs_w64['floor']):.1f}")),
    ("docs/tabmeet.1", "about {} times as long as those up to 2147483647",
     equal(f"{number(pairs_w64['this']) / number(pairs_wide['this']):.1f}")),
    ("README.md", "100,000-digit starts takes `tabmeet` {} and `markmeet` {} of the time of the plain walk",
     equal(big["100,000"]["tabmeet / plain"], big["100,000"]["markmeet / plain"])),
    ("README.md", "a pair of million-digit starts takes them {} and {} s",
     equal(*(f"{number(big['1,000,000'][p]) / 1000:.1f}" for p in ("`tabmeet`", "`markmeet`")))),
    ("docs/tabmeet.1", "100,000-digit starts takes tabmeet and markmeet {} and {} s, a pair of million-digit starts {} and {} s",
     equal(*(f"{number(big['100,000'][p]) / 1000:.2f}" for p in ("`tabmeet`", "`markmeet`")),
           *(f"{number(big['1,000,000'][p]) / 1000:.1f}" for p in ("`tabmeet`", "`markmeet`")))),
    ("README.md", "spends about {} ms on every pair", equal(f"{mark_ms:.1f}")),
    ("docs/tabmeet.1", "costs it about {} ms for every pair", equal(f"{mark_ms:.1f}")),
    ("README.md", "a start-up of {} ms", equal(versus["`tabmeet` start-up alone (`0 0`)"]["this"])),
    ("README.md", "In the run above `tabmeet` was the sooner from the first pair on",
     lambda: None if tab_sooner else "`markmeet` the sooner for some number of pairs"),
    ("README.md", "Both use under {} MiB of memory on starts below 2^64",
     equal(str(math.floor(max(peaks["`tabmeet`"] + peaks["`markmeet`"])) + 1))),
    ("docs/tabmeet.1", "markmeet uses at most {} MiB of memory, tabmeet at most {} MiB",
     equal(f"{max(peaks['`markmeet`']):.1f}", f"{max(peaks['`tabmeet`']):.1f}")),
    ("README.md", "`tabmeet` {} MiB where it took {}",
     equal(by_pairs[("`tabmeet`", "1,000,000")]["peak MiB"], tab_before_mib)),
    ("README.md", "was {} KiB with one thread",
     lambda kib: None if f"{number(kib) / 1024:.1f}" == by_pairs[("`tabmeet`", "1,000,000")]["peak MiB"]
     else by_pairs[("`tabmeet`", "1,000,000")]["peak MiB"] + " MiB"),
    ("README.md", "`--jobs=2` took {} to {} of one thread's time for `tabmeet` on a million pairs, {} for `markmeet` "
     "on 10,000 pairs, and {} on a pair of million-digit starts",
     equal(lowest(tab_jobs), highest(tab_jobs), mark_jobs, long_jobs)),
    ("README.md", "slower ({} times one process with `--pipepart`, {} with `--pipe`",
     equal(*(split["`tabmeet`, 4,000,000 pairs to 1e6"][c] for c in ("pipepart / one", "pipe / one")))),
    ("README.md", "`markmeet` faster ({} and {})",
     equal(*(split["`markmeet`, 40,000 pairs to 1e6"][c] for c in ("pipepart / one", "pipe / one")))),
    ("README.md", "gave {} to {} for the `tabmeet` rows, {} to {} for `markmeet` and {} to {} for the pair of long starts",
     spans(tab_jobs, [mark_jobs], [long_jobs])),
    ("docs/tabmeet.1", "took {} to {} of one thread's time for tabmeet on a million pairs, {} to {} for markmeet on "
     "10,000 pairs and {} to {} on a pair of million-digit starts",
     spans(tab_jobs, [mark_jobs], [long_jobs])),
    ("README.md", "in two runs `-j2` took {} and {} of their time", among(j2_of_halves)),
    ("docs/tabmeet.1", "each on half the input, took {} and {} of one", among(halves_of_j1)),
    ("README.md", "that took {} s here", equal(f"{power_7 / 1000:.1f}")),
    ("docs/tabmeet.1", "digits, and took about {} seconds", equal(f"{power_7 / 1000:.1f}")),
]
# (The time and memory of 2^100000000+1 that the prose gives now come from
# bench/long.sh's table, not from this block's line.)

wrong = 0
for where, phrase, test in checks:
    pattern = figure.join(re.escape(part) for part in phrase.split("{}"))
    found = list(re.finditer(pattern, prose[where]))
    if not found:
        print(f"figures: {where}: no '{phrase}'", file=sys.stderr)
        wrong += 1
    for match in found:
        want = test(*match.groups())
        if want is not None:
            print(f"figures: {where}: '{match.group(0)}': the bench's tables give {want}", file=sys.stderr)
            wrong += 1
sys.exit(1 if wrong else 0)
