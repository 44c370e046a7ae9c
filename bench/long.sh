#!/usr/bin/env bash
# Measures the walks of starts of tens of millions of digits and more, with
# one thread, two, eight and all the CPUs this process may use (nproc: the
# rows the machine has), against the version before the walk of starts
# held as m 2^k (commit 0af0001, built here with its digit limit raised to
# 1,000,000,000 so that it takes the same starts), and writes the table to
# bench/out/long.md and into the README between the long-bench markers.
# Times are medians of RUNS rounds (default 3), the commands of a row in
# turn so that a shared machine's drift slows them alike; memory is the
# peak resident size that GNU time reports, the largest of its runs. With
# LONGEST=1 it also runs (2^2^30-1)*2^(5*10^11) once with -j0 (every CPU);
# with GIANT=1, where the machine has 20 GiB or more, (2^2^32-1)*2^(5*10^11).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
for tool in python3 /usr/bin/time awk; do
  command -v "$tool" >/dev/null || { echo "bench: '$tool': not installed" >&2; exit 1; }
done
cmake --preset default >/dev/null
cmake --build build --target tabmeet >/dev/null
out=bench/out
mkdir -p "$out"

base=0af0001
old=$out/$base-wide
if [ ! -x "$old/build/tabmeet" ]; then
  rm -rf "$old" && mkdir -p "$old"
  git archive $base | tar -x -C "$old"
  sed -i 's/^#define BIG_DIGITS 100000000$/#define BIG_DIGITS 1000000000/' "$old/common/input.h"
  grep -q '^#define BIG_DIGITS 1000000000$' "$old/common/input.h"
  cmake -S "$old" -B "$old/build" -DCMAKE_BUILD_TYPE=Release -DMEET_TESTS=OFF >/dev/null
  cmake --build "$old/build" --target tabmeet >/dev/null
fi
this=build/tabmeet before=$old/build/tabmeet

mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
cpus=$(nproc)
# The thread counts of the rows: 1, 2 and 8 where the machine has them,
# and all its CPUs.
counts=(1)
for n in 2 8; do [ "$cpus" -ge "$n" ] && counts+=("$n"); done
case " ${counts[*]} " in *" $cpus "*) ;; *) counts+=("$cpus") ;; esac
# row START NAME: before and this at each count on "START 1", in turn, RUNS
# rounds, each run timed by GNU time: the median seconds and the largest
# peak of each.
row() {
  local in=$out/long-$2.txt r c n=$((${#counts[@]} + 1))
  echo "$1 1" > "$in"
  local -a cmds=("$before") times=() peaks=()
  for j in "${counts[@]}"; do cmds+=("$this -j$j"); done
  for ((c = 0; c < n; c++)); do times[$c]=""; peaks[$c]=0; done
  local answered=1
  for ((r = 0; r < runs; r++)); do
    for ((c = 0; c < n; c++)); do
      read -r t k < <(/usr/bin/time -f '%e %M' ${cmds[$c]} < "$in" 2>&1 >"$out/long-answer.txt" | tail -n 1)
      [ "$c" = 0 ] && ! [ -s "$out/long-answer.txt" ] && answered=0
      times[$c]="${times[$c]} $t"
      [ "$k" -gt "${peaks[$c]}" ] && peaks[$c]=$k
    done
  done
  med() { echo $1 | tr ' ' '\n' | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
  local line="| \`$1 1\` |" tb t1 t
  tb=$(med "${times[0]}")
  t1=$(med "${times[1]}")
  # (A pair that the version before refuses, past its limits, says so.)
  if [ "$answered" = 1 ]; then line+=" $tb |"; else line+=" refused |"; fi
  for ((c = 1; c < n; c++)); do line+=" $(med "${times[$c]}") |"; done
  if [ "$answered" = 1 ]; then line+=" $(awk -v a="$t1" -v b="$tb" 'BEGIN { printf "%.2f", a / b }') |"; else line+=" |"; fi
  for ((c = 2; c < n; c++)); do
    t=$(med "${times[$c]}")
    line+=" $(awk -v a="$t" -v b="$t1" 'BEGIN { printf "%.2f", a / b }') |"
  done
  if [ "$answered" = 1 ]; then line+=" $(mib "${peaks[0]}") |"; else line+=" |"; fi
  for ((c = 1; c < n; c++)); do line+=" $(mib "${peaks[$c]}") |"; done
  echo "$line"
}

# once START: one run of "START 1" with -j0, its answer, seconds and peak.
once() {
  local in=$out/long-once.txt s k
  echo "$1 1" > "$in"
  /usr/bin/time -f '%e %M' "$this" -j0 < "$in" > "$out/long-once-answer.txt" 2> "$out/long-once-time.txt"
  read -r s k < <(tail -n 1 "$out/long-once-time.txt")
  echo
  echo "\`$(cat "$out/long-once-answer.txt")\`: one run with \`-j0\` ($cpus threads), $s s, peak $(mib "$k") MiB."
}

{
  echo "Measured by \`bench/long.sh\` on $(date +%F): $cpus CPUs ($(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'))."
  echo "Seconds, the median of $runs runs, output to \`/dev/null\`; before is commit $base with its digit limit raised to"
  echo "1,000,000,000; memory is the peak resident size in MiB."
  echo
  head="| pair | before |" rule="|---|---|" ratios="| -j1 / before |" mem="| MiB before |"
  for j in "${counts[@]}"; do head+=" \`-j$j\` |"; rule+="---|"; mem+=" MiB \`-j$j\` |"; done
  for j in "${counts[@]:1}"; do ratios+=" -j$j / -j1 |"; done
  for ((c = 0; c < ${#counts[@]} * 2 + 1; c++)); do rule+="---|"; done
  echo "$head${ratios#|}${mem#|}"
  echo "$rule"
  row '2^2^24-1' 24
  row '2^2^26-1' 26
  row '(2^2^26-1)*2^(5*10^11)' 26k
  row '2^100000000+1' 8
  if [ "${LONGEST:-0}" = 1 ]; then
    once '(2^2^30-1)*2^(5*10^11)'
  fi
  if [ "${GIANT:-0}" = 1 ] && [ "$(awk '/^MemTotal/ { print $2 }' /proc/meminfo)" -ge $((20 * 1024 * 1024)) ]; then
    once '(2^2^32-1)*2^(5*10^11)'
  fi
} > "$out/long.md"
cat "$out/long.md"

bench/readme_block.py long-bench "$out/long.md"
