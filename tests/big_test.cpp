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
    // Long runs taken at once, from 129 bits on, above a high part q: of
    // ones (q 2^k - 1), and of zeros above a 1 (q 2^k + 1); q odd, even
    // (the run is then longer than k) and of two words; runs of 128 bits
    // (not taken at once), 129 and more.
    num n;
    for (unsigned k : {128u, 129u, 130u, 500u, 4000u})
        for (unsigned long q : {3ul, 6ul, 5ul << 40})
            for (int r : {-1, 1}) {
                mpz_set_ui(n.v, q);
                if (q > 100)
                    mpz_mul_2exp(n.v, n.v, 30), mpz_add_ui(n.v, n.v, 7);
                mpz_mul_2exp(n.v, n.v, k);
                if (r < 0)
                    mpz_sub_ui(n.v, n.v, 1);
                else
                    mpz_add_ui(n.v, n.v, 1);
                s.push_back({"q 2^" + std::to_string(k) + (r < 0 ? " - 1" : " + 1") + ", q " + std::to_string(q),
                             decimal(n.v)});
            }
    // Long runs of ones with a hole, which end word blocks at 40 triplings.
    for (unsigned bits : {100u, 150u, 200u}) {
        mpz_ui_pow_ui(n.v, 2, bits);
        mpz_sub_ui(n.v, n.v, 1);
        mpz_clrbit(n.v, bits / 2);
        s.push_back({"2^" + std::to_string(bits) + " - 1 - 2^" + std::to_string(bits / 2), decimal(n.v)});
    }
    return s;
}

// The join x 2^k + y, into y itself and into a number of its own, against
// GMP's: shifts by whole words and by bits, y below 2^k, across it and
// past x 2^k, zero operands, of every kind, and a carry that runs through
// all of x (all ones, plus one).
TEST(big_walks, shift_add_is_gmps)
{
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, 11);
    for (uint64_t k : {0ul, 1ul, 63ul, 64ul, 65ul, 64ul * 9 + 13, 64ul * 300})
        for (size_t yn : {0ul, 1ul, 9ul, 10ul, 700ul})
            for (size_t xn : {0ul, 1ul, 9ul, 500ul})
                for (int kind = 0; kind < 3; kind++) {
                    num x, y, r, ref;
                    auto make = [&](mpz_t v, size_t limbs) {
                        if (kind == 0)
                            mpz_urandomb(v, rs, 64 * limbs);
                        else if (kind == 1)
                            mpz_rrandomb(v, rs, 64 * limbs);
                        else {
                            mpz_set_ui(v, 0);
                            if (limbs)
                                mpz_setbit(v, 64 * limbs), mpz_sub_ui(v, v, 1);
                        }
                    };
                    make(x.v, xn);
                    make(y.v, yn);
                    std::string at = std::to_string(xn) + " limbs 2^" + std::to_string(k) + " + " +
                                     std::to_string(yn) + " limbs, kind " + std::to_string(kind);
                    mpz_mul_2exp(ref.v, x.v, k);
                    mpz_add(ref.v, ref.v, y.v);
                    mpz_set_ui(r.v, 99);
                    big_shift_add(r.v, x.v, k, y.v);
                    ASSERT_EQ(mpz_cmp(r.v, ref.v), 0) << at;
                    big_shift_add(y.v, x.v, k, y.v);
                    ASSERT_EQ(mpz_cmp(y.v, ref.v), 0) << at << ", into y";
                }
    num x, y, ref;
    mpz_setbit(x.v, 64 * 500);
    mpz_sub_ui(x.v, x.v, 1);
    mpz_set_ui(y.v, 1);
    mpz_add(ref.v, x.v, y.v);
    big_shift_add(y.v, x.v, 0, y.v);
    EXPECT_EQ(mpz_cmp(y.v, ref.v), 0);
    gmp_randclear(rs);
}

// A leaf against single steps: for its bits of every kind (random, all
// ones, where blocks end at 40 triplings and the value climbs, zero, one,
// runs of ones and zeros, a single top bit) and limits that cut it short
// or not, the map takes w to the value that many steps on, with its
// halvings and 3^(its triplings); and it stops only at the limit or at
// L - 1 halvings, past which the bits are not known.
TEST(big_walks, leaf_is_that_many_single_steps)
{
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, 12);
    const uint64_t L = BIG_LEAF_BITS;
    for (int kind = 0; kind < 6; kind++)
        for (uint64_t limit : {0ul, 1ul, 21ul, 22ul, 500ul, 3 * L, ~0ul}) {
            num w;
            if (kind == 0)
                mpz_urandomb(w.v, rs, L);
            else if (kind == 1)
                mpz_setbit(w.v, L), mpz_sub_ui(w.v, w.v, 1);
            else if (kind == 3)
                mpz_set_ui(w.v, 1);
            else if (kind == 4)
                mpz_rrandomb(w.v, rs, L);
            else if (kind == 5)
                mpz_setbit(w.v, L - 1);
            std::string at = "kind " + std::to_string(kind) + ", limit " + std::to_string(limit);
            big_map r;
            big_map_init(&r);
            uint64_t triplings = big_leaf(&r, w.v, L, limit);
            // The same steps one at a time, counted.
            num v, p;
            mpz_set(v.v, w.v);
            uint64_t a = 0, b = 0;
            for (uint64_t i = 0; i < r.steps; i++) {
                if (mpz_odd_p(v.v))
                    a++;
                else
                    b++;
                step1(v.v);
            }
            mpz_ui_pow_ui(p.v, 3, a);
            EXPECT_EQ(mpz_cmp(r.img, v.v), 0) << at;
            EXPECT_EQ(mpz_cmp(r.p, p.v), 0) << at;
            EXPECT_EQ(r.b, b) << at;
            EXPECT_EQ(triplings, a) << at;
            EXPECT_LE(b, L - 1) << at;
            EXPECT_TRUE(r.steps == limit || b == L - 1) << at;
            big_map_clear(&r);
        }
    gmp_randclear(rs);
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

// A word block against single steps: for words of every kind (random, runs
// of ones that end blocks at 40 triplings, runs of zeros, few bits), every
// room of halvings and limits about a block's length, the block's map
// takes any value with those low bits where its steps do, and it ends only
// where a rule ends it: at the limit, at an odd step past 40 triplings, or
// at a halving past `most`.
TEST(big_walks, word_block_is_that_many_single_steps)
{
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, 64);
    std::vector<uint64_t> words = {0, 1, 2, 3, 7, 27, 255, 256, ~0ul, ~0ul - 1, ~0ul << 1, 1ul << 63, 0x5555555555555555};
    num r;
    for (int i = 0; i < 300; i++) {
        mpz_urandomb(r.v, rs, 64);
        words.push_back(mpz_get_ui(r.v));
    }
    for (uint64_t w : words)
        for (unsigned most : {1u, 7u, 8u, 9u, 10u, 11u, 12u, 16u, 22u, 40u, 62u, 63u})
            for (uint64_t limit : {0ul, 1ul, 15ul, 16ul, 17ul, 21ul, 22ul, 23ul, 47ul, 48ul, 102ul, 103ul, 1000ul}) {
                big_block k = big_read_block(w, limit, most);
                std::string at = std::to_string(w) + ", most " + std::to_string(most) + ", limit " + std::to_string(limit);
                ASSERT_LE(k.steps, limit) << at;
                ASSERT_LE(k.b, most) << at;
                ASSERT_LE(k.a, 40u) << at;
                ASSERT_EQ(k.steps, (uint64_t)k.a + k.b) << at;
                // n = w + 2^64 h for a random h: (mul n + c) / 2^b, exactly.
                num n, ref, mapped, c;
                mpz_urandomb(n.v, rs, 100);
                mpz_mul_2exp(n.v, n.v, 64);
                mpz_add_ui(n.v, n.v, w);
                if (mpz_sgn(n.v) == 0)
                    continue;
                mpz_set(ref.v, n.v);
                steps1(ref.v, k.steps);
                mpz_set_ui(c.v, (unsigned long)(k.c >> 64));
                mpz_mul_2exp(c.v, c.v, 64);
                mpz_add_ui(c.v, c.v, (unsigned long)k.c);
                mpz_mul_ui(mapped.v, n.v, k.mul);
                mpz_add(mapped.v, mapped.v, c.v);
                ASSERT_EQ(mpz_scan1(mapped.v, 0) >= k.b, true) << at;
                mpz_tdiv_q_2exp(mapped.v, mapped.v, k.b);
                ASSERT_EQ(mpz_cmp(mapped.v, ref.v), 0) << at;
                // The next step is one the block may not take.
                bool odd = mpz_odd_p(ref.v);
                EXPECT_TRUE(k.steps == limit || (odd && k.a == 40) || (!odd && k.b == most)) << at;
            }
    gmp_randclear(rs);
}

#ifdef BIG_RESIDUES
// Products by residues (the long products of a walk on two threads)
// against GMP's own, with a helper and without one: operands of 1 to
// 5 BIG_RESIDUE_LIMBS limbs in every balance; all ones, a power of two, and operands whose
// residue mod B^n - 1 is 0 or a single limb (x = B^n s + t), where the
// residue mod B^n - 1 is worked out without GMP's function for it.
TEST(big_walks, products_by_residues_are_gmps)
{
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, 2);
    for (int helpers : {0, 1}) {
        if (helpers)
            big_helpers_start(helpers);
        num x, y, r, ref;
        int taken = 0;
        for (int i = 0; i < 400; i++) {
            // (sizes from the threshold, so that most products take it)
            const unsigned long most = 5 * BIG_RESIDUE_LIMBS;
            unsigned long xn = 1 + gmp_urandomm_ui(rs, most), yn = 1 + gmp_urandomm_ui(rs, i % 2 ? most : 300);
            switch (i % 5) {
            case 0:
                mpz_rrandomb(x.v, rs, 64 * xn);
                mpz_rrandomb(y.v, rs, 64 * yn);
                break;
            case 1:  // all ones
                mpz_set_ui(x.v, 1);
                mpz_mul_2exp(x.v, x.v, 64 * xn);
                mpz_sub_ui(x.v, x.v, 1);
                mpz_urandomb(y.v, rs, 64 * yn);
                break;
            case 2:  // a power of two
                mpz_set_ui(x.v, 1);
                mpz_mul_2exp(x.v, x.v, 64 * xn - 1);
                mpz_urandomb(y.v, rs, 64 * yn);
                break;
            default: {  // x = B^n s + t, n the residues' own for these lengths
                mp_size_t n = (__gmpn_mulmod_bnm1_next_size((mp_size_t)(xn + yn)) + 1) / 2;
                mpz_set_ui(x.v, i % 5 == 3 ? 1 : 5);
                mpz_mul_2exp(x.v, x.v, 64 * (mp_bitcnt_t)n);
                if (i % 5 == 3)
                    mpz_sub_ui(x.v, x.v, 1);  // B^n - 1: the residue is 0
                else
                    mpz_add_ui(x.v, x.v, 3);
                mpz_urandomb(y.v, rs, 64 * yn);
            }
            }
            if (mpz_sgn(y.v) == 0)
                mpz_set_ui(y.v, 1);
            if (i % 3 == 0)
                mpz_swap(x.v, y.v);
            mpz_mul(ref.v, x.v, y.v);
            if (big_mul_residues(r.v, x.v, y.v)) {
                taken++;
                ASSERT_EQ(mpz_cmp(r.v, ref.v), 0) << "limbs " << mpz_size(x.v) << " by " << mpz_size(y.v);
            }
        }
        EXPECT_GT(taken, 300);
        // The residue mod B^n - 1 alone, where the operands' limbs are too
        // few for GMP's function (a folded operand of one limb).
        for (mp_size_t n : {1000, 1024, 4096}) {
            num m, got;
            mpz_set_ui(m.v, 1);
            mpz_mul_2exp(m.v, m.v, 64 * (mp_bitcnt_t)n);
            mpz_sub_ui(m.v, m.v, 1);
            mpz_set_ui(x.v, 7);
            mpz_mul_2exp(x.v, x.v, 64 * (mp_bitcnt_t)n);
            mpz_add_ui(x.v, x.v, 9);  // folds to 16
            mpz_urandomb(y.v, rs, 64 * 100);
            mp_limb_t *d = mpz_limbs_write(got.v, n);
            big_minus_residue(d, n, mpz_limbs_read(x.v), (mp_size_t)mpz_size(x.v), mpz_limbs_read(y.v),
                              (mp_size_t)mpz_size(y.v));
            mpz_limbs_finish(got.v, n);
            mpz_mul(ref.v, x.v, y.v);
            mpz_sub(ref.v, ref.v, got.v);
            EXPECT_TRUE(mpz_divisible_p(ref.v, m.v)) << n;
            EXPECT_LT(mpz_cmp(got.v, m.v), 1) << n;
        }
        if (helpers)
            big_helpers_stop();
    }
    gmp_randclear(rs);
}
#endif

#ifdef BIG_RESIDUES
// The n of the residues that big_mul_residues takes for a product of L
// limbs: half of GMP's length for one mod B^2n - 1.
mp_size_t residue_limbs(mp_size_t L)
{
    return (__gmpn_mulmod_bnm1_next_size(L) + 1) / 2;
}

// r = B^n + 1 or B^n - 1.
void b_power(mpz_t r, mp_size_t n, int plus_one)
{
    mpz_set_ui(r, 1);
    mpz_mul_2exp(r, r, 64 * (mp_bitcnt_t)n);
    if (plus_one)
        mpz_add_ui(r, r, 1);
    else
        mpz_sub_ui(r, r, 1);
}

// A random number of exactly `limbs` limbs.
void random_limbs(mpz_t r, gmp_randstate_t rs, mp_size_t limbs)
{
    mpz_urandomb(r, rs, 64 * (mp_bitcnt_t)limbs);
    mpz_setbit(r, 64 * (mp_bitcnt_t)limbs - 1);
}

// y = -1/x mod B^n + 1; false where x has no inverse there.
bool minus_inverse(mpz_t y, const mpz_t x, mp_size_t n)
{
    num m;
    b_power(m.v, n, 1);
    if (!mpz_invert(y, x, m.v))
        return false;
    mpz_sub(y, m.v, y);
    return true;
}

// x y mod B^n + 1 (plus_one) or B^n - 1.
void product_mod(mpz_t r, const mpz_t x, const mpz_t y, mp_size_t n, int plus_one)
{
    num m;
    b_power(m.v, n, plus_one);
    mpz_mul(r, x, y);
    mpz_mod(r, r, m.v);
}

// Stops the helpers however the test ends.
struct helpers_running {
    explicit helpers_running(int n) { big_helpers_start(n); }
    ~helpers_running() { big_helpers_stop(); }
};

struct residue_case {
    std::string name;
    int kind;
    mp_size_t n;
    num x, y;
};

// The kinds of product at an end of its residues.
enum {
    MINUS_ONE,           // x y = -1 mod B^n + 1: GMP's residue is B^n, a top limb of 1 over n zeros
    MINUS_ONE_AND_ZERO,  // and x y = 0 mod B^n - 1: GMP's residue there is B^n - 1
    ZERO,                // x y = 0 mod B^n + 1
    KINDS
};

// Operands of that kind for a product of L limbs (their n is L's), or false
// where the kind cannot be had at that length.
bool residue_ends(int kind, mp_size_t L, gmp_randstate_t rs, residue_case *c)
{
    mp_size_t n = residue_limbs(L);
    c->kind = kind;
    c->n = n;
    switch (kind) {
    case MINUS_ONE:  // x at random, y = -1/x, of n limbs
        do
            random_limbs(c->x.v, rs, L - n);
        while (!minus_inverse(c->y.v, c->x.v, n) || (mp_size_t)mpz_size(c->y.v) != n);
        break;
    case MINUS_ONE_AND_ZERO:
        // The one product below B^2n - 1 that is both, (B^n - 1)(B^n / 2 +
        // 1), has 2n limbs: a length of 2n must take this n.
        if (residue_limbs(2 * n) != n)
            return false;
        b_power(c->x.v, n, 0);
        mpz_set_ui(c->y.v, 1);
        mpz_mul_2exp(c->y.v, c->y.v, 64 * (mp_bitcnt_t)n - 1);
        mpz_add_ui(c->y.v, c->y.v, 1);
        break;
    default:  // x at random, y = B^n + 1
        random_limbs(c->x.v, rs, L - n - 1);
        b_power(c->y.v, n, 1);
    }
    c->name = std::string(kind == MINUS_ONE ? "-1 mod B^n + 1"
                          : kind == ZERO    ? "0 mod B^n + 1"
                                            : "-1 mod B^n + 1 and 0 mod B^n - 1") +
              ", n " + std::to_string(n) + ", limbs " + std::to_string(mpz_size(c->x.v)) + " by " +
              std::to_string(mpz_size(c->y.v));
    return true;
}
#endif

// A product whose residue mod B^n + 1 is -1 is written by GMP as B^n, a top
// limb of 1 over n zeros, and bringing the residues together must add that
// limb in; random operands all but never have it. Products built to have
// it, alone and with a residue of 0 mod B^n - 1 (written B^n - 1), and
// products of 0 mod B^n + 1, against GMP's own: every product length from
// 8 limbs below BIG_RESIDUE_LIMBS to 300 above it, over lengths whose n
// GMP's transform takes and lengths whose n it is not given (k < 4), and
// some longer ones, which must be taken.
TEST(big_walks, products_with_residues_at_their_ends_are_gmps)
{
#ifndef BIG_RESIDUES
    GTEST_SKIP() << "this build takes no products by residues: GMP's functions for them were not found";
#else
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, 3);
    std::vector<mp_size_t> lengths;
    for (mp_size_t L = BIG_RESIDUE_LIMBS - 8; L <= BIG_RESIDUE_LIMBS + 300; L++)
        lengths.push_back(L);
    for (mp_size_t L : {1700, 2048, 4097, 16385, 65537})
        lengths.push_back(L);
    std::vector<residue_case> cases;
    for (int kind = 0; kind < KINDS; kind++) {
        mp_size_t last_n = 0;
        for (mp_size_t L : lengths) {
            residue_case c;
            if (!residue_ends(kind, L, rs, &c) || c.n == last_n)
                continue;
            if (kind == MINUS_ONE_AND_ZERO)
                last_n = c.n;  // one product for each n
            // Built as meant: its length takes that n, and its residues
            // are those of its kind.
            num plus, minus;
            ASSERT_EQ(residue_limbs((mp_size_t)(mpz_size(c.x.v) + mpz_size(c.y.v))), c.n) << c.name;
            product_mod(plus.v, c.x.v, c.y.v, c.n, 1);
            product_mod(minus.v, c.x.v, c.y.v, c.n, 0);
            if (kind == ZERO) {
                ASSERT_EQ(mpz_sgn(plus.v), 0) << c.name;
            } else {
                mpz_add_ui(plus.v, plus.v, 1);
                num m;
                b_power(m.v, c.n, 1);
                ASSERT_EQ(mpz_cmp(plus.v, m.v), 0) << c.name;
            }
            if (kind == MINUS_ONE_AND_ZERO) {
                ASSERT_EQ(mpz_sgn(minus.v), 0) << c.name;
            }
            cases.push_back(c);
        }
    }
    gmp_randclear(rs);
    int taken[KINDS] = {};
    for (int helpers : {0, 1}) {
        helpers_running running(helpers);
        for (const residue_case &c : cases) {
            num r, ref;
            mpz_mul(ref.v, c.x.v, c.y.v);
            bool by_residues = false;
            for (int swap : {0, 1}) {
                const __mpz_struct *x = swap ? c.y.v : c.x.v, *y = swap ? c.x.v : c.y.v;
                if (big_mul_residues(r.v, x, y)) {
                    by_residues = true;
                    EXPECT_EQ(mpz_cmp(r.v, ref.v), 0) << c.name << (swap ? ", swapped" : "");
                }
                if (helpers) {  // as a walk takes it: by residues or an operand cut in two
                    mpz_set_ui(r.v, 0);
                    big_mul(r.v, x, y);
                    EXPECT_EQ(mpz_cmp(r.v, ref.v), 0) << c.name << (swap ? ", swapped" : "") << ", big_mul";
                }
            }
            taken[c.kind] += by_residues;
            if (mpz_size(c.x.v) + mpz_size(c.y.v) >= 2 * BIG_RESIDUE_LIMBS) {
                EXPECT_TRUE(by_residues) << c.name << ": not taken by residues";
            }
        }
    }
    for (int kind = 0; kind < KINDS; kind++)
        EXPECT_GT(taken[kind], 0) << "kind " << kind << ": no product taken by residues";
#endif
}

// The same end in a whole walk: a start whose first long product, 3^a of
// the map of the low half of its first block's bits by the upper half
// (big_dc_block), is -1 mod B^n + 1, walked to 1 with a helper, so that
// the product goes by residues, against single steps.
TEST(big_walks, walk_whose_first_long_product_is_minus_one_by_residues)
{
#ifndef BIG_RESIDUES
    GTEST_SKIP() << "this build takes no products by residues: GMP's functions for them were not found";
#else
    helpers_running running(1);
    if (big_started == 0)
        GTEST_SKIP() << "no helper thread could be had: a walk takes no products by residues";
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, 864);
    // The start is top 2^L + hi 2^h + lo, top of 64 to 127 bits: big_walk's
    // first block reads its L low bits, and maps their h low bits, lo,
    // first. hi's limbs and those of that map's 3^a (about 0.8 of lo's)
    // make a product of about 1700 limbs: n is 864 with the GMP this was
    // written against.
    const uint64_t L = 64 * 1894, h = L / 2 / 64 * 64;
    const mp_size_t hi_limbs = (mp_size_t)((L - h) / 64);
    num lo, p, hi, top, start, j, m;
    mpz_urandomb(lo.v, rs, h);
    big_map first;
    big_map_init(&first);
    big_dc_block(&first, lo.v, h, ~(uint64_t)0);
    mpz_set(p.v, first.p);
    big_map_clear(&first);
    mp_size_t n = residue_limbs((mp_size_t)mpz_size(p.v) + hi_limbs);
    // hi = -1/3^a mod B^n + 1, plus a multiple j of B^n + 1 that makes it
    // hi_limbs long: j below B^(hi_limbs - n) / 2, and not below a quarter.
    ASSERT_GT(hi_limbs, n);
    ASSERT_TRUE(minus_inverse(hi.v, p.v, n));
    mpz_urandomb(j.v, rs, 64 * (mp_bitcnt_t)(hi_limbs - n) - 1);
    mpz_setbit(j.v, 64 * (mp_bitcnt_t)(hi_limbs - n) - 2);
    b_power(m.v, n, 1);
    mpz_addmul(hi.v, j.v, m.v);
    ASSERT_EQ((mp_size_t)mpz_size(hi.v), hi_limbs);
    ASSERT_EQ(residue_limbs((mp_size_t)(mpz_size(p.v) + mpz_size(hi.v))), n);
    num r;
    product_mod(r.v, p.v, hi.v, n, 1);
    mpz_add_ui(r.v, r.v, 1);
    ASSERT_EQ(mpz_cmp(r.v, m.v), 0);
    mpz_urandomb(top.v, rs, 100);
    mpz_setbit(top.v, 99);
    mpz_mul_2exp(start.v, top.v, L - h);
    mpz_add(start.v, start.v, hi.v);
    mpz_mul_2exp(start.v, start.v, h);
    mpz_add(start.v, start.v, lo.v);
    gmp_randclear(rs);
    EXPECT_EQ(big_distance(start.v), distance1(start.v)) << "n " << n;
#endif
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
        // Runs taken at once, cut short by the limit at every length (inside
        // a turn of 2 steps or of 3), and runs above BIG_DC_BITS, whose
        // values 3^20000 - 1 and 3^10000 + 1 are walked by blocks after.
        {"2^1000 - 1", power(2, 1000, -1)},
        {"2^1000 + 1", power(2, 1000, 1)},
        {"2^20000 - 1", power(2, 20000, -1)},
        {"2^40000 + 1", power(2, 40000, 1)},
    };
    for (const start &t : chosen) {
        num n(t.decimal);
        uint64_t d = distance1(n.v);
        // Short walks, lengths about a word block or a leaf, and the walk to
        // 1 and round the cycle past it.
        std::vector<uint64_t> ks = {0,     1,     2,     39,    40,    41,    62,     63,     64,     65,    127,
                                    128,   129,   257,   258,   1000,  1499,  1500,   1501,   1502,   1999,  2000,
                                    2001,  2047,  2048,  4097,  39999, 40000, 40001,  59999,  60000,  60001, 60002,
                                    d / 2, d - 1, d,     d + 1, d + 2, d + 3, d + 100};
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

// 3^e by big_pow3, whose squarings split as the walk's products do,
// against GMP's own on 1, 2, 3, 8 and 16 threads: exponents about the
// least that squares by big_mul, odd and even, and up to squares of a
// million bits, split by pieces, by points and by the transform.
TEST(big_walks, powers_of_three_on_any_threads_are_gmps)
{
    const uint64_t least = 2 * (uint64_t)BIG_PAR_BITS;
    const uint64_t es[] = {0, 1, 2, least - 1, least, least + 1, 2 * least + 1, 100001, (1 << 20) + 3};
    for (int threads : {1, 2, 3, 8, 16}) {
        helpers_running running(threads - 1);
        for (uint64_t e : es) {
            num r, ref;
            mpz_set_ui(r.v, 5);
            big_pow3(r.v, e);
            mpz_ui_pow_ui(ref.v, 3, e);
            EXPECT_EQ(mpz_cmp(r.v, ref.v), 0) << "3^" << e << " on " << threads << " threads";
        }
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
