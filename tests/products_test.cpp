// The split products of products.h against GMP's own, with 1 to 16
// threads whatever the machine's cores; and the programs' giant walks,
// whose products split on the helpers, against their walks with one job:
// the same answers, and where memory runs out inside a split product, the
// answers before it, one diagnostic and status 1. The tsan preset runs
// these under ThreadSanitizer.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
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
// operand, BIG_RESIDUE_LIMBS, BIG_POINT_BITS, BIG_GRID_BITS and, for 3, 8 and 16
// threads, BIG_FFT_PART_BITS in the product), balanced and far from it,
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
    const size_t grid = BIG_GRID_BITS / 128;         // balanced, where the pieces end
    for (size_t n : {three - 1, three, three + 1, grid - 1, grid, grid + 1})
        cases.push_back({n, n, RANDOM, RANDOM});
    cases.push_back({60000, par + 1, RANDOM, RANDOM});  // one piece of y: x's pieces by y
    cases.push_back({65537, 65537, RANDOM, RANDOM});
    for (size_t threads : {3, 8, 16}) {
        const size_t transform = BIG_FFT_PART_BITS * threads / 128;  // balanced, where the transform begins
        for (size_t n : {transform - 1, transform})
            cases.push_back({n, n, RANDOM, RANDOM});
        cases.push_back({4 * transform, transform, ALL_ONES, ALL_ONES});  // the most unbalanced it takes
    }
    return cases;
}

std::string name_of(const product_case &c)
{
    return std::to_string(c.xn) + " by " + std::to_string(c.yn) + " limbs, kinds " + std::to_string(c.kx) + " " +
           std::to_string(c.ky);
}

// Each case's product by split(r, a, b, parts), from `from` parts to
// BIG_PARTS, both ways round: taken, and equal to GMP's.
template <typename F>
void splits_are_gmps(const std::vector<product_case> &cases, int from, gmp_randstate_t rs, F split)
{
    for (const product_case &c : cases) {
        num x, y, r, ref;
        operand(x.v, c.kx, c.xn, rs);
        operand(y.v, c.ky, c.yn, rs);
        mpz_mul(ref.v, x.v, y.v);
        for (int parts = from; parts <= BIG_PARTS; parts++)
            for (int swap : {0, 1}) {
                mpz_set_ui(r.v, 12345);
                bool taken = swap ? split(r.v, y.v, x.v, parts) : split(r.v, x.v, y.v, parts);
                ASSERT_TRUE(taken) << name_of(c) << ", " << parts << " parts";
                ASSERT_EQ(mpz_cmp(r.v, ref.v), 0) << name_of(c) << ", " << parts << " parts" << (swap ? ", swapped" : "");
            }
    }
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
        splits_are_gmps({{par, par, RANDOM, RANDOM},
                         {5 * par + 3, 2 * par + 1, ALL_ONES, RANDOM},
                         {1200, 1200, SPARSE, ALL_ONES},
                         {4000, 61, POWER_OF_TWO, RANDOM},
                         {7001, 6999, RANDOM, RANDOM}},
                        3, rs, [](mpz_t r, const mpz_t a, const mpz_t b, int parts) {
                            return big_mul_points(r, a, b, parts);
                        });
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

// Every shape of the split by pieces, 1 to BIG_PARTS parts, with no helper
// and with helpers: operands shorter than the parts (pieces of one limb,
// and lengths that leave a last piece short), of every kind, and long
// ones cut into pieces below BIG_PIECE_LIMBS; each equal to GMP's product,
// both ways round.
TEST(products, split_by_pieces_is_gmps)
{
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, 9);
    const size_t piece = BIG_PIECE_LIMBS;
    for (int helpers : {0, 3}) {
        helpers_running running(helpers);
        splits_are_gmps({{1, 1, RANDOM, RANDOM},
                         {9, 1, ALL_ONES, ALL_ONES},
                         {9, 4, RANDOM, POWER_OF_TWO},
                         {17, 13, SPARSE, RANDOM},
                         {piece - 1, piece - 1, ALL_ONES, ALL_ONES},
                         {4 * piece + 1, 2 * piece - 1, RANDOM, SPARSE},
                         {5 * piece, 3 * piece, ALL_ONES, RANDOM},
                         {40 * piece + 3, piece + 1, RANDOM, ALL_ONES},
                         {700, 699, POWER_OF_TWO, POWER_OF_TWO}},
                        1, rs, [](mpz_t r, const mpz_t a, const mpz_t b, int parts) {
                            big_mul_grid(r, a, b, parts);
                            return true;
                        });
    }
    gmp_randclear(rs);
}

// The arithmetic mod F = 2^N + 1 of the transform's elements, against
// GMP's in whole numbers: every value's kind (0, 1, -1 = 2^N, 2^N - 1,
// random), shifts by every kind of count up to 2N, and the products both
// ways (mpn_mul_n and a fold, and GMP's own mod F where BIG_RESIDUES).
TEST(products, transform_elements_are_residues_mod_f)
{
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, 8);
    struct length {
        mp_size_t n;
        int fft;
    };
    std::vector<length> lengths = {{3, 0}, {8, 0}};
#ifdef BIG_RESIDUES
    lengths.push_back({BIG_FFT_MODF_LIMBS, __gmpn_fft_best_k(BIG_FFT_MODF_LIMBS, 0)});
    ASSERT_EQ(BIG_FFT_MODF_LIMBS % ((mp_size_t)1 << lengths.back().fft), 0);
#endif
    for (const length &l : lengths) {
        const mp_size_t n = l.n;
        const mp_bitcnt_t N = 64 * (mp_bitcnt_t)n;
        num f, tmp;
        mpz_setbit(f.v, N);
        mpz_add_ui(f.v, f.v, 1);
        std::vector<num> values(7);
        mpz_set_ui(values[1].v, 1);
        mpz_sub_ui(values[2].v, f.v, 1);  // 2^N
        mpz_sub_ui(values[3].v, f.v, 2);
        for (size_t i = 4; i < values.size(); i++)
            mpz_urandomm(values[i].v, rs, f.v);
        // as n + 1 limbs
        auto limbs = [&](const mpz_t v) {
            std::vector<mp_limb_t> e(n + 1, 0);
            mpz_export(e.data(), nullptr, -1, sizeof(mp_limb_t), 0, 0, v);
            return e;
        };
        auto check = [&](const std::vector<mp_limb_t> &e, const mpz_t want, const std::string &what) {
            num got;
            mpz_import(got.v, n + 1, -1, sizeof(mp_limb_t), 0, 0, e.data());
            num w;
            mpz_mod(w.v, want, f.v);
            EXPECT_EQ(mpz_cmp(got.v, w.v), 0) << what << ", n " << n;
            EXPECT_LE(mpz_cmp(got.v, values[2].v), 0) << what << ": past 2^N";
        };
        std::vector<mp_limb_t> scratch(2 * n);
        for (size_t i = 0; i < values.size(); i++) {
            std::vector<mp_limb_t> a = limbs(values[i].v);
            for (mp_bitcnt_t d : {(mp_bitcnt_t)0, (mp_bitcnt_t)1, (mp_bitcnt_t)63, (mp_bitcnt_t)64, (mp_bitcnt_t)65,
                                  N - 1, N, N + 1, N + 64, 2 * N - 65, 2 * N - 1}) {
                std::vector<mp_limb_t> r(n + 1, 12345);
                big_fermat_shift(r.data(), a.data(), d, n, scratch.data());
                mpz_mul_2exp(tmp.v, values[i].v, d);
                check(r, tmp.v, "value " + std::to_string(i) + " shifted by " + std::to_string(d));
            }
            std::vector<mp_limb_t> neg = a;
            big_fermat_neg(neg.data(), n);
            mpz_neg(tmp.v, values[i].v);
            check(neg, tmp.v, "value " + std::to_string(i) + " negated");
            for (size_t j = 0; j < values.size(); j++) {
                std::vector<mp_limb_t> b = limbs(values[j].v), r(n + 1);
                std::string what = "values " + std::to_string(i) + " and " + std::to_string(j);
                big_fermat_add(r.data(), a.data(), b.data(), n);
                mpz_add(tmp.v, values[i].v, values[j].v);
                check(r, tmp.v, what + " added");
                big_fermat_sub(r.data(), a.data(), b.data(), n);
                mpz_sub(tmp.v, values[i].v, values[j].v);
                check(r, tmp.v, what + " subtracted");
                mpz_mul(tmp.v, values[i].v, values[j].v);
                big_fermat_mul(r.data(), a.data(), b.data(), n, 0, scratch.data());
                check(r, tmp.v, what + " multiplied");
                if (l.fft) {
                    big_fermat_mul(r.data(), a.data(), b.data(), n, l.fft, scratch.data());
                    check(r, tmp.v, what + " multiplied by GMP's transform");
                }
            }
        }
    }
    gmp_randclear(rs);
}

// The transform's products against GMP's, with its tasks on 1, 2, 3, 8 and
// 16 threads: lengths from a limb to past where big_mul takes it on 8
// threads, far from balanced, each kind of operand; and all ones in pieces
// all full, where the middle coefficient is (K/2) (B^s - 1)^2, next to its
// bound, at the largest piece counts each thread count takes (and one long
// enough that the products mod F are GMP's).
TEST(products, transform_is_gmps)
{
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, 9);
    const size_t at = BIG_FFT_PART_BITS * 8 / 128;  // balanced, where big_mul takes it on 8 threads
    std::vector<product_case> cases = {{1, 1, RANDOM, RANDOM},       {7, 2, ALL_ONES, ALL_ONES},
                                       {at - 1, at - 1, RANDOM, RANDOM}, {at, at, ALL_ONES, ALL_ONES},
                                       {at + 1, at, SPARSE, SPARSE},     {at, at / 4, RANDOM, POWER_OF_TWO},
                                       {3 * at, 5, RANDOM, ALL_ONES},    {2 * at + 3, 1, SPARSE, RANDOM},
                                       {at / 2, at / 2, POWER_OF_TWO, POWER_OF_TWO}};
    for (int threads : {1, 2, 3, 8, 16}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        helpers_running running(threads - 1);
        std::vector<product_case> full = cases;
        for (size_t n : {(size_t)1000, at}) {
            big_plan p = big_transform_plan(n, n, threads);
            size_t half = ((size_t)1 << p.k) / 2;
            big_plan q = big_transform_plan(half * p.s, half * p.s, threads);
            ASSERT_EQ(q.k, p.k);
            ASSERT_EQ(q.s, p.s);  // so K/2 pieces each, all full
            full.push_back({half * p.s, half * p.s, ALL_ONES, ALL_ONES});
        }
        for (const product_case &c : full) {
            num x, y, r, ref;
            operand(x.v, c.kx, c.xn, rs);
            operand(y.v, c.ky, c.yn, rs);
            mpz_mul(ref.v, x.v, y.v);
            mpz_set_ui(r.v, 12345);
            ASSERT_TRUE(big_mul_transform(r.v, x.v, y.v, threads)) << name_of(c);
            ASSERT_EQ(mpz_cmp(r.v, ref.v), 0) << name_of(c);
            ASSERT_TRUE(big_mul_transform(r.v, y.v, x.v, threads)) << name_of(c);
            ASSERT_EQ(mpz_cmp(r.v, ref.v), 0) << name_of(c) << ", swapped";
        }
    }
    {
        // products mod F by GMP's own, at 8 threads' plan
        size_t n = 1;
        while (big_transform_plan(n, n, 8).fft == 0 && n < ((size_t)1 << 22))
            n *= 2;
        big_plan p = big_transform_plan(n, n, 8);
#ifdef BIG_RESIDUES
        ASSERT_NE(p.fft, 0);
#endif
        helpers_running running(7);
        num x, y, r, ref;
        operand(x.v, ALL_ONES, n, rs);
        operand(y.v, ALL_ONES, n, rs);
        mpz_mul(ref.v, x.v, y.v);
        ASSERT_TRUE(big_mul_transform(r.v, x.v, y.v, 8));
        EXPECT_EQ(mpz_cmp(r.v, ref.v), 0) << n << " limbs each, " << p.n << " limbs mod F";
    }
    // Nothing to transform: r is left as it was.
    num x, y, r;
    operand(x.v, RANDOM, 100, rs);
    mpz_set_ui(r.v, 7);
    EXPECT_FALSE(big_mul_transform(r.v, x.v, y.v, 4));
    EXPECT_EQ(mpz_cmp_ui(r.v, 7), 0);
    gmp_randclear(rs);
}

// big_mul and big_mul_by, as a walk calls them, against GMP's product on
// 1, 2, 3, 8 and 16 threads (helpers and this one): every length of
// product_cases, its squares (3^e is made by squarings, big.h), and two
// products side by side (big_both) as the walk's divide and conquer makes
// them, each splitting on the helpers left.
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
            big_mul(r.v, x.v, y.v);
            ASSERT_EQ(mpz_cmp(r.v, ref.v), 0) << name_of(c);
            big_mul(r.v, y.v, x.v);
            ASSERT_EQ(mpz_cmp(r.v, ref.v), 0) << name_of(c) << ", swapped";
            mpz_mul(ref2.v, x.v, x.v);
            big_mul(r.v, x.v, x.v);
            ASSERT_EQ(mpz_cmp(r.v, ref2.v), 0) << name_of(c) << ", squared";
            mpz_mul(ref2.v, z.v, y.v);
            mpz_set(by.v, x.v);
            mpz_set(by2.v, z.v);
            big_both([&] { big_mul_by(by.v, y.v); }, [&] { big_mul_by(by2.v, y.v); });
            ASSERT_EQ(mpz_cmp(by.v, ref.v), 0) << name_of(c) << ", side by side";
            ASSERT_EQ(mpz_cmp(by2.v, ref2.v), 0) << name_of(c) << ", side by side, the other";
        }
    }
    gmp_randclear(rs);
}

// The waits of the threads that make parts, where a wake-up could be lost:
// a poster whose own part ends at once while another part takes longer
// than a wait spins (so that the poster sleeps, and the part's end must
// wake it); parts posted to helpers that have slept for want of work (so
// that a post must wake one, or the poster make them all itself); and a
// part that posts parts of its own while its poster sleeps. Every part is
// made once, whoever makes it; a lost wake-up hangs the test.
TEST(products, every_part_is_made_once_whoever_sleeps)
{
    using namespace std::chrono_literals;
    const auto longer_than_a_spin = 20ms;
    for (int helpers : {1, 3, 8, 16}) {
        SCOPED_TRACE(std::to_string(helpers) + " helpers");
        helpers_running running(helpers);
        for (int round = 0; round < 3; round++) {
            std::atomic<int> made[BIG_PARTS] = {};
            std::atomic<int> inner[BIG_PARTS] = {};
            auto part = [&](int i) {
                made[i]++;
                if (i == 1)
                    std::this_thread::sleep_for(longer_than_a_spin);
                if (i == 2) {  // parts of its own, one of them slow
                    auto sub = [&](int j) {
                        inner[j]++;
                        if (j == 3)
                            std::this_thread::sleep_for(longer_than_a_spin);
                    };
                    big_each(5, sub);
                }
            };
            // After the first round the helpers have had nothing to do
            // for longer than a spin: they sleep.
            if (round)
                std::this_thread::sleep_for(longer_than_a_spin);
            big_each(round == 2 ? BIG_PARTS : 4, part);
            for (int i = 0; i < BIG_PARTS; i++) {
                EXPECT_EQ(made[i].load(), i < (round == 2 ? BIG_PARTS : 4) ? 1 : 0) << "part " << i;
                EXPECT_EQ(inner[i].load(), i < 5 ? 1 : 0) << "inner part " << i;
            }
        }
    }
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
