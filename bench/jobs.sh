#!/usr/bin/env bash
# Measures the threaded run on many small pairs: 10,000,000 random pairs to
# 1e6, to 2147483647 and to 2^64 - 1 (bench/gen, fixed seeds), with -j1,
# -j2, -j4, -j8 and -j(all the CPUs), as many of them as the machine has
# CPUs for, and beside them 8 one-thread processes each on an eighth of the
# input (where the machine has 8 CPUs): the most that processes gain here;
# then the answers into a file and through a pipe, against cat writing the
# same answers; and markmeet on 100,000 pairs. Writes the tables to
# bench/out/jobs.md and into the README between the jobs-bench markers.
# Times are medians of RUNS rounds (default 5) by bench/medians.py, the
# commands of a row in turn so that a shared machine's drift slows them
# alike. bench/run.sh runs it too.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-5}
for tool in python3 split awk; do
  command -v "$tool" >/dev/null || { echo "bench: '$tool': not installed" >&2; exit 1; }
done
cmake --preset default >/dev/null
cmake --build build --target tabmeet markmeet gen >/dev/null
bin=build
out=bench/out
mkdir -p "$out"

cpus=$(nproc)
counts=()
for n in 1 2 4 8 "$cpus"; do
  [ "$n" -le "$cpus" ] && [[ " ${counts[*]} " != *" $n "* ]] && counts+=("$n")
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

input() {  # input NAME MAX: 10,000,000 pairs to MAX, made once
  local f=$out/jobs-$1.txt
  [ -s "$f" ] || "$bin/bench/gen" 10000000 1 "$2" > "$f"
  echo "$f"
}
p6=$(input 1e6 1000000)
p31=$(input 2147483647 2147483647)
p64=$(input 2e64 18446744073709551615)

# heading WHAT [MORE RULE]: a table's first two lines, a column for each
# count and for each count's ratio to -j1, and MORE after them.
heading() {
  local h="| $1 |" r="|---|" n
  for n in "${counts[@]}"; do h+=" \`-j$n\` |"; r+="---:|"; done
  for n in "${counts[@]:1}"; do h+=" -j$n / -j1 |"; r+="---:|"; done
  printf '%s\n%s\n' "$h${2:-}" "$r${3:-}"
}

# row WHAT INPUT: the medians at each count, and of 8 processes on eighths.
eighths=0
[ "$cpus" -ge 8 ] && eighths=1
row() {
  local cmds=() n
  for n in "${counts[@]}"; do cmds+=("$bin/tabmeet -j$n < $2 > /dev/null"); done
  if [ "$eighths" = 1 ]; then
    rm -f "$2".part.*
    split -n l/8 "$2" "$2.part."
    cmds+=("for f in $2.part.*; do $bin/tabmeet < \$f > /dev/null & done; wait")
  fi
  local -a t
  read -r -a t <<< "$(bench/medians.py "$runs" "${cmds[@]}")"
  local line="| $1 |" i
  for ((i = 0; i < ${#counts[@]}; i++)); do line+=" ${t[$i]} |"; done
  for ((i = 1; i < ${#counts[@]}; i++)); do line+=" $(ratio "${t[$i]}" "${t[0]}") |"; done
  [ "$eighths" = 1 ] && line+=" ${t[${#counts[@]}]} | $(ratio "${t[${#counts[@]}]}" "${t[0]}") |"
  rm -f "$2".part.*
  echo "$line"
}

# sink WHAT: the answers to the pairs to 1e6 into a file, and through a
# pipe, at each count, against cat writing the same answers.
"$bin/tabmeet" < "$p6" > "$out/jobs-answers.txt"
sinks() {
  local file=() pipe=() n
  for n in "${counts[@]}"; do
    file+=("$bin/tabmeet -j$n < $p6 > $out/jobs-file.txt")
    pipe+=("$bin/tabmeet -j$n < $p6 | cat > /dev/null")
  done
  file+=("cat $out/jobs-answers.txt > $out/jobs-file.txt")
  pipe+=("cat $out/jobs-answers.txt | cat > /dev/null")
  local -a f p
  read -r -a f <<< "$(bench/medians.py "$runs" "${file[@]}")"
  read -r -a p <<< "$(bench/medians.py "$runs" "${pipe[@]}")"
  local k=${#counts[@]} i a b
  a="| into a file |" b="| through \`\| cat\` |"
  for ((i = 0; i < k; i++)); do a+=" ${f[$i]} |"; b+=" ${p[$i]} |"; done
  for ((i = 1; i < k; i++)); do a+=" $(ratio "${f[$i]}" "${f[0]}") |"; b+=" $(ratio "${p[$i]}" "${p[0]}") |"; done
  a+=" ${f[$k]} | $(ratio "${f[0]}" "${f[$k]}") |"
  b+=" ${p[$k]} | $(ratio "${p[0]}" "${p[$k]}") |"
  printf '%s\n%s\n' "$a" "$b"
  rm -f "$out/jobs-file.txt"
}

marks() {
  local f=$out/jobs-mark.txt cmds=() n
  [ -s "$f" ] || head -n 100000 "$p6" > "$f"
  for n in "${counts[@]}"; do cmds+=("$bin/markmeet -j$n < $f > /dev/null"); done
  local -a t
  read -r -a t <<< "$(bench/medians.py 3 "${cmds[@]}")"
  local line="| \`markmeet\`, 100,000 pairs to 1e6 |" i
  for ((i = 0; i < ${#counts[@]}; i++)); do line+=" ${t[$i]} |"; done
  for ((i = 1; i < ${#counts[@]}; i++)); do line+=" $(ratio "${t[$i]}" "${t[0]}") |"; done
  echo "$line"
}

{
  echo "Measured by \`bench/jobs.sh\` on $(date +%F): $cpus CPUs ($(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'))."
  echo "Milliseconds, the median of $runs runs, the commands of a row in turn; \`tabmeet\` on 10,000,000"
  echo "random pairs, output to \`/dev/null\`$([ "$eighths" = 1 ] && echo "; 8 processes: eight one-thread runs side by side, each on an eighth of the input")."
  echo
  if [ "$eighths" = 1 ]; then
    heading "input" " 8 processes | 8 processes / -j1 |" "---:|---:|"
  else
    heading "input"
  fi
  row "pairs to 1e6" "$p6"
  row "pairs to 2147483647" "$p31"
  row "pairs to 2^64 - 1" "$p64"
  echo
  echo "The answers to the pairs to 1e6 (630 MB) into a file and through a pipe, against \`cat\` writing"
  echo "the same answers the same way:"
  echo
  heading "sink" " \`cat\` | -j1 / \`cat\` |" "---:|---:|"
  sinks
  echo
  echo "\`markmeet\`, the median of 3 runs:"
  echo
  heading "input"
  marks
} > "$out/jobs.md"
cat "$out/jobs.md"

bench/readme_block.py jobs-bench "$out/jobs.md"
