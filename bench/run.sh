#!/usr/bin/env bash
# Measures both programs and their straightforward yardsticks on random
# pairs of starts from 1 to 1,000,000 (fixed seed), and writes what it found:
#   bench/out/results.md   the tables
#   docs/bench.svg         total time against the number of pairs, log scales
#   README.md              the tables, between the bench markers
# Times are medians of several runs by hyperfine; memory is the peak resident
# size that GNU time reports. Needs hyperfine, gnuplot, GNU time and valgrind
# (Debian: apt-get install hyperfine gnuplot-nox time valgrind).
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in hyperfine gnuplot /usr/bin/time valgrind; do
  command -v "$tool" >/dev/null || { echo "bench: '$tool': not installed" >&2; exit 1; }
done

cmake --workflow --preset default >/dev/null
bin=build
out=bench/out
mkdir -p "$out"
for n in 1 10 100 1000 10000 100000 1000000; do
  [ -s "$out/pairs-$n.txt" ] || "$bin/bench/gen" "$n" > "$out/pairs-$n.txt"
done
echo "0 0" > "$out/pairs-0.txt"

# median PROGRAM PAIRS RUNS: prints the median wall time in ms.
median() {
  hyperfine -w 1 -r "$3" --export-csv "$out/h.csv" "$1 < $out/pairs-$2.txt" >/dev/null 2>&1
  awk -F, 'NR == 2 { printf "%.1f", $4 * 1000 }' "$out/h.csv"
}
# peak PROGRAM PAIRS: prints the peak resident size in KiB.
peak() {
  /usr/bin/time -f %M "$1" < "$out/pairs-$2.txt" 2>&1 >/dev/null | tail -n 1
}
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
commas() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<< "$1"; }
# beyond_reset PROGRAM: instructions per pair spent outside the table reset
# (memset), counted by callgrind on 100 pairs: repeatable on a noisy machine.
beyond_reset() {
  valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" "$1" < "$out/pairs-100.txt" >/dev/null 2>&1
  callgrind_annotate --threshold=100 "$out/cg.out" | tr -d , |
    awk '/PROGRAM TOTALS/ { t = $1 } /memset/ && !m { m = $1 } END { printf "%d", (t - m) / 100 }'
}

: > "$out/times.dat"
rows=""
for job in "tabmeet 0 20" "tabmeet 1 20" "tabmeet 10 20" "tabmeet 100 20" "tabmeet 1000 20" "tabmeet 10000 10" \
            "tabmeet 100000 10" "tabmeet 1000000 7" \
            "markmeet 1 20" "markmeet 10 20" "markmeet 100 10" "markmeet 1000 7" "markmeet 10000 5"; do
  set -- $job
  t=$(median "$bin/$1" "$2" "$3")
  m=$(peak "$bin/$1" "$2")
  echo "$1 $2: $t ms, $(mib "$m") MiB" >&2
  [ "$2" = 0 ] || echo "$1 $2 $t" >> "$out/times.dat"
  [ "$2" = 0 ] && startup=$t
  rows+="| \`$1\` | $(commas "$2") | $t | $(mib "$m") |"$'\n'
done

plain_start=$(median "$bin/bench/tabmeet_plain" 0 20)
plain_tab=$(median "$bin/bench/tabmeet_plain" 1000000 5)
tab=$(median "$bin/tabmeet" 1000000 5)
plain_mark=$(median "$bin/bench/markmeet_plain" 10000 5)
mark=$(median "$bin/markmeet" 10000 5)
plain_beyond=$(beyond_reset "$bin/bench/markmeet_plain")
beyond=$(beyond_reset "$bin/markmeet")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

cpu=$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)
cxx=$(c++ --version | head -n 1)
{
  echo "Measured by \`bench/run.sh\` on $(date -u +%Y-%m-%d): $(nproc) cores ($cpu), $cxx."
  echo "Random pairs of starts from 1 to 1,000,000; median wall time of several runs, start-up included."
  echo
  echo "| program | pairs | median ms | peak MiB |"
  echo "|---|---:|---:|---:|"
  printf '%s' "$rows"
  echo
  echo "Against the same algorithms written the straightforward way (\`scanf\`, \`printf\`, a branching step), same run:"
  echo
  echo "| what | straightforward ms | this ms | ratio |"
  echo "|---|---:|---:|---:|"
  echo "| \`tabmeet\` start-up alone | $plain_start | $startup | $(ratio "$startup" "$plain_start") |"
  echo "| \`tabmeet\`, 1,000,000 pairs | $plain_tab | $tab | $(ratio "$tab" "$plain_tab") |"
  echo "| \`markmeet\`, 10,000 pairs | $plain_mark | $mark | $(ratio "$mark" "$plain_mark") |"
  echo
  echo "Both markmeets spend nearly all their time clearing the 8 MB table for every pair, at a speed"
  echo "that varies from run to run on a shared machine, so their wall times say little about the rest"
  echo "of their work. What each spends per pair beyond the clearing, in instructions counted by"
  echo "callgrind on 100 pairs: straightforward $(commas "$plain_beyond"), this $(commas "$beyond")"
  echo "(ratio $(ratio "$beyond" "$plain_beyond"))."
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
