# Sourced by the scale-out tests: the input they split and what one tabmeet
# writes for it, which every split run must write again.
#
#   scale_out_input DIR N   writes DIR/pairs.txt, about N pairs to
#                           1,000,000, to 2147483647 and to 2^64 - 1 (6:3:1),
#                           and DIR/one.out, one tabmeet's answers; sets pairs
# Needs $tabmeet, $gen and fail from the test.
scale_out_input() {
  local dir=$1 n=$2 status=0
  # No terminating pair: gen's closing "0 0" goes.
  {
    "$gen" $((n * 6 / 10)) | sed '$d'
    "$gen" $((n * 3 / 10)) 1 2147483647 2 | sed '$d'
    "$gen" $((n / 10)) 1 18446744073709551615 3 | sed '$d'
  } > "$dir/pairs.txt"
  pairs=$(wc -l < "$dir/pairs.txt")
  [ "$pairs" -eq $((n * 6 / 10 + n * 3 / 10 + n / 10)) ] || fail "generated $pairs pairs, not $n"
  "$tabmeet" < "$dir/pairs.txt" > "$dir/one.out" 2> "$dir/one.err" || status=$?
  [ "$status" -eq 0 ] || fail "one tabmeet exited $status: $(head -c 500 "$dir/one.err")"
  [ "$(wc -l < "$dir/one.out")" -eq "$pairs" ] || fail "one tabmeet did not answer every pair"
  [ ! -s "$dir/one.err" ] || fail "tabmeet wrote to standard error: $(head -c 500 "$dir/one.err")"
}
