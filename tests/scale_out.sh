#!/usr/bin/env bash
# The README's scale-out recipes: tabmeet on a few hundred thousand pairs,
# one a line, split by lines into small blocks with GNU parallel and run two
# at a time (-k; --pipepart -a for a file, --pipe for a stream), writes the
# same bytes as one tabmeet on the whole input, and every piece exits 0.
#
#   scale_out.sh TABMEET GEN      (GEN: bench/gen, the pair generator)
#
# Exits 77, which CTest reports as skipped, where GNU parallel is missing.
set -euo pipefail
tabmeet=$1 gen=$2

# moreutils has a parallel of its own, without --pipe.
if [[ $(parallel --version 2>/dev/null) != "GNU parallel"* ]]; then
  echo "scale_out: skipped: GNU parallel is not installed"
  exit 77
fi

. "$(dirname "$0")/scale_out_input.sh"

fail() {
  echo "scale_out: $*" >&2
  exit 1
}

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
scale_out_input "$dir" 330000

# Both of the README's ways: --pipepart reads a file's blocks in place,
# --pipe passes a stream through parallel.
for way in pipepart pipe; do
  if [ "$way" = pipepart ]; then
    split=(parallel --will-cite --pipepart -a "$dir/pairs.txt")
  else
    split=(parallel --will-cite --pipe)
  fi
  status=0
  "${split[@]}" -k --block 256k -j2 --joblog "$dir/jobs" -q "$tabmeet" \
    < "$dir/pairs.txt" > "$dir/split.out" 2> "$dir/split.err" || status=$?
  [ "$status" -eq 0 ] || fail "--$way: parallel exited $status: $(head -c 500 "$dir/split.err")"
  pieces=$(($(wc -l < "$dir/jobs") - 1))  # the job log has a line of headings
  [ "$pieces" -ge 10 ] || fail "--$way: the input went into $pieces pieces only"
  [ ! -s "$dir/split.err" ] || fail "--$way: parallel wrote to standard error: $(head -c 500 "$dir/split.err")"
  cmp "$dir/one.out" "$dir/split.out" || fail "--$way: the output split over $pieces pieces differs"
  echo "scale_out: --$way: $pairs pairs in $pieces pieces, two at a time: the same $(wc -c < "$dir/one.out") bytes"
  rm -f "$dir/jobs"
done
