// Walks of starts of any size, held in GMP integers: a start of a million
// decimal digits goes down to 1 in seconds, where one step at a time would
// take hours.
//
// The contract, for every n >= 1 (mpz_t values, never negative):
//  - big_descend(n), n >= 2^64: n becomes the first value of its trajectory
//    below 2^64 (so one in [2^63, 2^64)), and the steps to it are returned.
//    Every value passed over on the way is 2^64 or more: none of the values
//    that markmeet marks is skipped.
//  - big_steps(n, k): n becomes the value k steps on. Past 1 the map goes on
//    round 1 -> 4 -> 2 -> 1.
//  - big_distance(n): the steps from n to its first 1.
//  - big_meet(A, B, d, out), with d = big_distance(A) - big_distance(B): the
//    first value M of B's trajectory that lies on A's, and its step indexes
//    SA and SB on the two trajectories.
//  - big_meet_pair(A, B, out): the same for any pair, d worked out.
//  - big_shifted(ma, ka, mb, kb, out): from the meeting of ma and mb, that
//    of ma 2^ka and mb 2^kb, whose trajectories are ka and kb halvings
//    down to ma and mb, then theirs. The meeting value is out->m
//    2^out->shift, which may be far too long to write out.
// No value on the way is ever cut short: walks that climb past 2^128 from
// below go on in GMP.
//
// How: the parities of the next steps of n depend on its low bits alone.
// While fewer halvings have happened than there are known low bits, a run
// of steps is one affine map, n -> (3^a n + c) / 2^b, read off those bits:
//  - a word block: the steps that one word decides (b < 64, 3^a below 2^64),
//    applied with one shift, one multiply by a word and a 128-bit add (in a
//    leaf, the shift put off: big_leaf);
//  - a block of L bits, by divide and conquer: the map of the low L/2 bits,
//    then the map of the L - b1 bits the first leaves known, each held by
//    3^a, b and the image of the bits it was read from, so that three
//    products compose them (big_dc_block). Leaves of BIG_LEAF_BITS are
//    word blocks.
// A value of N > BIG_DC_BITS bits takes the map of its low N - 64 bits at
// once: halving N - 65 times at most, no value inside falls below 2^64, and
// a few products of N bits do the work of thousands of word blocks (GMP's
// fast multiplication is where the time goes; with threads to spare, two
// long products run at once, products.h). From BIG_DC_BITS down to 129
// bits, word blocks; at 128 bits and below, single steps in 128 bits,
// checked, handing back to GMP where a value would pass 2^128. A value
// whose low bits are a long run of ones, or of zeros above a 1, takes the
// run at once, by a power of 3 (big_run).
#ifndef BIG_H
#define BIG_H

#include <cstdint>
#include <gmp.h>

#include "output.h"
#include "products.h"

// A test build sets these small so that every level of the divide and
// conquer runs on numbers of a few hundred bits. 16384 measured best on
// random starts of 100,000 digits, where leaves of 2048 and 4096 bits take
// the same time (big_bench 100000: 13.6 and 13.3 ms). On 2^100000000+1
// with -j15 (15 CPUs of AMD EPYC), leaves of 1024, 2048, 4096 and 8192
// bits took 4.85-4.92, 4.73-4.76, 4.64-4.66 and 4.69-4.71 s: the leaves
// run in one thread, but so do the short products that longer leaves
// save. With -j1, 2^2^24-1 took 6.25-6.43, 6.08-6.28 and 6.08-6.22 s with
// 2048, 4096 and 8192.
#ifndef BIG_LEAF_BITS
#define BIG_LEAF_BITS 4096
#endif
#ifndef BIG_DC_BITS
#define BIG_DC_BITS 16384
#endif
// Runs of more low ones, or of more zeros above a low 1, than this are
// taken at once (big_run): above 128 bits, so that every value on the way
// is 2^64 or more. No less is worth it: 3000 starts (2i + 1) 2^k - 1
// beside 3, with -j1, took 0.01 s with k = 130 either way, 0.03 s at once
// and 0.04 by blocks with k = 1000, 0.18 and 0.22 with k = 4000.
#ifndef BIG_RUN_BITS
#define BIG_RUN_BITS 128
#endif
static_assert(BIG_RUN_BITS >= 128, "a run taken at once stays above 2^64");
static_assert(BIG_LEAF_BITS >= 2, "a leaf must decide at least one step");

// A word block: n -> (mul * n + c) / 2^b, mul = 3^a, in `steps` steps.
// a <= 40 keeps mul below 2^64, and b <= 63 keeps c below 3^a 2^b < 2^127.
struct big_block {
    uint64_t mul, steps;
    u128 c;
    unsigned a, b;
};

// The next j halvings of any n, j <= BIG_STRIDE_MOST, and the odd steps
// before them, are decided by n mod 2^j: n -> (3^a n + c) / 2^j, for a and
// c read here off those bits (a <= j, every odd step being followed by a
// halving, and c < 3^a 2^j below 2^32). One word holds each stride, 3^a
// << 40 | a << 32 | c, so that the walk through a block waits on one load
// a stride. A block takes strides of BIG_STRIDE_MOST halvings, then the
// one stride that fits the halvings left or the 40 triplings, before it
// goes a step at a time. (Strides of 8 alone, with 3^a from a second
// table: a leaf of 2048 random bits took 4.1 us; these strides of 11 and
// the leaf's shifts put off, 2.6 us; of 13, 2.5 us, from a table of 128
// KiB.)
static constexpr unsigned BIG_STRIDE_MOST = 11;
struct big_strides {
    uint64_t at[2 << BIG_STRIDE_MOST];  // those of j halvings from at[2^j]
};
static constexpr big_strides big_make_strides(void)
{
    big_strides t{};
    for (unsigned j = 1; j <= BIG_STRIDE_MOST; j++)
        for (uint64_t r = 0; r < ((uint64_t)1 << j); r++) {
            uint64_t x = r, c = 0, m = 1, a = 0;
            for (unsigned b = 0; b < j;) {
                if (x & 1) {
                    x = 3 * x + 1;
                    c = 3 * c + ((uint64_t)1 << b);
                    m *= 3;
                    a++;
                } else {
                    x >>= 1;
                    b++;
                }
            }
            t.at[((uint64_t)1 << j) + r] = m << 40 | a << 32 | c;
        }
    return t;
}
static constexpr big_strides big_stride_table = big_make_strides();

static inline uint64_t big_stride(uint64_t w, unsigned j)
{
    return big_stride_table.at[((uint64_t)1 << j) + (w & (((uint64_t)1 << j) - 1))];
}

// The block that the low bits of w decide: at most `most` halvings (most
// <= 63, and below the number of bits of w that are those of the value) and
// at most `limit` steps.
static inline big_block big_read_block(uint64_t w, uint64_t limit, unsigned most)
{
    big_block k = {1, 0, 0, 0, 0};
    // Strides, while one cannot reach the limit (2 BIG_STRIDE_MOST steps
    // at most).
    while (limit - k.steps >= 2 * BIG_STRIDE_MOST && k.b < most) {
        unsigned j = most - k.b < BIG_STRIDE_MOST ? most - k.b : BIG_STRIDE_MOST;
        uint64_t t = big_stride(w, j);
        unsigned a = (unsigned)(t >> 32) & 255;
        if (k.a + a > 40) {
            // As many halvings as triplings are left: at most that many.
            j = 40 - k.a;
            if (j == 0)
                break;
            t = big_stride(w, j);
            a = (unsigned)(t >> 32) & 255;
        }
        uint64_t m = t >> 40, c = t & 0xffffffff;
        w = (m * w + c) >> j;  // wraps: only the low bits matter
        k.c = k.c * m + ((u128)c << k.b);
        k.mul *= m;
        k.a += a;
        k.b += j;
        k.steps += j + a;
    }
    while (k.steps < limit) {
        if (w & 1) {
            if (k.a == 40)
                break;
            w = 3 * w + 1;  // wraps: only the low bits matter
            k.c = 3 * k.c + ((u128)1 << k.b);
            k.mul *= 3;
            k.a++;
            k.steps++;
        } else {
            if (k.b == most)
                break;
            unsigned z = w ? (unsigned)__builtin_ctzll(w) : 64;
            z = z < most - k.b ? z : most - k.b;
            z = (uint64_t)z < limit - k.steps ? z : (unsigned)(limit - k.steps);
            w >>= z;
            k.b += z;
            k.steps += z;
        }
    }
    return k;
}

// n = (mul * n + c) / 2^b in place, as mul * (n >> b) plus the low part
// (mul * (n mod 2^b) + c) / 2^b, which is exact and below 2^64: mul *
// (n mod 2^b) / 2^b is below 3^a, and since every odd step but the last is
// followed by a halving, c / 2^b = sum of 3^(a - j) / 2^(b - b_j) over the
// odd steps j (b_j halvings before step j, b - b_j >= a - j) is below
// 2 (3/2)^a. With a <= 40 the sum is below 1.3 * 10^19. mpz_limbs_finish
// drops the zero limbs at the top of the result.
static inline void big_apply(mpz_t n, const big_block &k)
{
    mp_size_t size = (mp_size_t)mpz_size(n);
    mp_limb_t *d = mpz_limbs_modify(n, size + 1);
    uint64_t low_bits = k.b ? d[0] & (~(uint64_t)0 >> (64 - k.b)) : 0;
    u128 low = ((u128)k.mul * low_bits + k.c) >> k.b;
    if (k.b)
        mpn_rshift(d, d, size, k.b);
    d[size] = mpn_mul_1(d, d, size, k.mul);
    mpn_add_1(d, d, size + 1, (mp_limb_t)low);  // no carry out: the result fits
    mpz_limbs_finish(n, size + 1);
}

// Called as a walk goes, with what it has done: BIG_BLOCK as a block of a
// walk of more than BIG_DC_BITS bits begins, n the bits of the value;
// BIG_LEAF after each leaf of the block's divide and conquer, n its bits,
// with the halvings and odd steps of the block so far in big_block_b and
// big_block_a (the leaves come in the order of the steps); BIG_PRODUCT
// after each of its long products, n the product's bits, for the work
// there is in the products whatever the bits (a start's long runs of
// zeros make some of them short). A program may show there how far a long
// walk has come; the calls cost little beside a leaf's work. Each
// thread's own: a walk on another thread (big_pair.h) shows nothing.
// BIG_RUN after a run of n low bits taken at once (big_run), in place of
// the block that would have walked them.
enum { BIG_BLOCK, BIG_LEAF, BIG_PRODUCT, BIG_RUN };
static thread_local void (*big_progress)(int what, uint64_t n);
static thread_local uint64_t big_block_b, big_block_a;

// The affine map of a block of many steps, n -> (p n + c) / 2^b, p = 3^a,
// held by what it does to the low bits w it was read from: their image
// img = (p w + c) / 2^b. c itself is never needed: a value h 2^L + w goes
// to p h 2^(L - b) + img, so that the long products are those of p, and
// the longest, by c, is never made.
struct big_map {
    mpz_t p, img;
    uint64_t b, steps;
};

static inline void big_map_init(big_map *r)
{
    mpz_init_set_ui(r->p, 1);
    mpz_init(r->img);
    r->b = r->steps = 0;
}

static inline void big_map_clear(big_map *r)
{
    mpz_clear(r->p);
    mpz_clear(r->img);
}

// r = x 2^k + y, x, y >= 0; r may be y, not x: one pass writes x 2^k,
// and a second adds the limbs of y that it covers (copied aside first
// where r is y), where mpz_mul_2exp and mpz_add would take a pass each over
// all of it. (Split over the threads too, in parts of 2^13 limbs or more,
// they took no less time: 2^2^26-1 with -j15 took 7.04-7.08 s either way.)
static inline void big_shift_add(mpz_t r, const mpz_t x, uint64_t k, const mpz_t y)
{
    size_t xn = mpz_size(x), yn = mpz_size(y), wk = k / 64;
    unsigned bk = (unsigned)(k % 64);
    if (xn == 0) {
        mpz_set(r, y);
        return;
    }
    size_t top = wk + xn + 1, rn = (top > yn ? top : yn) + 1;
    size_t ov = yn > wk ? yn - wk : 0;  // y's limbs that x 2^k covers
    mpz_t aside;
    mpz_init(aside);
    const mp_limb_t *add = mpz_limbs_read(y) + wk;
    mp_limb_t *d;
    if (r == y) {
        if (ov) {
            mpn_copyi(mpz_limbs_write(aside, (mp_size_t)ov), add, (mp_size_t)ov);
            add = mpz_limbs_read(aside);
        }
        d = mpz_limbs_modify(r, (mp_size_t)rn);
        if (yn < wk)
            mpn_zero(d + yn, (mp_size_t)(wk - yn));
    } else {
        d = mpz_limbs_write(r, (mp_size_t)rn);
        size_t low = yn < wk ? yn : wk;
        if (low)
            mpn_copyi(d, mpz_limbs_read(y), (mp_size_t)low);
        if (wk > low)
            mpn_zero(d + low, (mp_size_t)(wk - low));
    }
    if (rn > top)
        mpn_zero(d + top, (mp_size_t)(rn - top));
    if (bk)
        d[top - 1] = mpn_lshift(d + wk, mpz_limbs_read(x), (mp_size_t)xn, bk);
    else
        mpn_copyi(d + wk, mpz_limbs_read(x), (mp_size_t)xn), d[top - 1] = 0;
    if (ov)
        mpn_add(d + wk, d + wk, (mp_size_t)(rn - wk), add, (mp_size_t)ov);  // no carry out: the sum fits
    while (rn > 0 && d[rn - 1] == 0)
        rn--;
    mpz_limbs_finish(r, (mp_size_t)rn);
    mpz_clear(aside);
}

// r (p = 1, no steps, on entry) becomes the map of the steps that the L
// low bits w (w < 2^L, L <= BIG_LEAF_BITS) decide, as big_dc_block's
// contract gives it, by word blocks; returns its triplings. The
// value is held as X = v 2^s in words of its own, s < 64: a block takes
// it to X mul + c 2^s = v' 2^(s + b), and the words below s + b are then
// dropped, so that a block is one pass of mpn_mul_1, where big_apply's
// shift is a second. Room: X mul + c 2^s fits one word more than X, given
// three words at least (c 2^s < 2^191); every block but the last has 39
// halvings at least (it ends at 40 triplings, or at 63 halvings, or at the
// last bit known), so at most L / 39 + 1 blocks each add a word.
static inline uint64_t big_leaf(big_map *r, const mpz_t w, uint64_t L, uint64_t limit)
{
    mp_limb_t room[BIG_LEAF_BITS / 64 + BIG_LEAF_BITS / 39 + 8];
    mp_limb_t *d = room;
    mp_size_t n = (mp_size_t)mpz_size(w);
    mpn_copyi(d, mpz_limbs_read(w), n);
    mpn_zero(d + n, (mp_size_t)(sizeof room / sizeof *room) - n);
    n = n > 3 ? n : 3;
    unsigned s = 0;
    uint64_t a = 0;
    for (uint64_t known = L; known > 1 && r->steps < limit;) {
        unsigned most = known - 1 < 63 ? (unsigned)known - 1 : 63;
        big_block k = big_read_block(s ? d[0] >> s | d[1] << (64 - s) : d[0], limit - r->steps, most);
        d[n] = mpn_mul_1(d, d, n, k.mul);
        mp_limb_t c[3] = {(mp_limb_t)k.c << s, (mp_limb_t)(k.c >> (64 - s)), (mp_limb_t)(k.c >> 64 >> (64 - s))};
        mpn_add(d, d, n + 1, c, 3);  // no carry out: the sum fits
        s += k.b;
        d += s / 64;
        n = n + 1 - s / 64;
        s %= 64;
        while (n > 3 && d[n - 1] == 0)
            n--;
        a += k.a;
        known -= k.b;
        r->b += k.b;
        r->steps += k.steps;
    }
    mp_limb_t *img = mpz_limbs_write(r->img, n);
    if (s)
        mpn_rshift(img, d, n, s);
    else
        mpn_copyi(img, d, n);
    while (n > 0 && img[n - 1] == 0)
        n--;
    mpz_limbs_finish(r->img, n);
    mpz_ui_pow_ui(r->p, 3, a);
    return a;
}

// r (p = 1, no steps, on entry) becomes the map of the steps that the L
// low bits w (w < 2^L) decide, L >= 2, with their image: at most L - 1
// halvings, so that the parity of every step is known, and at most `limit`
// steps.
//  - A leaf: word blocks, by big_leaf.
//  - Else the map of the h low bits w_lo of w (h about L/2), then the
//    image of all of w, V = p1 w_hi 2^(h - b1) + img1; then the map of the
//    L - b1 low bits of V, which the first leaves known, and the image of
//    w by both, p2 (V >> (L - b1)) 2^(L - b1 - b2) + img2, with p = p1 p2:
//    these two products side by side where a helper is free.
// The parts of w are read in place where h is a whole number of words, and
// V's low bits are walked in place: a copy at each level would add up to
// as much again as w.
static inline void big_dc_block(big_map *r, const mpz_t w, uint64_t L, uint64_t limit)
{
    if (L <= BIG_LEAF_BITS) {
        uint64_t a = big_leaf(r, w, L, limit);
        if (big_progress) {
            big_block_b += r->b;
            big_block_a += a;
            big_progress(BIG_LEAF, L);
        }
        return;
    }
    uint64_t h = L / 2 >= 64 ? L / 2 / 64 * 64 : L / 2;
    bool in_place = h % 64 == 0;
    mpz_t lo, hi, v;
    if (in_place) {
        big_limbs(lo, w, 0, h / 64);
        big_limbs(hi, w, h / 64, mpz_size(w));
    } else {
        mpz_inits(lo, hi, nullptr);
        mpz_tdiv_r_2exp(lo, w, h);
        mpz_tdiv_q_2exp(hi, w, h);
    }
    big_dc_block(r, lo, h, limit);
    mpz_init(v);
    big_mul(v, r->p, hi);
    if (big_progress)
        big_progress(BIG_PRODUCT, mpz_sizeinbase(v, 2));
    big_shift_add(r->img, v, h - r->b, r->img);
    if (!in_place)
        mpz_clears(lo, hi, nullptr);
    if (r->steps < limit) {
        uint64_t known = L - r->b;
        mpz_tdiv_q_2exp(v, r->img, known);
        mpz_tdiv_r_2exp(r->img, r->img, known);
        big_map r2;
        big_map_init(&r2);
        big_dc_block(&r2, r->img, known, limit - r->steps);
        // (Where v is short, as in a start's long runs of zeros, p1 p2
        // alone is long: by residues.)
        // The image, with its join, here, beside the power on a helper: the
        // join is then made while the power's product ends.
        auto image = [&] {
            big_mul_by(v, r2.p);
            big_shift_add(r->img, v, known - r2.b, r2.img);
        };
        auto power = [&] { big_mul_by(r->p, r2.p); };
        if (big_side_by_side(v, r2.p)) {
            big_both(power, image);
        } else {
            image();
            power();
        }
        if (big_progress) {
            big_progress(BIG_PRODUCT, mpz_sizeinbase(v, 2));
            big_progress(BIG_PRODUCT, mpz_sizeinbase(r->p, 2));
        }
        r->b += r2.b;
        r->steps += r2.steps;
        big_map_clear(&r2);
    }
    mpz_clear(v);
}


// r = 3^e: by squarings of big_mul from e = 2 BIG_PAR_BITS on (the first
// squares 3^BIG_PAR_BITS, of 1.6 BIG_PAR_BITS bits), split over the
// helpers as the walk's products are; below, GMP's own, which squares in
// one thread.
static inline void big_pow3(mpz_t r, uint64_t e)
{
    if (e < 2 * (uint64_t)BIG_PAR_BITS) {
        mpz_ui_pow_ui(r, 3, e);
        return;
    }
    big_pow3(r, e / 2);
    mpz_t t;
    mpz_init(t);
    big_mul(t, r, r);
    if (e % 2)
        mpz_mul_ui(t, t, 3);
    mpz_swap(r, t);
    mpz_clear(t);
}

// A run of low bits that walks alone, at once, where it is long (more than
// BIG_RUN_BITS bits): n = h 2^E + r, r = -1 or 1. While E > 0 the low part
// r goes its own way, round a cycle, and each turn multiplies h by 3:
//  - r = -1 (a run of E ones, 2^k - 1 and its kin, the starts that climb
//    highest): -1 -> -2 -> -1, 2 steps a turn, E down by 1;
//  - r = 1 (a 1 below E - 1 zeros, 2^k + 1 and its kin): 1 -> 4 -> 2 ->
//    1, 3 steps a turn, E down by 2.
// n becomes h 3^j 2^(E - drop j) + r after j turns, as many as E and
// `left` steps allow; returns their steps, 0 where n is neither. Every
// value on the way is 2^64 or more: h 3^i 2^(E - drop i) is 2^(0.79 E)
// at least.
static inline uint64_t big_run(mpz_t n, uint64_t left, mpz_t scratch)
{
    // Either run fills the low word, all ones or 1 alone: big_walk asks at
    // every value it comes to, so the word answers first, not a scan.
    mp_limb_t low = mpz_getlimbn(n, 0);
    if (low != ~(mp_limb_t)0 && low != 1)
        return 0;
    uint64_t E = mpz_scan0(n, 0), per = 2, drop = 1;
    bool one = E == 1;
    if (one)
        E = mpz_scan1(n, 1), per = 3, drop = 2;
    if (E <= BIG_RUN_BITS)
        return 0;
    uint64_t j = E / drop < left / per ? E / drop : left / per;
    if (j == 0)
        return 0;
    // h: n >> E, and one more for a run of ones (h 2^E - 1 shifted down is
    // h - 1), so that no pass over all of n is made to find it.
    mpz_tdiv_q_2exp(n, n, E);
    if (!one)
        mpz_add_ui(n, n, 1);
    big_pow3(scratch, j);
    big_mul_by(n, scratch);
    mpz_mul_2exp(n, n, E - drop * j);
    if (one)
        mpz_add_ui(n, n, 1);
    else
        mpz_sub_ui(n, n, 1);
    if (big_progress)
        big_progress(BIG_RUN, E);
    return per * j;
}

// Where a walk stops before its step limit.
enum big_until {
    BIG_ON,          // nowhere: exactly `limit` steps
    BIG_BELOW_WORD,  // at the first value below 2^64
    BIG_AT_ONE,      // at the first 1
};

static inline u128 big_get128(const mpz_t n)
{
    return (u128)mpz_getlimbn(n, 1) << 64 | mpz_getlimbn(n, 0);
}

static inline void big_set128(mpz_t n, u128 v)
{
    mp_limb_t *d = mpz_limbs_write(n, 2);
    d[0] = (mp_limb_t)v;
    d[1] = (mp_limb_t)(v >> 64);
    mpz_limbs_finish(n, d[1] ? 2 : d[0] ? 1 : 0);
}

static inline unsigned big_ctz128(u128 v)  // v > 0
{
    uint64_t lo = (uint64_t)v;
    return lo ? (unsigned)__builtin_ctzll(lo) : 64 + (unsigned)__builtin_ctzll((uint64_t)(v >> 64));
}

// The walk of n below 2^128, in 128 bits, adding its steps to *s. False
// where the next step, 3n + 1 from the n left, would pass 2^128: the caller
// takes that step in GMP.
static inline bool big_walk128(mpz_t n, uint64_t limit, big_until until, uint64_t *s)
{
    u128 v = big_get128(n);
    bool fits = true;
    while (*s < limit) {
        uint64_t high = (uint64_t)(v >> 64);
        if (until == BIG_BELOW_WORD && high == 0)
            break;
        if (v == 1) {
            if (until == BIG_AT_ONE)
                break;
            // Round the cycle 1 -> 4 -> 2 -> 1 without walking it.
            unsigned r = (unsigned)((limit - *s) % 3);
            v = r == 0 ? 1 : r == 1 ? 4 : 2;
            *s = limit;
            break;
        }
        if (v & 1) {
            if (v > (~(u128)0 - 1) / 3) {
                fits = false;
                break;
            }
            v = 3 * v + 1;
            ++*s;
        } else {
            uint64_t z = big_ctz128(v);
            z = z < limit - *s ? z : limit - *s;
            // Halvings from 2^64 and above stop at the first value below.
            if (until == BIG_BELOW_WORD) {
                uint64_t over = 64 - (uint64_t)__builtin_clzll(high);
                z = z < over ? z : over;
            }
            v >>= z;
            *s += z;
        }
    }
    big_set128(n, v);
    return fits;
}

// The walk of n, up to `limit` steps or until `until`; returns its steps.
// Above 128 bits every value stays at 2^64 or more (halvings are held to the
// bits above 2^64), so no stop is passed over there.
static inline uint64_t big_walk(mpz_t n, uint64_t limit, big_until until)
{
    uint64_t s = 0, run;
    big_map r;
    big_map_init(&r);
    mpz_t low;  // a view of n's low words
    while (s < limit) {
        size_t bits = mpz_sizeinbase(n, 2);
        if (bits <= 128) {
            if (big_walk128(n, limit, until, &s))
                break;
            mpz_mul_ui(n, n, 3);
            mpz_add_ui(n, n, 1);
            s++;
        } else if ((run = big_run(n, limit - s, r.p)) != 0) {
            // (2^2^28-1 with -j15 took 30.6 s by blocks, 25.1 s so;
            // 3^2^30 itself, 1.2 s on 15 threads.)
            s += run;
        } else if (bits > BIG_DC_BITS) {
            big_block_b = big_block_a = 0;
            if (big_progress)
                big_progress(BIG_BLOCK, bits);
            // The low L <= bits - 64 bits decide up to bits - 65 halvings:
            // every value inside stays at 2^64 or more. n = h 2^L + w goes
            // to p h 2^(L - b) + img, h of two words at most. L is a whole
            // number of words, so that w is read in place.
            uint64_t L = (bits - 64) / 64 * 64;
            mpz_set_ui(r.p, 1);
            r.b = r.steps = 0;
            big_limbs(low, n, 0, L / 64);
            big_dc_block(&r, low, L, limit - s);
            mpz_tdiv_q_2exp(n, n, L);
            mpz_mul(n, n, r.p);
            mpz_mul_2exp(n, n, L - r.b);
            mpz_add(n, n, r.img);
            s += r.steps;
        } else if (mpz_getlimbn(n, 0) == 0) {
            // A long run of zeros, at once (powers of two and their kin).
            uint64_t z = mpz_scan1(n, 0);
            z = z < bits - 65 ? z : bits - 65;
            z = z < limit - s ? z : limit - s;
            mpz_tdiv_q_2exp(n, n, z);
            s += z;
        } else {
            // 63 halvings from 129 bits or more leave 2^65 or more.
            big_block k = big_read_block(mpz_getlimbn(n, 0), limit - s, 63);
            big_apply(n, k);
            s += k.steps;
        }
    }
    big_map_clear(&r);
    return s;
}

// n >= 2^64 becomes the first value below 2^64 on its trajectory; returns
// the steps to it. Every value passed over is 2^64 or more.
static inline uint64_t big_descend(mpz_t n)
{
    return big_walk(n, ~(uint64_t)0, BIG_BELOW_WORD);
}

// n >= 1 becomes the value k steps on.
static inline void big_steps(mpz_t n, uint64_t k)
{
    big_walk(n, k, BIG_ON);
}

// The steps from n >= 1 to 1.
static inline uint64_t big_distance(const mpz_t n)
{
    mpz_t v;
    mpz_init_set(v, n);
    uint64_t s = big_walk(v, ~(uint64_t)0, BIG_AT_ONE);
    mpz_clear(v);
    return s;
}

// Where two trajectories meet: the meeting value m (mpz_init'ed and cleared
// by the caller), and the steps from each start to it.
struct big_meeting {
    uint64_t sa, sb;
    mpz_t m;
    uint64_t shift;  // the meeting value is m 2^shift
};

// Both walkers below 2^128 step together, one step at a time, until they
// agree (true: x is the meeting value) or a step would pass 2^128 (false:
// x and y hold the values before it). Adds the steps to *k. Near 1 a block
// of GMP calls costs more than the hundreds of steps left.
static inline bool big_together128(mpz_t x, mpz_t y, uint64_t *k)
{
    const u128 top = (~(u128)0 - 1) / 3;
    u128 a = big_get128(x), b = big_get128(y);
    bool met = true;
    while (a != b) {
        if (((a & 1) && a > top) || ((b & 1) && b > top)) {
            met = false;
            break;
        }
        a = (a & 1) ? 3 * a + 1 : a >> 1;
        b = (b & 1) ? 3 * b + 1 : b >> 1;
        ++*k;
    }
    big_set128(x, a);
    big_set128(y, b);
    return met;
}

// The meeting of the trajectories of A and B, given that A stands d steps
// further from it than B (d < 0: B stands further). The further walker goes
// ahead by |d|; then both go together a block of steps at a time. Walkers at
// equal distance from the meeting value hold the same value only from there
// on, so the first block after which they agree holds the meeting: the
// walkers back up to its start and halve it until one step is left.
static inline void big_meet(const mpz_t A, const mpz_t B, int64_t d, big_meeting *out)
{
    uint64_t ahead = d > 0 ? (uint64_t)d : 0, behind = d < 0 ? 0 - (uint64_t)d : 0;
    mpz_t x, y, nx, ny, tx, ty;
    mpz_init_set(x, A);
    mpz_init_set(y, B);
    mpz_inits(nx, ny, tx, ty, nullptr);
    big_steps(x, ahead);
    big_steps(y, behind);
    uint64_t k = 0;
    bool small_failed = false;  // the last walk below 2^128 would have passed it
    while (mpz_cmp(x, y) != 0) {
        size_t bits = mpz_sizeinbase(x, 2), ybits = mpz_sizeinbase(y, 2);
        bits = bits > ybits ? bits : ybits;
        if (bits <= 128 && !small_failed) {
            if (big_together128(x, y, &k))
                break;
            small_failed = true;
            continue;
        }
        small_failed = false;
        // A block of about as many steps as the larger walker has bits: a
        // few multiplies of its size each, and past the 128-bit overflow
        // that stopped the walk above.
        uint64_t s = bits;
        mpz_set(nx, x);
        mpz_set(ny, y);
        big_steps(nx, s);
        big_steps(ny, s);
        if (mpz_cmp(nx, ny) != 0) {
            mpz_swap(x, nx);
            mpz_swap(y, ny);
            k += s;
            continue;
        }
        // Apart after lo steps of the block (x, y), together after hi (nx).
        uint64_t lo = 0, hi = s;
        while (hi - lo > 1) {
            uint64_t mid = lo + (hi - lo) / 2;
            mpz_set(tx, x);
            mpz_set(ty, y);
            big_steps(tx, mid - lo);
            big_steps(ty, mid - lo);
            if (mpz_cmp(tx, ty) == 0) {
                hi = mid;
                mpz_swap(nx, tx);
            } else {
                lo = mid;
                mpz_swap(x, tx);
                mpz_swap(y, ty);
            }
        }
        k += hi;
        mpz_swap(x, nx);
        break;
    }
    out->sa = ahead + k;
    out->sb = behind + k;
    out->shift = 0;
    mpz_set(out->m, x);
    mpz_clears(x, y, nx, ny, tx, ty, nullptr);
}

// The meeting of the trajectories of any A, B >= 1; returns the meeting
// value's own distance to 1.
static inline uint64_t big_meet_pair(const mpz_t A, const mpz_t B, big_meeting *out)
{
    uint64_t da = big_distance(A), db = big_distance(B);
    big_meet(A, B, da >= db ? (int64_t)(da - db) : -(int64_t)(db - da), out);
    return da - out->sa;
}

// Whether v = w 2^c, for w odd.
static inline bool big_is_shifted(const mpz_t v, const mpz_t w, uint64_t c, mpz_t scratch)
{
    if (mpz_sizeinbase(v, 2) != mpz_sizeinbase(w, 2) + c || mpz_scan1(v, 0) != c)
        return false;
    mpz_tdiv_q_2exp(scratch, v, c);
    return mpz_cmp(scratch, w) == 0;
}

// The run of halvings that ends at step t of n's trajectory, where the
// value at step t is w, odd: the largest j <= t for which the value at step
// t - j is w 2^j. The value before the run is odd (3x + 1 = w 2^j), or the
// run goes back to n itself. Walks n to t - c steps for c = 64, 128, ...
// until the run is shorter than c (nearly always at once), then halves the
// range from there.
static inline uint64_t big_run_before(const mpz_t n, uint64_t t, const mpz_t w)
{
    mpz_t v, u, scratch;
    mpz_inits(v, u, scratch, nullptr);
    uint64_t c = 64, lo = 0;
    for (;;) {
        c = c < t ? c : t;
        mpz_set(v, n);
        big_steps(v, t - c);
        if (!big_is_shifted(v, w, c, scratch))
            break;
        lo = c;
        if (c == t)
            break;
        c = c > t / 2 ? t : 2 * c;
    }
    // At step t - lo the run holds (lo = 0: w itself); at t - c (v) not.
    for (uint64_t hi = c; lo < t && hi - lo > 1;) {
        uint64_t mid = lo + (hi - lo) / 2;
        mpz_set(u, v);
        big_steps(u, c - mid);
        if (big_is_shifted(u, w, mid, scratch))
            lo = mid;
        else
            hi = mid;
    }
    mpz_clears(v, u, scratch, nullptr);
    return lo;
}

// out holds the meeting of ma and mb; it becomes that of A = ma 2^ka and
// B = mb 2^kb (ma odd where ka > 0, mb odd where kb > 0). A's trajectory
// is A, ma 2^(ka - 1), ..., ma, then ma's. Where neither of ma and mb lies
// on the other's trajectory, the halvings only add to the counts: a value
// mb 2^i on A's trajectory would put mb on ma's. Where ma = mb, the
// trajectories meet at the lower of A and B. Where mb lies on ma's, at
// step sa, the run of halvings before it there, mb 2^J ... mb, holds B's
// first values down to mb 2^J: they meet at mb 2^min(kb, J). The same the
// other way round.
static inline void big_shifted(const mpz_t ma, uint64_t ka, const mpz_t mb, uint64_t kb, big_meeting *out)
{
    out->shift = 0;
    if (mpz_cmp(ma, mb) == 0) {
        out->shift = ka < kb ? ka : kb;
        out->sa = ka - out->shift;
        out->sb = kb - out->shift;
    } else if (out->sb == 0) {
        uint64_t j = kb ? big_run_before(ma, out->sa, mb) : 0;
        out->shift = j < kb ? j : kb;
        out->sa = ka + out->sa - out->shift;
        out->sb = kb - out->shift;
    } else if (out->sa == 0) {
        uint64_t j = ka ? big_run_before(mb, out->sb, ma) : 0;
        out->shift = j < ka ? j : ka;
        out->sb = kb + out->sb - out->shift;
        out->sa = ka - out->shift;
    } else {
        out->sa += ka;
        out->sb += kb;
    }
}

#endif
