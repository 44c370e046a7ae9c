#!/usr/bin/env bash
# Measures both programs against the version before this one (commit
# 6dd8250, built here from the repository), the same algorithms written the
# straightforward way (bench/plain), and the floor for tabmeet's input and
# output (bench/floor.cpp), and writes what it found:
#   bench/out/results.md   the tables
#   docs/bench.svg         total time against the number of pairs, log scales
#   README.md              the tables, between the bench markers
# and then checks the figures that the prose of the README and the manual
# page takes from the tables against the new ones (bench/figures.py).
# Inputs are random pairs with a fixed seed: starts from 1 to 1,000,000, to
# 2147483647, to 2^64 - 1, starts of 100 to 1,000,000 digits, and starts
# written as expressions, 2^10000000+1 among them. Times are medians of several runs by
# bench/medians.py, the commands compared in a row run in turn so that a
# shared machine's drift slows them alike; memory is the peak resident size
# that GNU time reports. Needs python3, gnuplot, GNU time, valgrind and GNU
# parallel (Debian: apt-get install python3 gnuplot-nox time valgrind
# parallel).
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in python3 gnuplot /usr/bin/time valgrind parallel; do
  command -v "$tool" >/dev/null || { echo "bench: '$tool': not installed" >&2; exit 1; }
done

cmake --preset default >/dev/null
cmake --build build --target tabmeet markmeet gen floor tabmeet_plain markmeet_plain big_plain decimal_round_trip >/dev/null
bin=build
out=bench/out
mkdir -p "$out"

# The version before, at 6dd8250 (before starts written as expressions and
# threads), built once.
base=6dd8250
old=$out/$base
if [ ! -x "$old/build/tabmeet" ]; then
  rm -rf "$old" && mkdir -p "$old"
  git archive $base | tar -x -C "$old"
  cmake -S "$old" -B "$old/build" -DCMAKE_BUILD_TYPE=Release -DMEET_TESTS=OFF >/dev/null
  cmake --build "$old/build" --target tabmeet markmeet >/dev/null
fi

for n in 1 10 30 100 1000 10000 100000 1000000; do
  [ -s "$out/pairs-$n.txt" ] || "$bin/bench/gen" "$n" > "$out/pairs-$n.txt"
done
[ -s "$out/wide-1000000.txt" ] || "$bin/bench/gen" 1000000 1 2147483647 > "$out/wide-1000000.txt"
[ -s "$out/w64-1000000.txt" ] || "$bin/bench/gen" 1000000 1 18446744073709551615 > "$out/w64-1000000.txt"
# Four million pairs, one a line with no terminating pair, for the split run.
[ -s "$out/pairs-4000000.txt" ] || "$bin/bench/gen" 4000000 1 1000000 5 | sed '$d' > "$out/pairs-4000000.txt"
[ -s "$out/pairs-40000.txt" ] || "$bin/bench/gen" 40000 1 1000000 6 | sed '$d' > "$out/pairs-40000.txt"
echo "0 0" > "$out/pairs-0.txt"
"$bin/tabmeet" < "$out/pairs-1000000.txt" > "$out/answers.txt"
"$bin/tabmeet" < "$out/wide-1000000.txt" > "$out/wide-answers.txt"
"$bin/tabmeet" < "$out/w64-1000000.txt" > "$out/w64-answers.txt"

# median COMMAND RUNS: prints the median wall time in ms.
median() { bench/medians.py "$2" "$1"; }
# peak PROGRAM INPUT: prints the peak resident size in KiB.
peak() {
  /usr/bin/time -f %M "$1" < "$2" 2>&1 >/dev/null | tail -n 1
}
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
commas() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<< "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# beyond_reset PROGRAM: instructions per pair spent outside the table reset
# (memset), counted by callgrind on 100 pairs: repeatable on a noisy machine.
beyond_reset() {
  valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" "$1" < "$out/pairs-100.txt" >/dev/null 2>&1
  callgrind_annotate --threshold=100 "$out/cg.out" | tr -d , |
    awk '/PROGRAM TOTALS/ { t = $1 } /memset/ && !m { m = $1 } END { printf "%d", (t - m) / 100 }'
}

# One row of the comparison: what, then the commands for the version before,
# straightforward, this, floor (- where there is none), and the runs. The
# commands of a row run in turn, round after round (bench/medians.py), all
# on one CPU: one virtual CPU of a shared machine can run at two thirds of
# the other's speed for minutes. Each program runs from COPIES copies of its
# file (5 unless set), in turn: one file of a binary can run a tenth slower
# than a fresh copy of it, by where its pages lie (bench/medians.py).
copies=${COPIES:-5}
pin=""
command -v taskset >/dev/null && pin="taskset -c ${PIN:-0} "
cmp_rows=""
compare() {
  local what=$1 runs=$6 cmds=() figures=() cmd k=0
  for cmd in "$2" "$3" "$4" "$5"; do [ "$cmd" = - ] || cmds+=("$pin$cmd"); done
  read -r -a got <<< "$(bench/medians.py -c "$copies" "$runs" "${cmds[@]}")"
  for cmd in "$2" "$3" "$4" "$5"; do
    if [ "$cmd" = - ]; then figures+=(-); else figures+=("${got[$k]}"); k=$((k + 1)); fi
  done
  echo "$what: ${figures[*]}" >&2
  local r=-
  [ "${figures[0]}" = - ] || r=$(ratio "${figures[2]}" "${figures[0]}")
  cmp_rows+="| $what | ${figures[0]} | ${figures[1]} | ${figures[2]} | ${figures[3]} | $r |"$'\n'
}
p6=$out/pairs-1000000.txt
wide=$out/wide-1000000.txt
# Start-up: the terminating pair alone, against --version, which reads
# nothing and touches no table: the least a run of the program can cost.
read -r v_old z_old v_this z_this <<< "$(bench/medians.py 30 "$old/build/tabmeet --version > /dev/null" \
  "$old/build/tabmeet < $out/pairs-0.txt" "$bin/tabmeet --version > /dev/null" "$bin/tabmeet < $out/pairs-0.txt")"
echo "start-up: before $z_old ($v_old for --version), this $z_this ($v_this)" >&2
cmp_rows+="| \`tabmeet --version\` | $v_old | - | $v_this | - | $(ratio "$v_this" "$v_old") |"$'\n'
cmp_rows+="| \`tabmeet\` start-up alone (\`0 0\`) | $z_old | - | $z_this | - | $(ratio "$z_this" "$z_old") |"$'\n'
startup_ratio=$(ratio "$z_this" "$v_this")
compare "\`tabmeet\`, 1,000,000 pairs to 1e6" "$old/build/tabmeet < $p6 > /dev/null" \
  "$bin/bench/tabmeet_plain < $p6 > /dev/null" "$bin/tabmeet < $p6 > /dev/null" \
  "$bin/bench/floor $out/answers.txt < $p6 > /dev/null" 10
compare "\`tabmeet\`, 1,000,000 pairs to 2147483647" "$old/build/tabmeet < $wide > /dev/null" \
  "$bin/bench/tabmeet_plain < $wide > /dev/null" "$bin/tabmeet < $wide > /dev/null" \
  "$bin/bench/floor $out/wide-answers.txt < $wide > /dev/null" 10
compare "\`tabmeet\`, 1,000,000 pairs to 18446744073709551615" "$old/build/tabmeet < $out/w64-1000000.txt > /dev/null" \
  - "$bin/tabmeet < $out/w64-1000000.txt > /dev/null" \
  "$bin/bench/floor $out/w64-answers.txt < $out/w64-1000000.txt > /dev/null" 10
compare "\`tabmeet\`, 1,000,000 pairs to 1e6, through a pipe" "$old/build/tabmeet < $p6 | cat > /dev/null" \
  "$bin/bench/tabmeet_plain < $p6 | cat > /dev/null" "$bin/tabmeet < $p6 | cat > /dev/null" \
  "$bin/bench/floor $out/answers.txt < $p6 | cat > /dev/null" 10
compare "\`markmeet\`, 10,000 pairs to 1e6" "$old/build/markmeet < $out/pairs-10000.txt > /dev/null" \
  "$bin/bench/markmeet_plain < $out/pairs-10000.txt > /dev/null" "$bin/markmeet < $out/pairs-10000.txt > /dev/null" - 5

# More than one core: the input split by lines with GNU parallel, two
# programs at a time, against one program on the whole input (on the one
# CPU of the rows above): --pipepart,
# which reads a file's blocks in place, and --pipe, which passes a stream
# through parallel itself.
split_rows=""
# split WHAT PROGRAM INPUT BLOCK RUNS: one row.
split() {
  local one part pipe
  read -r one part pipe <<< "$(bench/medians.py "$5" "$pin$2 < $3 > /dev/null" \
    "parallel --will-cite --pipepart -a $3 -k --block $4 -j2 $2 > /dev/null" \
    "parallel --will-cite --pipe -k --block $4 -j2 $2 < $3 > /dev/null")"
  echo "split $1: one $one, --pipepart $part, --pipe $pipe" >&2
  split_rows+="| $1 | $one | $part | $pipe | $(ratio "$part" "$one") | $(ratio "$pipe" "$one") |"$'\n'
}
split "\`tabmeet\`, 4,000,000 pairs to 1e6" "$bin/tabmeet" "$out/pairs-4000000.txt" 8M 5
split "\`markmeet\`, 40,000 pairs to 1e6" "$bin/markmeet" "$out/pairs-40000.txt" 100k 3

# Threads: --jobs=2 against one thread, in turn, on both CPUs (no pinning);
# more threads on more pairs are bench/jobs.sh's, run at the end.
# The first row runs a third command in the same turns: two one-thread
# programs side by side, each on half the input, the most that two
# processes gain from this machine's two cores at the time.
jobs_rows=""
halves=""
# jobs WHAT PROGRAM INPUT RUNS [HALVES]: one row; HALVES names HALVES.1 and
# HALVES.2, the input's two halves.
jobs() {
  local one two side commands=("$2 -j1 < $3 > /dev/null" "$2 -j2 < $3 > /dev/null")
  [ -z "${5:-}" ] || commands+=("$2 < $5.1 > /dev/null & $2 < $5.2 > /dev/null; wait")
  read -r one two side <<< "$(bench/medians.py "$4" "${commands[@]}")"
  if [ -n "$side" ]; then
    halves="Two one-thread runs side by side on the two halves of the first row's input, in the same turns:"
    halves+=" $side ms, $(ratio "$side" "$one") of \`-j1\`; \`-j2\` is $(ratio "$two" "$side") of them."
  fi
  echo "jobs $1: -j1 $one, -j2 $two${side:+, halves side by side $side}" >&2
  jobs_rows+="| $1 | $one | $two | $(ratio "$two" "$one") |"$'\n'
}
half=$(( $(wc -l < "$p6") / 2 ))
head -n "$half" "$p6" > "$out/half.1"
tail -n +"$(( half + 1 ))" "$p6" > "$out/half.2"
jobs "\`tabmeet\`, 1,000,000 pairs to 1e6" "$bin/tabmeet" "$p6" 20 "$out/half"
jobs "\`tabmeet\`, 1,000,000 pairs to 2147483647" "$bin/tabmeet" "$wide" 20
jobs "\`tabmeet\`, 1,000,000 pairs to 18446744073709551615" "$bin/tabmeet" "$out/w64-1000000.txt" 10
jobs "\`markmeet\`, 10,000 pairs to 1e6" "$bin/markmeet" "$out/pairs-10000.txt" 5

# Starts of any size: random starts of 100 to 1,000,000 digits, fixed
# seeds, beside the same starts walked to 1 one step at a time in GMP
# (bench/plain/big_plain) where that takes under a minute.
big_rows=""
for job in "100 1000 5" "10000 10 5" "100000 1 3" "1000000 1 3"; do
  set -- $job
  f=$out/big-$1.txt
  [ -s "$f" ] || python3 -c "
import random, sys
random.seed($1)
start = lambda: str(random.randint(1, 9)) + ''.join(random.choice('0123456789') for _ in range($1 - 1))
sys.stdout.write(''.join(start() + ' ' + start() + '\n' for _ in range($2)))" > "$f"
  if [ "$1" -le 100000 ]; then
    read -r t m p <<< "$(bench/medians.py "$3" "$pin$bin/tabmeet < $f > /dev/null" "$pin$bin/markmeet < $f > /dev/null" \
      "$pin$bin/bench/big_plain < $f > /dev/null")"
    tr=$(ratio "$t" "$p") mr=$(ratio "$m" "$p")
  else
    read -r t m <<< "$(bench/medians.py "$3" "$pin$bin/tabmeet < $f > /dev/null" "$pin$bin/markmeet < $f > /dev/null")"
    p=- tr=- mr=-
  fi
  echo "big $1 digits: tabmeet $t, markmeet $m, plain $p" >&2
  big_rows+="| $(commas "$1") | $(commas "$2") | $t | $m | $p | $tr | $mr |"$'\n'
done
jobs "\`tabmeet\`, a pair of 1,000,000-digit starts" "$bin/tabmeet" "$out/big-1000000.txt" 5

# Starts as people write them: 2^10000000+1 (3,010,301 digits) against
# what GMP itself takes to read those digits and write them back
# (bench/plain/decimal_round_trip.cpp); 2^100000000+1 once, a minute, with
# its peak memory; 1,000 pairs of small starts written plainly and as
# expressions of the same values.
[ -s "$out/power-7.txt" ] || "$bin/bench/decimal_round_trip" 10000000 > "$out/power-7.txt"
echo '2^10000000+1 1' > "$out/expr-7.txt"
echo '2^100000000+1 1' > "$out/expr-8.txt"
read -r rt t7 m7 <<< "$(bench/medians.py 3 "$pin$bin/bench/decimal_round_trip < $out/power-7.txt > /dev/null" \
  "$pin$bin/tabmeet < $out/expr-7.txt > /dev/null" "$pin$bin/markmeet < $out/expr-7.txt > /dev/null")"
read -r t8 peak8 <<< "$(/usr/bin/time -f '%e %M' $pin$bin/tabmeet < "$out/expr-8.txt" 2>&1 >/dev/null | tail -n 1)"
echo "2^10000000+1: round trip $rt, tabmeet $t7, markmeet $m7; 2^100000000+1: $t8 s, $peak8 KiB" >&2
awk '{ print "2^0*" $1, $2 "+0" }' "$out/pairs-1000.txt" | sed '$d' > "$out/expr-1000.txt"
sed '$d' "$out/pairs-1000.txt" > "$out/lit-1000.txt"
read -r lt lm et em <<< "$(bench/medians.py 20 "$bin/tabmeet < $out/lit-1000.txt > /dev/null" \
  "$bin/markmeet < $out/lit-1000.txt > /dev/null" "$bin/tabmeet < $out/expr-1000.txt > /dev/null" \
  "$bin/markmeet < $out/expr-1000.txt > /dev/null")"
echo "1,000 pairs: literals $lt $lm, expressions $et $em" >&2

: > "$out/times.dat"
rows=""
# row PROGRAM PAIRS MS: one row of the table by number of pairs.
row() {
  local m
  m=$(peak "$bin/$1" "$out/pairs-$2.txt")
  echo "$1 $2: $3 ms, $(mib "$m") MiB" >&2
  [ "$2" = 0 ] || echo "$1 $2 $3" >> "$out/times.dat"
  rows+="| \`$1\` | $(commas "$2") | $3 | $(mib "$m") |"$'\n'
}
# Up to 10,000 pairs both programs, in turn; beyond that tabmeet alone.
for job in "0 20" "1 20" "10 20" "30 20" "100 20" "1000 10" "10000 3" "100000 10" "1000000 7"; do
  set -- $job
  if [ "$1" -gt 0 ] && [ "$1" -le 10000 ]; then
    read -r t m <<< "$(bench/medians.py "$2" "$bin/tabmeet < $out/pairs-$1.txt > /dev/null" \
                                           "$bin/markmeet < $out/pairs-$1.txt > /dev/null")"
    row tabmeet "$1" "$t"
    row markmeet "$1" "$m"
  else
    t=$(median "$bin/tabmeet < $out/pairs-$1.txt > /dev/null" "$2")
    row tabmeet "$1" "$t"
    [ "$1" = 0 ] && startup=$t
  fi
done
old_peak_tab=$(mib "$(peak "$old/build/tabmeet" "$p6")")
old_peak_mark=$(mib "$(peak "$old/build/markmeet" "$out/pairs-1000.txt")")
plain_beyond=$(beyond_reset "$bin/bench/markmeet_plain")
beyond=$(beyond_reset "$bin/markmeet")

cpu=$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)
cxx=$(c++ --version | head -n 1)
{
  echo "Measured by \`bench/run.sh\` on $(date -u +%Y-%m-%d): $(nproc) cores ($cpu), $cxx."
  echo "Median wall time in ms of several runs, start-up included, output to \`/dev/null\` unless"
  echo "said; the commands of a row ran in turn, round after round, so that the machine's drift"
  echo "slowed them alike, each on the same one CPU. Before is commit $base, built by the script,"
  echo "which takes starts of at most 1,000,000 digits and no expressions, and uses one thread;"
  echo "straightforward is the same algorithms with \`scanf\`, \`printf\` and a"
  echo "branching step (\`bench/plain\`, 32-bit starts only); the floor only reads the pairs and"
  echo "writes the same bytes (\`bench/floor.cpp\`)."
  echo
  echo "| what | before $base | straightforward | this | floor | this / before |"
  echo "|---|---:|---:|---:|---:|---:|"
  printf '%s' "$cmp_rows"
  echo
  echo "Start-up, \`0 0\` against \`--version\`: $startup_ratio."
  echo
  echo "The same inputs with \`--jobs=2\` (two threads, the reader one of them) against one thread,"
  echo "in turn, each free to run on either core:"
  echo
  echo "| what | \`-j1\` | \`-j2\` | -j2 / -j1 |"
  echo "|---|---:|---:|---:|"
  printf '%s' "$jobs_rows"
  echo
  echo "$halves"
  echo
  echo "Split by lines over the two cores with GNU parallel (\`-k -j2\`, blocks of 8 MB for"
  echo "\`tabmeet\`, of 100 kB for \`markmeet\`), against one process on the whole input; the"
  echo "three commands ran in turn:"
  echo
  echo "| what | one process | \`--pipepart -a\` | \`--pipe\` | pipepart / one | pipe / one |"
  echo "|---|---:|---:|---:|---:|---:|"
  printf '%s' "$split_rows"
  echo
  echo "Random pairs of starts of many digits (the digits at random, the first not 0), against"
  echo "the plain GMP walk: both starts walked to 1 one step at a time (\`bench/plain/big_plain.cpp\`),"
  echo "where that takes under a minute:"
  echo
  echo "| digits | pairs | \`tabmeet\` | \`markmeet\` | plain GMP walk | tabmeet / plain | markmeet / plain |"
  echo "|---:|---:|---:|---:|---:|---:|---:|"
  printf '%s' "$big_rows"
  echo
  echo "Starts written as expressions: \`echo '2^10000000+1 1' | tabmeet\` (a start of 3,010,301"
  echo "digits), against what GMP itself takes to read that number's digits and write them back"
  echo "(\`bench/plain/decimal_round_trip.cpp\`), the commands in turn:"
  echo
  echo "| start, paired with 1 | \`tabmeet\` | \`markmeet\` | GMP reads and writes its digits | tabmeet / GMP |"
  echo "|---|---:|---:|---:|---:|"
  echo "| \`2^10000000+1\` | $t7 | $m7 | $rt | $(ratio "$t7" "$rt") |"
  echo
  echo "\`2^100000000+1\` (30,103,001 digits) paired with 1, one run of \`tabmeet\`: $t8 s, peak $(mib "$peak8") MiB."
  echo
  echo "1,000 random pairs of starts to 1e6, written plainly (\`558766 195764\`) and as expressions"
  echo "of the same values (\`2^0*558766 195764+0\`), in turn:"
  echo
  echo "| written | \`tabmeet\` | \`markmeet\` |"
  echo "|---|---:|---:|"
  echo "| plainly | $lt | $lm |"
  echo "| as expressions | $et | $em |"
  echo "| expressions / plainly | $(ratio "$et" "$lt") | $(ratio "$em" "$lm") |"
  echo
  echo "Random pairs of starts from 1 to 1,000,000, by number of pairs:"
  echo
  echo "| program | pairs | median ms | peak MiB |"
  echo "|---|---:|---:|---:|"
  printf '%s' "$rows" | sort -s -t '|' -k2,2
  echo
  echo "Peak memory before, on the same inputs: \`tabmeet\` $old_peak_tab MiB, \`markmeet\` $old_peak_mark MiB."
  echo "\`markmeet\` spends nearly all its time clearing its 8 MB table for every pair, at a speed"
  echo "that varies from run to run on a shared machine. What it spends per pair beyond the clearing,"
  echo "in instructions counted by callgrind on 100 pairs: straightforward $(commas "$plain_beyond"),"
  echo "this $(commas "$beyond") (ratio $(ratio "$beyond" "$plain_beyond"))."
} > "$out/results.md"

gnuplot <<GP
set terminal svg size 640,420 dynamic font "sans,12"
set output "docs/bench.svg"
set logscale xy
set xlabel "pairs"
set ylabel "total time (ms)"
set key top left
set grid
set format x "10^{%L}"
plot "< grep ^tabmeet $out/times.dat" using 2:3 with linespoints title "tabmeet", \
     "< grep ^markmeet $out/times.dat" using 2:3 with linespoints title "markmeet", \
     $startup with lines dashtype 2 title "tabmeet start-up alone"
GP

# The README's copy of the tables, between its markers.
awk -v f="$out/results.md" '
  /<!-- bench:end -->/ { while ((getline l < f) > 0) print l; skip = 0 }
  !skip { print }
  /<!-- bench:begin -->/ { skip = 1 }
' README.md > "$out/README.md" && mv "$out/README.md" README.md
cat "$out/results.md"

# The threaded run on ten million small pairs, at every count of threads
# this machine has: a table of its own in the README.
bench/jobs.sh

# The prose states some of these figures in words of its own: each one
# that the new tables no longer give is named, and the run fails, so that
# the words are brought in line before the tables are committed.
bench/figures.py
