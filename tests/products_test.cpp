// The split products of products.h against GMP's own, with 1 to 16
// threads whatever the machine's cores; and the programs' giant walks,
// whose products split on the helpers, against their walks with one job:
// the same answers, and where memory runs out inside a split product, the
// answers before it, one diagnostic and status 1. The tsan preset runs
// these under ThreadSanitizer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../common/products.h"
#include "numbers.h"
#include "memory_runs.h"
#include "programs.h"
#include "run.h"

namespace {

// Stops the helpers however the test ends.
struct helpers_running {
    explicit helpers_running(int n) { big_helpers_start_exactly(n); }
    ~helpers_running() { big_helpers_stop(); }
};

enum kind { RANDOM, ALL_ONES, POWER_OF_TWO, SPARSE };

// A number of `limbs` limbs (at least 1) of its kind.
void operand(mpz_t r, kind k, size_t limbs, gmp_randstate_t rs)
{
    mp_bitcnt_t bits = 64 * (mp_bitcnt_t)limbs;
    switch (k) {
    case RANDOM:
        mpz_urandomb(r, rs, bits);
        mpz_setbit(r, bits - 1);
        break;
    case ALL_ONES:
        mpz_set_ui(r, 1);
        mpz_mul_2exp(r, r, bits);
        mpz_sub_ui(r, r, 1);
        break;
    case POWER_OF_TWO:
        mpz_set_ui(r, 1);
        mpz_mul_2exp(r, r, bits - 1);
        break;
    default:  // long runs of ones and zeros: pieces of zero, of all ones
        mpz_rrandomb(r, rs, bits);
        mpz_setbit(r, bits - 1);
    }
}

struct product_case {
    size_t xn, yn;
    kind kx, ky;
};

// Lengths on and across every threshold of the split (BIG_PAR_BITS in each
// operand, BIG_RESIDUE_LIMBS and BIG_POINT_BITS in the product), balanced and far from it,
// and some long enough for GMP's transform.
std::vector<product_case> product_cases(void)
{
    const size_t par = BIG_PAR_BITS / 64, res = BIG_RESIDUE_LIMBS;
    std::vector<product_case> cases;
    for (size_t xn : {par - 1, par, par + 1, 2 * par + 1, res / 2 - 1, res / 2, res / 2 + 1, res - par, res + 7,
                      3 * res + 5, (size_t)20011})
        for (size_t yn : {par - 1, par, par + 1, xn / 3 + 1, xn - 1, xn})
            if (yn >= 1 && yn <= xn)
                cases.push_back({xn, yn, RANDOM, RANDOM});
    for (kind k : {ALL_ONES, POWER_OF_TWO, SPARSE}) {
        cases.push_back({res + 3, res + 3, k, k});
        cases.push_back({4 * res + 1, par, k, RANDOM});
        cases.push_back({3 * par + 2, 3 * par + 2, RANDOM, k});
    }
    const size_t three = 3 * BIG_POINT_BITS / 128;  // balanced, where three parts begin
    for (size_t n : {three - 1, three, three + 1})
        cases.push_back({n, n, RANDOM, RANDOM});
    cases.push_back({60000, par + 1, RANDOM, RANDOM});  // one piece of y: x's pieces by y
    cases.push_back({65537, 65537, RANDOM, RANDOM});
    return cases;
}

std::string name_of(const product_case &c)
{
    return std::to_string(c.xn) + " by " + std::to_string(c.yn) + " limbs, kinds " + std::to_string(c.kx) + " " +
           std::to_string(c.ky);
}

// Every way of splitting by points, 3 to BIG_PARTS parts, with no helper
// (every part made here) and with helpers: each equal to GMP's product,
// both ways round.
TEST(products, split_by_points_is_gmps)
{
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, 5);
    const size_t par = BIG_PAR_BITS / 64;
    big_inverses_make(BIG_PARTS);
    for (int helpers : {0, 2}) {
        helpers_running running(helpers);
        for (const product_case &c : std::vector<product_case>{{par, par, RANDOM, RANDOM},
                                                               {5 * par + 3, 2 * par + 1, ALL_ONES, RANDOM},
                                                               {1200, 1200, SPARSE, ALL_ONES},
                                                               {4000, 61, POWER_OF_TWO, RANDOM},
                                                               {7001, 6999, RANDOM, RANDOM}}) {
            num x, y, r, ref;
            operand(x.v, c.kx, c.xn, rs);
            operand(y.v, c.ky, c.yn, rs);
            mpz_mul(ref.v, x.v, y.v);
            for (int parts = 3; parts <= BIG_PARTS; parts++)
                for (int swap : {0, 1}) {
                    mpz_set_ui(r.v, 12345);
                    bool split = swap ? big_mul_points(r.v, y.v, x.v, parts) : big_mul_points(r.v, x.v, y.v, parts);
                    ASSERT_TRUE(split) << name_of(c) << ", " << parts << " parts";
                    ASSERT_EQ(mpz_cmp(r.v, ref.v), 0)
                        << name_of(c) << ", " << parts << " parts" << (swap ? ", swapped" : "");
                }
        }
        // Too few parts for a split: r is left as it was.
        num x, y, r;
        operand(x.v, RANDOM, 4 * par, rs);
        operand(y.v, RANDOM, 4 * par, rs);
        mpz_set_ui(r.v, 7);
        EXPECT_FALSE(big_mul_points(r.v, x.v, y.v, 2));
        EXPECT_EQ(mpz_cmp_ui(r.v, 7), 0);
    }
    gmp_randclear(rs);
}

// big_mul and big_mul_by, as a walk calls them, against GMP's product on
// 1, 2, 3, 8 and 16 threads (helpers and this one): every length of
// product_cases, and two products side by side (big_both) as the walk's
// divide and conquer makes them, each splitting on the helpers left.
TEST(products, split_products_on_any_threads_are_gmps)
{
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, 6);
    const std::vector<product_case> cases = product_cases();
    for (int threads : {1, 2, 3, 8, 16}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        helpers_running running(threads - 1);
        for (const product_case &c : cases) {
            num x, y, z, r, ref, ref2, by, by2;
            operand(x.v, c.kx, c.xn, rs);
            operand(y.v, c.ky, c.yn, rs);
            operand(z.v, RANDOM, c.yn, rs);
            mpz_mul(ref.v, x.v, y.v);
            mpz_mul(ref2.v, z.v, y.v);
            big_mul(r.v, x.v, y.v);
            ASSERT_EQ(mpz_cmp(r.v, ref.v), 0) << name_of(c);
            big_mul(r.v, y.v, x.v);
            ASSERT_EQ(mpz_cmp(r.v, ref.v), 0) << name_of(c) << ", swapped";
            mpz_set(by.v, x.v);
            mpz_set(by2.v, z.v);
            big_both([&] { big_mul_by(by.v, y.v); }, [&] { big_mul_by(by2.v, y.v); });
            ASSERT_EQ(mpz_cmp(by.v, ref.v), 0) << name_of(c) << ", side by side";
            ASSERT_EQ(mpz_cmp(by2.v, ref2.v), 0) << name_of(c) << ", side by side, the other";
        }
    }
    gmp_randclear(rs);
}

// The programs: a giant walk with -j3, -j8 and -j16 writes what it writes
// with -j1. The low-ceiling builds split products from 256 bits on, so
// that starts of tens of thousands of bits split at every level of the
// divide and conquer; the others from BIG_PAR_BITS.

class giant : public testing::TestWithParam<program> {};
INSTANTIATE_TEST_SUITE_P(, giant, testing::ValuesIn(programs), [](const auto &info) {
    return std::string(info.param.name) + (info.index >= 2 ? "_low_ceiling" : "");
});

TEST_P(giant, walks_on_many_threads_are_one_threads)
{
    const program p = GetParam();
    const std::string input = "2^2^18-1 1\n3^100000+2 2^2^17+1\n(2^2^16-1)*2^(10^10) 5^60000\n";
    outcome one = run(p.path, input, SEPARATE, {"-j1"});
    ASSERT_EQ(one.status, 0);
    ASSERT_EQ(one.err, "");
    ASSERT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 3);
    for (const char *j : {"-j3", "-j8", "-j16"}) {
        SCOPED_TRACE(j);
        outcome o = run(p.path, input, SEPARATE, {j});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        EXPECT_TRUE(o.out == one.out) << o.out.substr(0, 300) << "\nagainst\n" << one.out.substr(0, 300);
    }
}

// Memory that runs out while a giant walk's products are split over busy
// helpers: around the least memory that answers the whole input and below
// it (scan_memory), every run that does not answer it all writes the start
// of the answer, then one "out of memory", status 1; never a crash or a
// hang; and some run writes the answer before the walk.
TEST_P(giant, memory_runs_out_inside_a_split_product)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own memory passes the limits";
#endif
    const program p = GetParam();
    const std::string input = "7 23\n2^2^19-1 3\n";
    int kept = 0;
    for (const char *j : {"-j3", "-j8"}) {
        SCOPED_TRACE(j);
        kept += scan_memory(p.name, p.path, input, {j}, 12).kept;
    }
    // Some run wrote the answer made before memory ran out. (With -j8 the
    // walk takes little beside the stacks of its helpers, which start or
    // not as memory allows: a run may fail before the first answer or not
    // at all, each time, so the count is of both.)
    EXPECT_GT(kept, 0);
}

// A start whose walk would take more memory than the machine has is
// refused at once on its line, with the memory it would take, and the run
// goes on. The low-ceiling builds take the machine to have 28 MiB: a start
// of 2^22 bits fits with one thread and not with two or more (where the
// machine has two CPUs to run them), one of 2^24 bits with none. In the others, 2^2^38-1 is past the digit limit, and refused
// as that, before anything is made.
TEST_P(giant, start_whose_walk_cannot_fit_is_refused_on_its_line)
{
    const program p = GetParam();
    const std::string name = p.name, first = "7 needs 8 steps, 23 needs 7 steps, they meet at 40\n",
                      last = "5 needs 0 steps, 5 needs 0 steps, they meet at 5\n";
    if (std::string(p.path).find("low_ceiling") == std::string::npos) {
        outcome o = run(p.path, "7 23\n2^2^38-1 1\n5 5\n", SEPARATE, {"-j2"});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, first + last);
        EXPECT_EQ(o.err, name + ": line 2: '2^2^38-1': the value has more than 1300000000 digits, at byte 7\n");
        return;
    }
    const std::string input = "7 23\n2^2^22-1 1\n2^2^24-1 3\n5 5\n";
    outcome one = run(p.path, input, SEPARATE, {"-j1"});
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(one.out.rfind(first + "2^2^22-1 needs ", 0), 0u) << one.out;
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 3);
    EXPECT_EQ(one.out.substr(one.out.size() - last.size()), last);
    const std::string past = "the walk needs about ";
    const std::string err = name + ": line 3: '2^2^24-1 3': " + past;
    EXPECT_EQ(one.err.rfind(err, 0), 0u) << one.err;
    EXPECT_NE(one.err.find(" MiB of memory, more than the machine's 28.0 MiB\n"), std::string::npos) << one.err;
    if (cpus() < 2)
        return;  // -j8 runs one thread here
    outcome eight = run(p.path, input, SEPARATE, {"-j8"});
    EXPECT_EQ(eight.status, 1);
    EXPECT_EQ(eight.out, first + last);
    EXPECT_EQ(eight.err.rfind(name + ": line 2: '2^2^22-1 1': " + past, 0), 0u) << eight.err;
    EXPECT_NE(eight.err.find("\n" + err), std::string::npos) << eight.err;
}

}  // namespace
