#!/usr/bin/env bash
# Every test, after installing what they need where it is missing
# (./setup.sh tests): the suite in the optimised build, the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer (any report fails it), the
# threaded tests under ThreadSanitizer, then
# each fuzzer for a bounded time (FUZZ_SECONDS, 30 by default) from the
# committed seeds, where clang++ with libFuzzer is at hand. A stage that
# fails does not stop the others: the last lines name every stage that
# failed and every test that was skipped, and why, so that a green run that
# left something out says so. The status is 1 if any stage failed.
set -euo pipefail
cd "$(dirname "$0")/.."

# Nothing below can run without what it installs; it has said what is missing.
./setup.sh tests || exit 1

skips=()
failed=()

# The builds (Ninja) and the tests run on every core there is; the tests
# hold on a machine of any size, loaded or not.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# Runs the workflow preset $1, whose tests run in the build folder $2, and
# notes each test that CTest reports skipped with the reason it printed: a
# GoogleTest skip's message, or a script's "skipped: ..." line. Returns the
# workflow's status. (Called as a condition, where set -e does not hold.)
workflow() {
  local out name reason status=0
  out=$(mktemp)
  cmake --workflow --preset "$1" 2>&1 | tee "$out" || status=$?
  while read -r name; do
    reason=$(awk -v t="$name" '
      /^[0-9]+\/[0-9]+ Test: / { on = substr($0, index($0, " Test: ") + 7) == t; next }
      on && /^<end of output>/ { exit }
      on && prev ~ /: Skipped$/ { print; exit }
      on && /skipped: / { sub(/.*skipped: /, ""); print; exit }
      { prev = $0 }' "$2/Testing/Temporary/LastTest.log")
    skips+=("$1: $name: ${reason:-no reason printed}")
  done < <(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$out")
  rm -f "$out"
  return "$status"
}

summary() {
  if [ ${#skips[@]} -eq 0 ]; then
    echo "all: every test ran; none was skipped"
  else
    echo "all: ${#skips[@]} skipped:"
    printf 'all:   %s\n' "${skips[@]}"
  fi
  if [ ${#failed[@]} -eq 0 ]; then
    echo "all: every stage passed"
  else
    echo "all: ${#failed[@]} failed: ${failed[*]}"
    exit 1
  fi
}

workflow test build-test || failed+=(test)
workflow asan build-asan || failed+=(asan)
# The threaded runs (--jobs) again under ThreadSanitizer: jobs_test alone,
# without the long runs of markmeet, whose 8 MB clear for every pair is
# slow under it.
workflow tsan build-tsan || failed+=(tsan)
skips+=("tsan: jobs_test's long runs of markmeet (same_as_one_job, failed_write_at_any_point, reader_gone_after_k_bytes, terminating_pair_leaves_the_rest_of_a_file, input_in_pieces, ring_full_empty_and_one_from_either, lines_past_a_job_buffer_around_the_ring, output_read_with_pauses): left out by the tsan preset, as its 8 MB clear for every pair takes minutes under ThreadSanitizer; tabmeet runs them all, through the same threaded driver")

if ! command -v clang++ >/dev/null; then
  skips+=("fuzzers: input_fuzz and solvers_fuzz: no clang++")
elif ! { cmake --preset fuzz >/dev/null && cmake --build --preset fuzz; }; then
  failed+=("fuzzers' build")
else
  seconds=${FUZZ_SECONDS:-30}
  for target in input solvers; do
    found=$(mktemp -d)
    # solvers: every input is up to 16 whole pairs (17 bytes each) from the first run on.
    extra=()
    [ "$target" = solvers ] && extra=(-max_len=272 -len_control=0)
    echo "all: ${target}_fuzz for ${seconds} s"
    (cd "$found" && "$OLDPWD/build-fuzz/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" \
       -timeout=20 -print_final_stats=1 "${extra[@]}" "$found" "$OLDPWD/tests/fuzz/corpus/$target" 2>&1 |
       grep -vE '^#[0-9]+.*(NEW|REDUCE|pulse)' | tail -n 12) || failed+=("${target}_fuzz")
    rm -rf "$found"
  done
fi
summary
