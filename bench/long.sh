#!/usr/bin/env bash
# Measures the walks of starts of tens of millions of digits and more, with
# one thread and with two, against the version before the walk of starts
# held as m 2^k (commit 0af0001, built here with its digit limit raised to
# 1,000,000,000 so that it takes the same starts), and writes the table to
# bench/out/long.md and into the README between the long-bench markers.
# Times are medians of RUNS rounds (default 3), the commands of a row in
# turn so that a shared machine's drift slows them alike; memory is the
# peak resident size that GNU time reports, the largest of its runs. With LONGEST=1 it also runs
# (2^2^30-1)*2^(5*10^11) once with -j2 (about a quarter of an hour here).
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
# row START NAME: before, this -j1 and this -j2 on "START 1", in turn, RUNS
# rounds, each run timed by GNU time: the median seconds and the largest
# peak of each.
row() {
  local in=$out/long-$2.txt r c
  echo "$1 1" > "$in"
  local -a cmds=("$before" "$this -j1" "$this -j2") times=("" "" "") peaks=(0 0 0)
  local answered=1
  for ((r = 0; r < runs; r++)); do
    for c in 0 1 2; do
      read -r t k < <(/usr/bin/time -f '%e %M' ${cmds[$c]} < "$in" 2>&1 >"$out/long-answer.txt" | tail -n 1)
      [ "$c" = 0 ] && ! [ -s "$out/long-answer.txt" ] && answered=0
      times[$c]="${times[$c]} $t"
      [ "$k" -gt "${peaks[$c]}" ] && peaks[$c]=$k
    done
  done
  med() { echo $1 | tr ' ' '\n' | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
  # (A pair that the version before refuses, past its limits, says so.)
  awk -v s="$1" -v tb="$(med "${times[0]}")" -v t1="$(med "${times[1]}")" -v t2="$(med "${times[2]}")" \
      -v mb="$(mib "${peaks[0]}")" -v m1="$(mib "${peaks[1]}")" -v m2="$(mib "${peaks[2]}")" -v ok=$answered \
    'BEGIN { if (ok) printf "| `%s 1` | %.2f | %.2f | %.2f | %.2f | %.2f | %s | %s | %s |\n", s, tb, t1, t2, t1 / tb, t2 / t1, mb, m1, m2;
             else printf "| `%s 1` | refused | %.2f | %.2f | | %.2f | | %s | %s |\n", s, t1, t2, t2 / t1, m1, m2 }'
}

{
  echo "Measured by \`bench/long.sh\` on $(date +%F): $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'))."
  echo "Seconds, the median of $runs runs, output to \`/dev/null\`; before is commit $base with its digit limit raised to"
  echo "1,000,000,000; memory is the peak resident size in MiB."
  echo
  echo "| pair | before | this, \`-j1\` | this, \`-j2\` | -j1 / before | -j2 / -j1 | MiB before | MiB \`-j1\` | MiB \`-j2\` |"
  echo "|---|---|---|---|---|---|---|---|---|"
  row '2^2^24-1' 24
  row '2^2^26-1' 26
  row '(2^2^26-1)*2^(5*10^11)' 26k
  row '2^100000000+1' 8
  if [ "${LONGEST:-0}" = 1 ]; then
    in=$out/long-30.txt
    echo '(2^2^30-1)*2^(5*10^11) 1' > "$in"
    /usr/bin/time -f '%e %M' "$this" -j2 < "$in" > "$out/long-30-answer.txt" 2> "$out/long-30-time.txt"
    read -r s k < <(tail -n 1 "$out/long-30-time.txt")
    echo
    echo "\`$(cat "$out/long-30-answer.txt")\`: one run with \`-j2\`, $s s, peak $(mib "$k") MiB."
  fi
} > "$out/long.md"
cat "$out/long.md"

python3 - "$out/long.md" <<'EOF'
import re, sys
table = open(sys.argv[1]).read()
text = open("README.md").read()
text = re.sub(r"(<!-- long-bench:begin -->\n).*?(<!-- long-bench:end -->)",
              lambda m: m.group(1) + table + m.group(2), text, flags=re.S)
open("README.md", "w").write(text)
EOF
