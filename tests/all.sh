#!/usr/bin/env bash
# Every test: the suite in the optimised build, the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer (any report fails it), then
# each fuzzer for a bounded time (FUZZ_SECONDS, 30 by default) from the
# committed seeds, where clang++ with libFuzzer is at hand.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --workflow --preset test
cmake --workflow --preset asan

if ! command -v clang++ >/dev/null; then
  echo "all: fuzzers skipped: no clang++" >&2
  exit 0
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
seconds=${FUZZ_SECONDS:-30}
for target in input solvers; do
  found=$(mktemp -d)
  # solvers: every input is up to 16 whole pairs (17 bytes each) from the first run on.
  extra=()
  [ "$target" = solvers ] && extra=(-max_len=272 -len_control=0)
  echo "all: ${target}_fuzz for ${seconds} s"
  (cd "$found" && "$OLDPWD/build-fuzz/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" \
     -timeout=20 -print_final_stats=1 "${extra[@]}" "$found" "$OLDPWD/tests/fuzz/corpus/$target" 2>&1 |
     grep -vE '^#[0-9]+.*(NEW|REDUCE|pulse)' | tail -n 12)
  rm -rf "$found"
done
