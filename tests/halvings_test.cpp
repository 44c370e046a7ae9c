// Starts written as m 2^k, held as the odd part m and the count k: both
// programs against a reading of the whole values, walked one step at a
// time in GMP; the exact counts of starts too long to walk so; and, in the
// builds with a digit limit of 50, the limit on m and on the meeting value.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numbers.h"
#include "reference.h"
#include "run.h"

namespace {

struct program {
    const char *name, *path, *low_digits;
};
const program programs[] = {{"tabmeet", TABMEET, TABMEET_LOW_DIGITS}, {"markmeet", MARKMEET, MARKMEET_LOW_DIGITS}};

class each_program : public testing::TestWithParam<program> {};

// m 2^k written in one of the ways that keep the count, or that need the
// value, or as a literal.
std::string written(const std::string &m, unsigned k, int how)
{
    const std::string ks = std::to_string(k);
    switch (how) {
    case 0:
        return m + "*2^" + ks;
    case 1:
        return "2^" + ks + "*" + m;
    case 2:
        return "(" + m + "*2^" + std::to_string(k / 2) + ")*2^" + std::to_string(k - k / 2);
    case 3:
        return m + "*2^(" + ks + "+7)/2^7";
    case 4:
        return "(" + m + "*2^" + ks + "-1)+1";
    case 5:
        return "(" + m + "*4^" + std::to_string(k / 2) + ")*2^" + std::to_string(k % 2) + "*1";
    default: {
        num v;
        mpz_set_str(v.v, m.c_str(), 10);
        mpz_mul_2exp(v.v, v.v, k);
        return decimal(v.v);
    }
    }
}

// Odd parts that lie on each other's trajectories, with runs of halvings
// before them of every length: 3 comes to 5 by 10 (a run of 1) and to 1 by
// 16 (4); (4^50 - 1) / 3 comes to 1 by 2^100; (5 2^99 - 1) / 3 to 5 by
// 5 2^99. And odd parts that lie on no other's.
std::vector<std::string> odd_parts()
{
    num q, r;
    mpz_ui_pow_ui(q.v, 4, 50);
    mpz_sub_ui(q.v, q.v, 1);
    mpz_divexact_ui(q.v, q.v, 3);
    mpz_ui_pow_ui(r.v, 2, 99);
    mpz_mul_ui(r.v, r.v, 5);
    mpz_sub_ui(r.v, r.v, 1);
    mpz_divexact_ui(r.v, r.v, 3);
    return {"1", "3", "5", "7", "27", "255", "9007199254740993", decimal(q.v), decimal(r.v)};
}

TEST_P(each_program, starts_with_powers_of_two_against_their_values)
{
    const program p = GetParam();
    const std::vector<std::string> odd = odd_parts();
    const unsigned ks[] = {0, 1, 2, 3, 5, 63, 64, 65, 99, 100, 101, 150};
    std::mt19937_64 rng(30);
    std::string in, want;
    auto add = [&](const std::string &ma, unsigned ka, int ha, const std::string &mb, unsigned kb, int hb) {
        num x, y;
        mpz_set_str(x.v, ma.c_str(), 10);
        mpz_mul_2exp(x.v, x.v, ka);
        mpz_set_str(y.v, mb.c_str(), 10);
        mpz_mul_2exp(y.v, y.v, kb);
        std::string ta = written(ma, ka, ha), tb = written(mb, kb, hb);
        in += ta + " " + tb + "\n";
        want += ref_named_line(ta, x.v, tb, y.v);
    };
    // Every pair of odd parts, every count against a few; then at random.
    for (const std::string &ma : odd)
        for (const std::string &mb : odd)
            for (unsigned ka : ks)
                for (unsigned kb : {0u, 1u, 4u, 5u, 100u, 101u})
                    add(ma, ka, (int)(rng() % 7), mb, kb, (int)(rng() % 7));
    for (int i = 0; i < 300; i++)
        add(std::to_string(rng() % 100000 * 2 + 1), ks[rng() % 12], (int)(rng() % 7),
            std::to_string(rng() % 100000 * 2 + 1), ks[rng() % 12], (int)(rng() % 7));
    outcome o = run(p.path, in);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
    ASSERT_EQ(o.out.size(), want.size());
    size_t lines = 0;
    for (size_t i = 0, j; i < want.size(); i = j + 1, lines++) {
        j = want.find('\n', i);
        ASSERT_EQ(o.out.substr(i, j - i), want.substr(i, j - i)) << "line " << lines + 1;
    }
}

// Starts far too long to write out, with their exact counts: 2^2^20 - 1
// takes 14,087,732 steps (as a plain loop of single steps in GMP counts
// them, over a minute), and each power of two adds its count.
TEST_P(each_program, counts_past_2_to_the_40)
{
    const program p = GetParam();
    const struct {
        std::string in, out;
    } table[] = {
        {"2^2^20-1 1", "2^2^20-1 needs 14087732 steps, 1 needs 0 steps, they meet at 1\n"},
        {"(2^2^20-1)*2^(10^12) 1", "(2^2^20-1)*2^(10^12) needs 1000014087732 steps, 1 needs 0 steps, they meet at 1\n"},
        {"2^(2^62) 1", "2^(2^62) needs 4611686018427387904 steps, 1 needs 0 steps, they meet at 1\n"},
        // 5 comes to 1 by 16, 8, 4, 2; 9 to 7 by 28 and 14.
        {"2^(2^62) 5", "2^(2^62) needs 4611686018427387900 steps, 5 needs 1 steps, they meet at 16\n"},
        {"7*2^(2^40) 9", "7*2^(2^40) needs 1099511627774 steps, 9 needs 1 steps, they meet at 28\n"},
        {"5*2^100 5*2^40", "5*2^100 needs 60 steps, 5*2^40 needs 0 steps, they meet at 5497558138880\n"},
        {"3*2^(10^12) 10", "3*2^(10^12) needs 1000000000001 steps, 10 needs 0 steps, they meet at 10\n"},
    };
    std::string in, want;
    for (const auto &t : table) {
        in += t.in + "\n";
        want += t.out;
    }
    // Past the largest count, and meeting values far too long to write:
    // each refused alone, the run goes on.
    in += "2^(2^62+1) 1\n3*2^(10^12) 3*2^(10^12+1)\n7 23\n";
    want += "7 needs 8 steps, 23 needs 7 steps, they meet at 40\n";
    const std::string name = p.name, n = std::to_string(sizeof table / sizeof table[0] + 1);
    outcome o = run(p.path, in);
    EXPECT_EQ(o.out, want);
    EXPECT_EQ(o.err, name + ": line " + n + ": '2^(2^62+1)': the value's factor 2^k has k above 2^62, at byte 2\n" +
                         name + ": line " + std::to_string(std::stoi(n) + 1) +
                         ": '3*2^(10^12) 3*2^(10^12+1)': the meeting value has more than 1300000000 digits\n");
    EXPECT_EQ(o.status, 1);
}

// With a digit limit of 50: the odd part is held to it, a literal to its
// own digits, and a meeting value to it as written. A value past it is
// refused at the operator that made it: 3^104 has 50 digits, 3^105 51.
TEST_P(each_program, digit_limit_on_the_odd_part_and_the_meeting_value)
{
    const program p = GetParam();
    const std::string name = p.name, fifty_one = "1" + std::string(50, '0');
    num ten50;
    mpz_set_str(ten50.v, fifty_one.c_str(), 10);
    num two166, one;
    mpz_ui_pow_ui(two166.v, 2, 166);
    mpz_set_ui(one.v, 1);
    num y, x;
    mpz_ui_pow_ui(y.v, 2, 167);
    mpz_ui_pow_ui(x.v, 2, 300);
    mpz_mul_ui(x.v, x.v, 3);
    num seven, three104;
    mpz_set_ui(seven.v, 7);
    mpz_ui_pow_ui(three104.v, 3, 104);
    const std::string in = "10^50 1\n"             // 5^50 2^50: 35 digits and a count
                           "2^166 2^167\n"         // meet at 2^166, 50 digits
                           "3*2^300 7\n"           // meet low on 7's trajectory
                           "2^167 2^168\n"         // 2^167 has 51 digits
                           "3*2^200 3*2^201\n"     // far past, refused by its bits
                           "10^50+1 1\n"           // an odd part of 51 digits
                           + fifty_one + " 1\n" +  // a literal of 51 digits
                           "3^104 1\n3^105 1\n7 23\n";
    const std::string want = ref_named_line("10^50", ten50.v, "1", one.v) + ref_named_line("2^166", two166.v, "2^167", y.v) +
                             ref_named_line("3*2^300", x.v, "7", seven.v) + ref_named_line("3^104", three104.v, "1", one.v) +
                             "7 needs 8 steps, 23 needs 7 steps, they meet at 40\n";
    outcome o = run(p.low_digits, in);
    EXPECT_EQ(o.out, want);
    EXPECT_EQ(o.err, name + ": line 4: '2^167 2^168': the meeting value has more than 50 digits\n" + name +
                         ": line 5: '3*2^200 3*2^201': the meeting value has more than 50 digits\n" + name +
                         ": line 6: '10^50+1': the value has more than 50 digits, at byte 6\n" + name + ": line 7: '" +
                         fifty_one.substr(0, 32) + "... 1': starts must be positive integers of at most 50 digits, not 51\n" +
                         name + ": line 9: '3^105': the value has more than 50 digits, at byte 2\n");
    EXPECT_EQ(o.status, 1);
}

// Refusals at the operator where the value fails: a count past 2^62 where
// the twos of a literal or a sum join it, an exponent of 65 bits, a final
// value past the digit limit by its operands' sizes. The last are refused
// before they are made, within a data limit far below their size
// (3^2724674257 has 4,318,506,525 bits, 540 MB).
TEST_P(each_program, refusals_name_their_byte_before_the_work)
{
    const program p = GetParam();
    const struct {
        std::string token, why;
    } table[] = {
        {"3^2724674257", "the value has more than 1300000000 digits, at byte 2"},
        {"2^4318506524+1", "the value has more than 1300000000 digits, at byte 13"},
        {"3^(2^64+1)", "the value has more than 1300000000 digits, at byte 2"},
        {"2^(2^64)", "the value's factor 2^k has k above 2^62, at byte 2"},
        {"2^(2^62)*2", "the value's factor 2^k has k above 2^62, at byte 9"},
        {"2*2^(2^62)", "the value's factor 2^k has k above 2^62, at byte 2"},
        {"2^(2^62)/2*4", "the value's factor 2^k has k above 2^62, at byte 11"},
        {"2^(2^62)+2^(2^62)", "the value's factor 2^k has k above 2^62, at byte 9"},
        {"2^(2^61)*2^(2^61)*2", "the value's factor 2^k has k above 2^62, at byte 18"},
    };
    const std::string name = p.name;
    std::string in, err;
    int line = 0;
    for (const auto &t : table) {
        // Either start of a pair.
        in += t.token + " 1\n1 " + t.token + "\n";
        for (int i = 0; i < 2; i++)
            err += name + ": line " + std::to_string(++line) + ": '" + t.token + "': " + t.why + "\n";
    }
    in += "0*2^5*2^(2^62)+1 1\n7 23\n";  // 0 keeps no count: the start is 1
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const rlim_t data = RLIM_INFINITY;  // a sanitizer's own memory passes any such limit
#else
    const rlim_t data = 256 << 20;
#endif
    outcome o = run(p.path, in, SEPARATE, {}, data);
    EXPECT_EQ(o.out, "0*2^5*2^(2^62)+1 needs 0 steps, 1 needs 0 steps, they meet at 1\n"
                     "7 needs 8 steps, 23 needs 7 steps, they meet at 40\n");
    EXPECT_EQ(o.err, err);
    EXPECT_EQ(o.status, 1);
}

// Memory that cannot be had while an expression is worked out ends the run
// as it does anywhere else: the answers before it, one diagnostic, status
// 1. It is never taken for an expression too large ("needs too much
// memory" is the bound on its size). Every data limit from the least under
// which the program runs at all, in steps of a page, up past what the whole
// input takes: the scratch of the first expression read, of 1+1, is taken
// within them (markmeet refused it once, from 10,364 KB to 10,456 KB).
TEST_P(each_program, memory_runs_out_while_an_expression_is_worked_out)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own memory passes the limits";
#endif
    const program p = GetParam();
    const std::string name = p.name, input = "7 23\n1+1 1\n5 5\n";
    const outcome whole = run(p.path, input);
    ASSERT_EQ(whole.status, 0);
    // The least limit under which a run on no input ends by the program's
    // own hand (below it the loader fails): by halving, 4 KB to 64 MB.
    auto runs = [&](rlim_t kb) {
        outcome o = run(p.path, "", SEPARATE, {}, kb << 10);
        return (o.status == 0 && o.err.empty()) || (o.status == 1 && o.err == name + ": out of memory\n");
    };
    rlim_t lo = 1, hi = 64 << 10;  // lo fails, hi runs
    ASSERT_TRUE(runs(hi));
    ASSERT_FALSE(runs(lo));
    while (hi - lo > 1) {
        rlim_t mid = (lo + hi) / 2;
        (runs(mid) ? hi : lo) = mid;
    }
    int short_runs = 0, whole_runs = 0;
    for (rlim_t kb = hi; kb < hi + 1024; kb += 4) {
        SCOPED_TRACE(std::to_string(kb) + " KB");
        outcome o = run(p.path, input, SEPARATE, {}, kb << 10);
        if (o.status == 0) {
            whole_runs++;
            EXPECT_EQ(o.out, whole.out);
            EXPECT_EQ(o.err, "");
            continue;
        }
        short_runs++;
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, name + ": out of memory\n");
        EXPECT_EQ(o.out, whole.out.substr(0, o.out.size()));
        EXPECT_TRUE(o.out.empty() || o.out.back() == '\n') << o.out;
    }
    EXPECT_GT(short_runs, 0);  // the limits reach below what the input takes
    EXPECT_GT(whole_runs, 0);  // and above
}

INSTANTIATE_TEST_SUITE_P(programs, each_program, testing::ValuesIn(programs),
                         [](const testing::TestParamInfo<program> &i) { return std::string(i.param.name); });

}  // namespace
