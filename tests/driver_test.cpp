// The hand-over to GMP of a walk that would pass the ceiling of the 128-bit
// walks. No start below 2^64 climbs past 2^128 (walk.h), so the programs are
// built here a second time with the ceiling at 2^66 (CEILING_BITS), which
// a third of the trajectories of odd 64-bit starts pass: every pair whose walk meets the
// ceiling goes on in GMP, and the answers must still be the reference's.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reference.h"
#include "run.h"

namespace {

// The highest value on the trajectory of n.
ref_value peak_of(ref_value n)
{
    ref_value top = n;
    while (n != 1) {
        n = next_value(n);
        top = n > top ? n : top;
    }
    return top;
}

TEST(driver, walks_past_the_ceiling_go_on_in_gmp)
{
    const ref_value ceiling = (ref_value)1 << 66;
    std::mt19937_64 rng(31);
    std::vector<std::pair<uint64_t, uint64_t>> ps = {
        {1980976057694848447u, 1}, {1, 1980976057694848447u}, {1980976057694848447u, 27},
        {18446744073709551615u, 1980976057694848447u}, {1980976057694848447u, 1980976057694848447u}};
    for (int i = 0; i < 400; i++) {
        uint64_t x = rng(), y = i % 3 ? rng() : rng() % 1000000 + 1;
        ps.emplace_back(x | 1, y | 1);  // odd starts climb sooner
    }
    std::string in, want;
    int past = 0;
    for (auto [x, y] : ps) {
        in += std::to_string(x) + " " + std::to_string(y) + "\n";
        want += reference(x, y);
        past += peak_of(x) >= ceiling || peak_of(y) >= ceiling;
    }
    // Enough pairs reach the ceiling, in batches with pairs that do not.
    ASSERT_GE(past, 100);
    ASSERT_LE(past, (int)ps.size() - 100);
    // And a pair of starts past 2^64, whose walk from below 2^64 climbs past
    // the ceiling again: last, and first, before a batch whose second pair
    // is handed over and whose first is not.
    const std::string big_start = "396140812571321687967719751681",
                      big_line = big_start + " 1980976057694848447\n",
                      big_want = big_reference(big_start, "1980976057694848447");
    in = big_line + "1 1\n" + in + big_line;
    want = big_want + reference(1, 1) + want + big_want;
    for (const char *p : {TABMEET_LOW_CEILING, MARKMEET_LOW_CEILING}) {
        SCOPED_TRACE(p);
        outcome o = run(p, in);
        EXPECT_TRUE(o.out == want) << "the first difference at byte "
                                   << std::mismatch(o.out.begin(), o.out.end(), want.begin(), want.end()).first -
                                          o.out.begin();
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.status, 0);
    }
}

// A pair whose meeting value is refused (too long to write) leaves nothing
// of itself to the batches after it: the pair after it in its batch, and
// one handed over to GMP, are answered each once, and the refusal is said
// once.
TEST(driver, a_refused_meeting_value_leaves_nothing_behind)
{
    const std::string in = "3*2^(10^12) 3*2^(10^12+1)\n1 1\n1980976057694848447 1\n";
    const std::string want = reference(1, 1) + reference(1980976057694848447u, 1);
    for (const auto &[name, p] : {std::pair<std::string, const char *>{"tabmeet", TABMEET_LOW_CEILING},
                                  {"markmeet", MARKMEET_LOW_CEILING}}) {
        for (const char *jobs : {"-j1", "-j3"}) {
            SCOPED_TRACE(std::string(p) + " " + jobs);
            outcome o = run(p, in, SEPARATE, {jobs});
            EXPECT_EQ(o.out, want);
            EXPECT_EQ(o.err, name + ": line 1: '3*2^(10^12) 3*2^(10^12+1)': the meeting value has more than "
                                    "1300000000 digits\n");
            EXPECT_EQ(o.status, 1);
        }
    }
}

// A pair handed over to GMP names its starts as they were written, as every
// other line does: an expression by its text, whether the pair is read
// alone (the first of the input) or in a batch, with one thread or three;
// a signed start by its value.
TEST(driver, a_pair_handed_over_names_its_starts_as_written)
{
    const uint64_t x = 1980976057694848447u;
    const std::string e = "1980976057694848447*1", d = std::to_string(x);
    std::string named = reference(x, 1);
    named.replace(0, d.size(), e);
    const std::string in = e + " 1\n1 1\n" + e + " 1\n+" + d + " 1\n";
    const std::string want = named + reference(1, 1) + named + reference(x, 1);
    for (const char *p : {TABMEET_LOW_CEILING, MARKMEET_LOW_CEILING}) {
        for (const char *jobs : {"-j1", "-j3"}) {
            SCOPED_TRACE(std::string(p) + " " + jobs);
            outcome o = run(p, in, SEPARATE, {jobs});
            EXPECT_EQ(o.out, want);
            EXPECT_EQ(o.err, "");
            EXPECT_EQ(o.status, 0);
        }
    }
}

}  // namespace
