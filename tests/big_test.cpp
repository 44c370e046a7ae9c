// The walks of big.h against single steps of the map in GMP, which share
// nothing with its blocks: starts of 65 to 13,000 bits, random and of the
// forms where blocks end early (runs of ones, of zeros, powers of 3), and
// pairs that meet below 2^64, far above it, and above 2^128.
//
// Built twice: as the programs will use big.h, and with leaves of 8 bits
// and divide and conquer from 192 bits on (BIG_LEAF_BITS, BIG_DC_BITS), so
// that every level of it runs on numbers of a few hundred bits.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../common/big.h"
#include "numbers.h"
#include "reference.h"

namespace {

// The reference: one step at a time.
void step1(mpz_t n)
{
    if (mpz_odd_p(n)) {
        mpz_mul_ui(n, n, 3);
        mpz_add_ui(n, n, 1);
    } else {
        mpz_tdiv_q_2exp(n, n, 1);
    }
}

void steps1(mpz_t n, uint64_t k)
{
    while (k-- > 0)
        step1(n);
}

uint64_t distance1(const mpz_t start)
{
    num n;
    mpz_set(n.v, start);
    uint64_t s = 0;
    while (mpz_cmp_ui(n.v, 1) != 0) {
        if (mpz_even_p(n.v)) {  // a run of zeros at once
            mp_bitcnt_t z = mpz_scan1(n.v, 0);
            mpz_tdiv_q_2exp(n.v, n.v, z);
            s += z;
        } else {
            step1(n.v);
            s++;
        }
    }
    return s;
}

// Steps both walkers, the further one first, and compares after every step.
void meet1(const mpz_t A, const mpz_t B, uint64_t *sa, uint64_t *sb, mpz_t m)
{
    uint64_t da = distance1(A), db = distance1(B);
    num x, y;
    mpz_set(x.v, A);
    mpz_set(y.v, B);
    *sa = *sb = 0;
    for (; da - *sa > db - *sb; ++*sa)
        step1(x.v);
    for (; db - *sb > da - *sa; ++*sb)
        step1(y.v);
    for (; mpz_cmp(x.v, y.v) != 0; ++*sa, ++*sb) {
        step1(x.v);
        step1(y.v);
    }
    mpz_set(m, x.v);
}

struct start {
    std::string name, decimal;
};

// A random start of exactly `bits` bits.
std::string random_start(unsigned bits, unsigned long seed)
{
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, seed);
    num n;
    mpz_urandomb(n.v, rs, bits);
    mpz_setbit(n.v, bits - 1);
    gmp_randclear(rs);
    return decimal(n.v);
}

// 2^k + add (add may be -1) or 3^k.
std::string power(unsigned base, unsigned k, long add)
{
    num n;
    mpz_ui_pow_ui(n.v, base, k);
    if (add >= 0)
        mpz_add_ui(n.v, n.v, (unsigned long)add);
    else
        mpz_sub_ui(n.v, n.v, (unsigned long)-add);
    return decimal(n.v);
}

std::vector<start> starts()
{
    std::vector<start> s;
    const unsigned sizes[] = {65, 66, 100, 127, 128, 129, 130, 193, 500, 1000, 2048, 4096};
    for (unsigned bits : sizes)
        for (unsigned long seed = 1; seed <= 3; seed++)
            s.push_back({"random " + std::to_string(bits) + " bits, seed " + std::to_string(seed),
                         random_start(bits, seed * 1000 + bits)});
    const unsigned ks[] = {63, 64, 65, 127, 128, 129, 256, 1000, 4000};
    for (unsigned k : ks) {
        std::string e = std::to_string(k);
        s.push_back({"2^" + e + " - 1", power(2, k, -1)});
        s.push_back({"2^" + e, power(2, k, 0)});
        s.push_back({"2^" + e + " + 1", power(2, k, 1)});
        s.push_back({"3^" + e, power(3, k, 0)});
    }
    // Long runs of ones with a hole, which end word blocks at 40 triplings.
    num n;
    for (unsigned bits : {100u, 150u, 200u}) {
        mpz_ui_pow_ui(n.v, 2, bits);
        mpz_sub_ui(n.v, n.v, 1);
        mpz_clrbit(n.v, bits / 2);
        s.push_back({"2^" + std::to_string(bits) + " - 1 - 2^" + std::to_string(bits / 2), decimal(n.v)});
    }
    return s;
}

// A word block whose result is two words shorter than the room it was
// worked in (63 halvings and one tripling take 2^200 + 2^63 from four words
// to three, in a room of five) leaves a number without zero words at its
// top, which every GMP call after it needs.
TEST(big_walks, word_block_leaves_no_zero_words_on_top)
{
    num n(power(2, 200, 0)), ref;
    mpz_setbit(n.v, 63);
    mpz_set(ref.v, n.v);
    big_block k = big_read_block(mpz_getlimbn(n.v, 0), 1000, 63);
    big_apply(n.v, k);
    steps1(ref.v, k.steps);
    ASSERT_EQ(mpz_size(ref.v), 3u);
    EXPECT_EQ(mpz_size(n.v), 3u);
    EXPECT_EQ(mpz_sizeinbase(n.v, 2), mpz_sizeinbase(ref.v, 2));
    EXPECT_EQ(mpz_cmp(n.v, ref.v), 0) << text(n.v);
}

TEST(big_walks, distance_is_that_of_single_steps)
{
    for (const start &t : starts()) {
        num n(t.decimal);
        EXPECT_EQ(big_distance(n.v), distance1(n.v)) << t.name;
    }
    for (unsigned long small : {1ul, 2ul, 3ul, 27ul, ~0ul}) {
        num n;
        mpz_set_ui(n.v, small);
        EXPECT_EQ(big_distance(n.v), distance1(n.v)) << small;
    }
}

TEST(big_walks, descend_stops_at_the_first_value_below_2_64)
{
    std::vector<start> s = starts();
    s.push_back({"2^64 + 2^63 - 1", power(2, 64, (long)(~0ul >> 1))});
    s.push_back({"2^65 + 1", power(2, 65, 1)});
    num two64(power(2, 64, 0)), two63(power(2, 63, 0));
    for (const start &t : s) {
        num n(t.decimal), m(t.decimal);
        if (mpz_cmp(n.v, two64.v) < 0)
            continue;
        uint64_t k = big_descend(n.v);
        // The reference stops at the first value below 2^64.
        uint64_t s1 = 0;
        for (; mpz_cmp(m.v, two64.v) >= 0; s1++)
            step1(m.v);
        EXPECT_EQ(k, s1) << t.name;
        EXPECT_EQ(mpz_cmp(n.v, m.v), 0) << t.name << ": " << text(n.v) << " for " << text(m.v);
        EXPECT_GE(mpz_cmp(n.v, two63.v), 0) << t.name;
    }
}

TEST(big_walks, steps_is_that_many_single_steps)
{
    const start chosen[] = {
        {"27", "27"},
        {"2^64 - 1", power(2, 64, -1)},
        {"random 65 bits", random_start(65, 7)},
        {"random 200 bits", random_start(200, 8)},
        {"random 1000 bits", random_start(1000, 9)},
        {"random 4096 bits", random_start(4096, 10)},
        {"2^129 - 1", power(2, 129, -1)},
        {"2^1000", power(2, 1000, 0)},
        {"3^1000", power(3, 1000, 0)},
    };
    for (const start &t : chosen) {
        num n(t.decimal);
        uint64_t d = distance1(n.v);
        // Short walks, lengths about a word block or a leaf, and the walk to
        // 1 and round the cycle past it.
        std::vector<uint64_t> ks = {0, 1, 2, 39, 40, 41, 62, 63, 64, 65, 127, 128, 129, 1000, 2047, 2048, 4097,
                                    d / 2, d - 1, d, d + 1, d + 2, d + 3, d + 100};
        std::sort(ks.begin(), ks.end());
        num ref(t.decimal), v;
        uint64_t at = 0;
        for (uint64_t k : ks) {
            steps1(ref.v, k - at);
            at = k;
            mpz_set(v.v, n.v);
            big_steps(v.v, k);
            EXPECT_EQ(mpz_cmp(v.v, ref.v), 0) << t.name << ", " << k << " steps: " << text(v.v) << " for "
                                              << text(ref.v);
        }
    }
}

// Walks back from 2X, X = 4 (mod 6) above 2^128, choosing a predecessor at
// random: 2u, or (u - 1) / 3 where u = 4 (mod 6). The start reached and
// (X - 1) / 3 meet at X.
std::vector<start> pair_meeting_at(unsigned bits, unsigned back, unsigned long seed)
{
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, seed);
    num x, u, a;
    mpz_ui_pow_ui(x.v, 2, bits);
    mpz_add_ui(x.v, x.v, seed);
    mpz_add_ui(x.v, x.v, (4 + 6 - mpz_fdiv_ui(x.v, 6)) % 6);
    meeting_at(x.v, back, [&](unsigned) { return gmp_urandomb_ui(rs, 1) != 0; }, a.v, u.v);
    gmp_randclear(rs);
    std::string name = "meeting at 2^" + std::to_string(bits) + " + ...";
    return {{name, decimal(a.v)}, {name, decimal(u.v)}, {name, decimal(x.v)}};
}

struct pair_case {
    std::string name, a, b, m;  // m: the meeting value where the pair was built for one
};

std::vector<pair_case> pairs()
{
    std::vector<pair_case> p;
    for (unsigned bits : {65u, 129u, 700u, 3000u})
        for (unsigned long seed = 1; seed <= 2; seed++)
            p.push_back({"random pair of " + std::to_string(bits) + " bits", random_start(bits, seed),
                         random_start(bits, seed + 100), ""});
    p.push_back({"65 bits and 4096 bits", random_start(65, 3), random_start(4096, 4), ""});
    std::string big = random_start(2000, 5);
    for (std::string small : {"1", "27", "18446744073709551615"}) {
        p.push_back({"big and " + small, big, small, ""});
        p.push_back({small + " and big", small, big, ""});
    }
    p.push_back({"equal starts", big, big, ""});
    // B on A's trajectory, and A on B's.
    for (uint64_t k : {1u, 64u, 1000u, 5000u}) {
        num n(big);
        steps1(n.v, k);
        p.push_back({"big and " + std::to_string(k) + " steps on", big, decimal(n.v), ""});
        p.push_back({std::to_string(k) + " steps on and big", decimal(n.v), big, ""});
    }
    for (unsigned bits : {129u, 200u, 1000u})
        for (unsigned back : {5u, 60u}) {
            std::vector<start> t = pair_meeting_at(bits, back, bits + back);
            std::string name = t[0].name + ", " + std::to_string(back) + " steps back";
            p.push_back({name, t[0].decimal, t[1].decimal, t[2].decimal});
            p.push_back({name + ", swapped", t[1].decimal, t[0].decimal, t[2].decimal});
        }
    return p;
}

TEST(big_walks, meet_is_where_single_steps_meet)
{
    for (const pair_case &c : pairs()) {
        num a(c.a), b(c.b), m1;
        uint64_t sa1, sb1;
        meet1(a.v, b.v, &sa1, &sb1, m1.v);
        if (!c.m.empty()) {
            num m(c.m);
            ASSERT_EQ(mpz_cmp(m1.v, m.v), 0) << c.name << ": the pair was built to meet at " << text(m.v);
        }
        uint64_t da = distance1(a.v), db = distance1(b.v);
        big_meeting out;
        mpz_init(out.m);
        big_meet(a.v, b.v, (int64_t)da - (int64_t)db, &out);
        EXPECT_EQ(out.sa, sa1) << c.name;
        EXPECT_EQ(out.sb, sb1) << c.name;
        EXPECT_EQ(mpz_cmp(out.m, m1.v), 0) << c.name << ": " << text(out.m) << " for " << text(m1.v);
        mpz_set_ui(out.m, 0);
        out.sa = out.sb = 0;
        EXPECT_EQ(big_meet_pair(a.v, b.v, &out), distance1(m1.v)) << c.name;
        EXPECT_EQ(out.sa, sa1) << c.name;
        EXPECT_EQ(out.sb, sb1) << c.name;
        EXPECT_EQ(mpz_cmp(out.m, m1.v), 0) << c.name;
        mpz_clear(out.m);
    }
}

// Numbers of the size the programs will take, where the top blocks span
// thousands of steps; a few seconds in all.
TEST(big_walks, pair_of_ten_thousand_digits)
{
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, 10000);
    num low, a, b, m1;
    mpz_ui_pow_ui(low.v, 10, 9999);
    mpz_urandomm(a.v, rs, low.v);
    mpz_urandomm(b.v, rs, low.v);
    mpz_add(a.v, a.v, low.v);
    mpz_add(b.v, b.v, low.v);
    gmp_randclear(rs);
    uint64_t sa1, sb1;
    meet1(a.v, b.v, &sa1, &sb1, m1.v);
    uint64_t da = distance1(a.v), db = distance1(b.v);
    EXPECT_EQ(big_distance(a.v), da);
    EXPECT_EQ(big_distance(b.v), db);
    big_meeting out;
    mpz_init(out.m);
    big_meet(a.v, b.v, (int64_t)da - (int64_t)db, &out);
    EXPECT_EQ(out.sa, sa1);
    EXPECT_EQ(out.sb, sb1);
    EXPECT_EQ(mpz_cmp(out.m, m1.v), 0) << text(out.m) << " for " << text(m1.v);
    mpz_clear(out.m);
}

}  // namespace
