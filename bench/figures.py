#!/usr/bin/env python3
"""Checks the figures that the prose of README.md and of the manual page
(docs/tabmeet.1) takes from the bench's tables, the ones bench/run.sh writes
into README.md between its bench markers, against those tables; and the
diagnostics that their examples show against what the programs say.

    bench/figures.py [BUILD]      (BUILD: where the programs are, build)

run.sh runs it after each run, since new tables may call for new words; run
it alone after editing the prose. Each phrase below must stand in its file
at least once, with the figures the tables give (or, for a spread of several
runs, one that holds the last run's). Each diagnostic shown must be what the
programs in BUILD write on the example's input, byte for byte. Exit status 0
when every figure and every diagnostic agrees; else 1, with one line on
standard error for each that does not and what the tables give or the
program says."""
import math
import os
import re
import resource
import subprocess
import sys
import tempfile
import threading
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


# The diagnostics of the examples, run. A diagnostic shown alone, in a list
# or a sentence, is made from what it names: an item on line N is the whole
# input, after N - 1 empty lines (a start alone paired with 1); an argument
# alone is the whole command line, a wrong call; one about the run is made
# by the run that the table `runs` gives for its reason. Both programs are run on each, since the
# manual page is theirs alike. An example session ($ lines) that shows a
# diagnostic is run whole through bash, each command with the status of the
# one before as $?, and what a command shows must be all it writes, standard
# output and error together; the lines shown after a program that reads the
# terminal that are neither answers nor diagnostics are what was typed.
programs = ("tabmeet", "markmeet")
build = Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else root / "build"
said = re.compile(r"(tabmeet|markmeet): ")
progress = re.compile(r"(tabmeet|markmeet): line \d+: \d+%")  # on a terminal, not a diagnostic
answer = re.compile(r"\S+ needs \d+ steps, \S+ needs \d+ steps, they meet at \d+")
reads_terminal = re.compile(r"(?:\./build/)?(?:tabmeet|markmeet)(?: (?:-j ?|--jobs=)\d+)?")

# Tokens that a diagnostic shows cut short (after 32 bytes, with ...), by
# the bytes it shows: the whole token, as pieces each written so many times.
whole_tokens = {
    b"+" + b"0" * 31: [(b"+" + b"0" * 31 + b"1", 1), (b"0", 13 * 10**8)],  # 1,300,000,001 digits
    b"1+" * 16: [(b"1+", 32768), (b"1", 1)],  # 65,537 bytes
}

# Diagnostics about the run, by the start of their reason: the run that
# makes each (its arguments, input, standard input, standard output, and a
# bound on its data memory).
runs = {
    "write error: ": {"pieces": [(b"7 23\n", 1)], "stdout": "/dev/full"},
    "read error: ": {"stdin": "a directory"},
    # The walk of this start takes some 94 MiB, three times the bound.
    "out of memory": {"pieces": [(b"2^100000000+1 1\n", 1)], "data": 32 << 20},
    # The ring of -j1024 takes about 400 MB, which it has; the stacks of
    # its 1,023 threads do not fit beside it.
    "cannot start a thread: ": {"args": ["-j1024"], "pieces": [(b"7 23\n", 1)], "data": 600 << 20},
}


def execute(argv, pieces=(), stdin=None, stdout=None, merged=False, data=None, env=None):
    # Runs argv in the tree, pieces fed to its standard input by a thread of
    # their own (or stdin "a directory", or nothing); returns its status,
    # standard output and standard error (output and error as one, merged).
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        def limit():
            resource.setrlimit(resource.RLIMIT_DATA, (data, data))
        fd = os.open(root, os.O_RDONLY) if stdin == "a directory" else None
        sink = open(stdout, "wb") if stdout else out
        try:
            proc = subprocess.Popen(argv, bufsize=0, cwd=root, env=env, preexec_fn=limit if data else None,
                                    stdin=subprocess.PIPE if pieces else fd if fd is not None else subprocess.DEVNULL,
                                    stdout=sink, stderr=out if merged else err)
        finally:
            if fd is not None:
                os.close(fd)
            if stdout:
                sink.close()

        def feed():
            try:
                for piece, times in pieces:
                    block = memoryview(piece * max(1, min(times, (1 << 20) // len(piece))))
                    left = times * len(piece)
                    while left > 0:
                        proc.stdin.write(block[:left])
                        left -= min(left, len(block))
                proc.stdin.close()
            except BrokenPipeError:  # it stopped reading: what it says shows why
                pass
        feeder = threading.Thread(target=feed)
        if pieces:
            feeder.start()
        try:
            # A bound far above any example's cost: it catches a hang.
            status = proc.wait(timeout=600)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            status = "none, killed after 600 s"
        if pieces:
            feeder.join()
        out.seek(0)
        err.seek(0)
        return status, out.read(), err.read()


def shown(text):
    return text.encode().decode("unicode_escape").encode("latin-1")


def run_alone(line):
    # Runs each program on what the diagnostic line names; returns what is
    # wrong with what they say, or None.
    parts = re.fullmatch(r"(tabmeet|markmeet): (?:line (\d+): )?(?:'((?:[^'\\]|\\.)*)': )?(.*)", line)
    wrong_call = parts.group(3) is not None and not parts.group(2)
    if parts.group(2):
        tokens = []
        for token in shown(parts.group(3)).split(b" "):
            if token.endswith(b"...") and len(token) == 35:
                if token[:32] not in whole_tokens:
                    return f"no whole token known for '{token.decode()}'"
                tokens.append(whole_tokens[token[:32]])
            else:
                tokens.append([(token, 1)])
        # A start refused alone is named alone: it is paired with 1, but
        # where the input ends after it.
        if len(tokens) == 1 and not parts.group(4).startswith("input ends"):
            tokens.append([(b"1", 1)])
        pieces = [(b"\n", int(parts.group(2)) - 1)] if int(parts.group(2)) > 1 else []
        for k, token in enumerate(tokens):
            pieces += ([(b" ", 1)] if k else []) + token
        how = {"pieces": pieces + [(b"\n", 1)]}
    elif wrong_call:
        how = {"args": shown(parts.group(3)).decode().split(" ")}
    else:
        made = [run for reason, run in runs.items() if parts.group(4).startswith(reason)]
        if not made:
            return "no run known here that makes it"
        how = made[0]
    for name in programs:
        want = said.sub(name + ": ", line, count=1) + "\n"
        if wrong_call:
            want += f"Try '{name} --help' for more information.\n"
        status, out, err = execute([str(build / name)] + how.get("args", []), how.get("pieces", ()),
                                   how.get("stdin"), how.get("stdout"), data=how.get("data"))
        if err.decode(errors="replace") != want or out or status != (2 if wrong_call else 1):
            got = err.decode(errors="replace").rstrip("\n").replace("\n", " | ")
            return f"{name} says '{got}'" + (f", writes {len(out)} bytes" if out else "") + f", status {status}"
    return None


def run_session(commands):
    # Runs a session's commands in turn; returns what is wrong, or None.
    env = dict(os.environ, PATH=f"{build}{os.pathsep}{os.environ.get('PATH', '')}")
    status = 0
    for command, lines in commands:
        typed = [bool(reads_terminal.fullmatch(command)) and not answer.fullmatch(l) and not said.match(l)
                 for l in lines]
        pieces = [((l + "\n").encode(), 1) for l, t in zip(lines, typed) if t]
        want = [l for l, t in zip(lines, typed) if not t]
        script = f"(exit {status}); " + command.replace("./build/", f"{build}/")
        status, out, _ = execute(["bash", "-c", script], pieces, merged=True, env=env)
        got = out.decode(errors="replace").splitlines()
        if got != want:
            k = next(k for k in range(max(len(got), len(want))) if got[k:k + 1] != want[k:k + 1])
            return (f"'$ {command}': shows '{want[k] if k < len(want) else '(nothing more)'}' "
                    f"where it writes '{got[k] if k < len(got) else '(nothing more)'}'")
    return None


roff_escapes = {"-": "-", "(aq": "'", "(rs": "\\", "~": " ", "(lq": '"', "(rq": '"', "e": "\\"}


def roff_plain(text):
    return re.sub(r"\\(\(..|f.|.)", lambda m: roff_escapes.get(m.group(1), "" if m.group(1)[0] == "f" else m.group(0)),
                  text)


def examples(where):
    # The file's code blocks, as lists of lines, and its diagnostics shown
    # in a sentence.
    blocks, inline = [], []
    if where == "README.md":
        block = []
        for line in (readme[:begin] + readme[end:]).splitlines() + [""]:
            if line.startswith("    "):
                block.append(line)
            elif block:
                indent = len(block[0]) - len(block[0].lstrip(" "))
                blocks.append([l[indent:] for l in block])
                block = []
        inline = re.findall(r"`((?:tabmeet|markmeet): [^`]*)`", readme[:begin] + readme[end:])
    else:
        source = (root / where).read_text()
        block = None
        for line in source.splitlines():
            if line == ".nf":
                block = []
            elif line == ".fi" and block is not None:
                blocks.append(block)
                block = None
            elif block is not None and not line.startswith("."):
                line = roff_plain(line)
                if line.startswith("  ") and block:  # a long line wrapped
                    block[-1] += " " + line.strip()
                else:
                    block.append(line)
        inline = [roff_plain(text) for text in
                  re.findall(r'^\.[BIR]{1,2} "((?:tabmeet|markmeet): [^"]*)"', source, re.M)]
    return blocks, [text for text in inline if not progress.match(text)]


def diagnostic(text):
    return said.match(text) and not progress.match(text)


missing = [name for name in programs if not os.access(build / name, os.X_OK)]
if missing:
    print(f"figures: {build / missing[0]}: not built, so the examples' diagnostics are not checked "
          "(cmake --workflow --preset default, or name the build: bench/figures.py BUILD)", file=sys.stderr)
    sys.exit(1)
alone, lists = {}, {}
for where in prose:
    blocks, inline = examples(where)
    lists[where] = []
    for block in blocks:
        if block[0].startswith("$ "):
            if not any(diagnostic(line) for line in block):
                continue
            commands = []
            for line in block:
                if line.startswith("$ "):
                    commands.append((line[2:], []))
                else:
                    commands[-1][1].append(line)
            fault = run_session(commands)
            if fault:
                print(f"figures: {where}: {fault}", file=sys.stderr)
                wrong += 1
        else:
            lists[where] += [line for line in block if diagnostic(line)]
    if not lists[where]:
        print(f"figures: {where}: no list of diagnostics found", file=sys.stderr)
        wrong += 1
    for line in lists[where] + inline:
        alone.setdefault(line, []).append(where)
for line, wheres in alone.items():
    fault = run_alone(line)
    if fault:
        for where in dict.fromkeys(wheres):
            print(f"figures: {where}: '{line}': {fault}", file=sys.stderr)
            wrong += 1
# The two lists are one: the same lines in the same order.
first, second = lists
if lists[first] != lists[second]:
    only = [(w, [l for l in lists[w] if l not in lists[o]]) for w, o in ((first, second), (second, first))]
    if not only[0][1] and not only[1][1]:
        print(f"figures: {first} and {second} list the same diagnostics in another order", file=sys.stderr)
    else:
        print(f"figures: the diagnostics listed in {first} and {second} differ: "
              + "; ".join(f"only in {w}: " + (" | ".join(ls) or "none") for w, ls in only), file=sys.stderr)
    wrong += 1
sys.exit(1 if wrong else 0)
