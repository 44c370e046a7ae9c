// The batch walks of walk.h, eight walkers to a 512-bit vector register, for
// CPUs with AVX-512 F (masks, compress) and DQ (64-bit multiplies), built
// on walk.h's jump tables. walk_choice.h takes these only where the CPU has
// both (choose_walks). Each function here carries its own target
// attribute, so the programs stay built for plain x86-64. Where the compiler
// is not one for x86-64 or lacks the intrinsics, this file is empty.
//
// The answers are those of walk_batch, prewalk_batch and prewalk_wide_batch,
// by the same jumps. What differs (prewalk_wide_avx512 has its own notes):
//  - No table in memory. A 12-step jump is three jumps of 4 steps, whose 16
//    multipliers and 16 addends sit in four registers and are picked by the
//    low four bits of each lane (vpermt2q); the shorter jumps pick theirs
//    from the entries of 1 to 3 steps the same way.
//  - Alignment and the joint walk are one loop of passes: a pair's lane
//    jumps its further walker alone until the two are aligned, then both,
//    until a jump makes them equal. A pass runs over the pairs still walking
//    and packs them at the front (compress); those that met go to a list,
//    which the descent then takes eight at a time, every lane busy.
//
// Measured on the walks of tabmeet's batches of a million random pairs (an
// AVX-512 AMD EPYC, shared with other work): this walk took 0.48 to 0.57 of
// walk_batch's time, this pre-walk 0.52 to 0.63 of prewalk_batch's, and
// tabmeet as a whole 0.65 to 0.74 of its time with the scalar walks. Slower
// were: the entries of 12 steps fetched by gathers (0.61 to 0.69 of
// walk_batch's time with one packed word per entry, 0.91 to 1.05 with the
// two tables); multipliers and addends packed in one word (one vpermt2q a
// jump, then a shift and a mask), 0.54 to 0.61; and two independent groups
// of eight lanes an iteration, so that one group's packing overlaps the
// other's jumps, 0.50 to 0.61, and tabmeet as a whole 2 to 6% slower.
#ifndef WALK_AVX512_H
#define WALK_AVX512_H

#include "walk.h"

#if defined(__x86_64__) && defined(__GNUC__) && __has_include(<immintrin.h>)
#define WALK_AVX512

#include <immintrin.h>

// GCC 12 warns that the placeholder it passes for the unused lanes of a
// shift, abs or widening (its own _mm512_undefined_epi32) is uninitialized.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define AVX512_TARGET __attribute__((target("avx512f,avx512dq,popcnt")))

static_assert(K == 12, "a jump of K steps is three jumps of 4");

// Whether this CPU runs the walks of this file.
static inline bool avx512_walks_run(void)
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
}

// Entries [0, 32) of jump_mul and jump_add (after build_jumps), eight to a
// register: [2, 16) are the jumps of 1 to 3 steps, [16, 32) those of 4.
struct jump_regs {
    __m512i mul0, mul8, mul16, mul24, add0, add8, add16, add24;
};

static inline AVX512_TARGET jump_regs load_jump_regs(void)
{
    return {_mm512_loadu_si512(jump_mul),      _mm512_loadu_si512(jump_mul + 8),
            _mm512_loadu_si512(jump_mul + 16), _mm512_loadu_si512(jump_mul + 24),
            _mm512_loadu_si512(jump_add),      _mm512_loadu_si512(jump_add + 8),
            _mm512_loadu_si512(jump_add + 16), _mm512_loadu_si512(jump_add + 24)};
}

// Each lane of x after j steps, 1 <= j <= 4 (jump).
static inline AVX512_TARGET __m512i vjump(__m512i x, unsigned j, const jump_regs &t)
{
    __m512i mul, add;
    if (j == 4) {
        // Entry 16 + x mod 16: vpermt2q reads only the low four bits of an index.
        mul = _mm512_permutex2var_epi64(t.mul16, x, t.mul24);
        add = _mm512_permutex2var_epi64(t.add16, x, t.add24);
    } else {
        __m512i e = _mm512_or_si512(_mm512_and_si512(x, _mm512_set1_epi64((1 << j) - 1)),
                                    _mm512_set1_epi64(1 << j));
        mul = _mm512_permutex2var_epi64(t.mul0, e, t.mul8);
        add = _mm512_permutex2var_epi64(t.add0, e, t.add8);
    }
    return _mm512_add_epi64(_mm512_mullo_epi64(_mm512_srli_epi64(x, j), mul), add);
}

static inline AVX512_TARGET __m512i vjump8(__m512i x, const jump_regs &t)
{
    return vjump(vjump(x, 4, t), 4, t);
}

static inline AVX512_TARGET __m512i vjump12(__m512i x, const jump_regs &t)
{
    return vjump(vjump8(x, t), 4, t);
}

// Each lane of x after r steps, 0 <= r < 12 in each lane of r: jumps of 8,
// 4, 2 and 1 step where r has those bits.
static inline AVX512_TARGET __m512i vjump_by(__m512i x, __m512i r, const jump_regs &t)
{
    x = _mm512_mask_mov_epi64(x, _mm512_test_epi64_mask(r, _mm512_set1_epi64(8)), vjump8(x, t));
    for (unsigned j = 4; j >= 1; j /= 2)
        x = _mm512_mask_mov_epi64(x, _mm512_test_epi64_mask(r, _mm512_set1_epi64(j)),
                                  vjump(x, j, t));
    return x;
}

// The first k lanes, all eight from k = 8 on.
static inline __mmask8 first_lanes(int k)
{
    return k >= 8 ? (__mmask8)0xFF : (__mmask8)((1u << k) - 1);
}

// Writes the lanes of v that keep selects, in order, to p[0, count), and
// zeros after them up to p[8); returns count.
static inline AVX512_TARGET int pack(uint64_t *p, __mmask8 keep, __m512i v)
{
    _mm512_storeu_si512(p, _mm512_maskz_compress_epi64(keep, v));
    return __builtin_popcount(keep);
}

// One round of the descent: where x and y stay apart after j steps, 1 <= j
// <= 8, they go those steps, and k counts them.
static inline AVX512_TARGET void descend(__m512i &x, __m512i &y, __m512i &k, unsigned j,
                                         const jump_regs &t)
{
    __m512i nx = j == 8 ? vjump8(x, t) : vjump(x, j, t),
            ny = j == 8 ? vjump8(y, t) : vjump(y, j, t);
    __mmask8 apart = _mm512_cmpneq_epi64_mask(nx, ny);
    x = _mm512_mask_mov_epi64(x, apart, nx);
    y = _mm512_mask_mov_epi64(y, apart, ny);
    k = _mm512_mask_add_epi64(k, apart, k, _mm512_set1_epi64(j));
}

// walk_batch, eight pairs to a register: the same contract and answers.
static AVX512_TARGET void walk_batch_avx512(const uint64_t *x0, const uint64_t *y0, const int *d,
                                            const int *oa, const int *ob, int n, meeting *out)
{
    // The lanes still walking, packed at the front: the walkers x (the
    // further one until aligned) and y, and p = c * 2^32 + i for pair i,
    // where c < 0 counts the jumps of alignment still to go and then c >= 0
    // the jumps made together. Then the lanes that met, with their walkers
    // before the jump in which they met. A pack writes a whole register past
    // the last lane: eight spare words.
    struct scratch {
        alignas(64) uint64_t X[BATCH + 8], Y[BATCH + 8], P[BATCH + 8];
        alignas(64) uint64_t MX[BATCH + 8], MY[BATCH + 8], MP[BATCH + 8];
    };
    scratch &s = own<scratch>();
    auto &X = s.X, &Y = s.Y, &P = s.P, &MX = s.MX, &MY = s.MY, &MP = s.MP;
    const jump_regs t = load_jump_regs();
    const __m512i zero = _mm512_setzero_si512(), lane = _mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0);
    for (int i = 0; i < n; i += 8) {
        __mmask8 v = first_lanes(n - i);
        __m512i a = _mm512_maskz_loadu_epi64(v, x0 + i), b = _mm512_maskz_loadu_epi64(v, y0 + i);
        __m512i dd
            = _mm512_cvtepi32_epi64(_mm512_castsi512_si256(_mm512_maskz_loadu_epi32(v, d + i)));
        // As in walk_batch, x is a where d > 0. It goes |d| mod 12 steps
        // here, and |d| / 12 (whole) jumps of 12 steps in the passes below.
        __mmask8 xs = _mm512_cmpgt_epi64_mask(dd, zero);
        __m512i r = _mm512_abs_epi64(dd);
        // r / 12 for every r < 2^32 (checked for each).
        __m512i whole = _mm512_srli_epi64(_mm512_mul_epu32(r, _mm512_set1_epi64(0xAAAAAAAB)), 35);
        __m512i rest = _mm512_sub_epi64(r, _mm512_mullo_epi64(whole, _mm512_set1_epi64(K)));
        _mm512_store_si512(X + i, vjump_by(_mm512_mask_blend_epi64(xs, b, a), rest, t));
        _mm512_store_si512(Y + i, _mm512_mask_blend_epi64(xs, a, b));
        _mm512_store_si512(P + i,
                           _mm512_or_si512(_mm512_slli_epi64(_mm512_sub_epi64(zero, whole), 32),
                                           _mm512_add_epi64(lane, _mm512_set1_epi64(i))));
    }
    // 12 steps a pass, until a jump makes the walkers equal.
    const __m512i next = _mm512_set1_epi64((long long)1 << 32);
    int nl = n, nm = 0;
    while (nl > 0) {
        int m = 0;
        for (int q = 0; q < nl; q += 8) {
            __mmask8 v = first_lanes(nl - q);
            __m512i x = _mm512_load_si512(X + q), y = _mm512_load_si512(Y + q),
                    p = _mm512_load_si512(P + q);
            __mmask8 joint = _mm512_mask_cmpge_epi64_mask(v, p, zero);
            __m512i jx = vjump12(x, t), jy = vjump12(y, t);
            __mmask8 met = _mm512_mask_cmpeq_epi64_mask(joint, jx, jy), on = v & ~met;
            // Packed even when none met: a branch on it measured slower
            // (0.57 to 0.72 of walk_batch's time).
            pack(MX + nm, met, x);
            pack(MY + nm, met, y);
            nm += pack(MP + nm, met, p);
            pack(X + m, on, jx);
            pack(Y + m, on, _mm512_mask_blend_epi64(joint, y, jy));
            m += pack(P + m, on, _mm512_add_epi64(p, next));
        }
        nl = m;
    }
    // Within the last jump: 8, 4, 2 and 1 steps, as in walk_batch. Then the
    // walkers still apart are one step from their meeting value.
    for (int f = 0; f < nm; f += 8) {
        __m512i x = _mm512_load_si512(MX + f), y = _mm512_load_si512(MY + f);
        __m512i k = _mm512_mullo_epi64(_mm512_srai_epi64(_mm512_load_si512(MP + f), 32),
                                       _mm512_set1_epi64(K));
        for (unsigned j = 8; j >= 1; j /= 2)
            descend(x, y, k, j, t);
        __mmask8 apart = _mm512_cmpneq_epi64_mask(x, y);
        _mm512_store_si512(MX + f, _mm512_mask_blend_epi64(apart, x, vjump(x, 1, t)));
        _mm512_store_si512(MY + f, _mm512_mask_add_epi64(k, apart, k, _mm512_set1_epi64(1)));
    }
    for (int f = 0; f < nm; f++) {
        int i = (int)(uint32_t)MP[f], k = (int)MY[f];
        int ahead = d[i] > 0 ? d[i] : 0, behind = d[i] < 0 ? -d[i] : 0;
        if (oa) {
            ahead += oa[i];
            behind += ob[i];
        }
        out[i] = {ahead + k, behind + k, MX[f]};
    }
}

// prewalk_batch, eight values to a register: the same contract and results.
static AVX512_TARGET void prewalk_batch_avx512(uint64_t *c, int *far, int *live, int nl,
                                               uint64_t top)
{
    // The values still above top, packed at the front, with p = jumps * 2^32
    // + s for c[s]; then those at top or below. Taken W at a time: tabmeet
    // has up to two starts of each pair above its table.
    enum { W = 2 * BATCH };
    struct scratch {
        alignas(64) uint64_t V[W + 8], P[W + 8], DV[W + 8], DP[W + 8];
    };
    scratch &s = own<scratch>();
    auto &V = s.V, &P = s.P, &DV = s.DV, &DP = s.DP;
    const jump_regs t = load_jump_regs();
    const __m512i bound = _mm512_set1_epi64((long long)top),
                  next = _mm512_set1_epi64((long long)1 << 32);
    for (int at = 0; at < nl; at += W) {
        int nv = nl - at < W ? nl - at : W, nd = 0;
        for (int q = 0; q < nv; q++) {
            V[q] = c[live[at + q]];
            P[q] = (uint64_t)live[at + q];
        }
        while (nv > 0) {
            int m = 0;
            for (int q = 0; q < nv; q += 8) {
                __mmask8 v = first_lanes(nv - q);
                __m512i x = vjump12(_mm512_load_si512(V + q), t),
                        p = _mm512_add_epi64(_mm512_load_si512(P + q), next);
                __mmask8 above = _mm512_mask_cmpgt_epu64_mask(v, x, bound), down = v & ~above;
                pack(DV + nd, down, x);
                nd += pack(DP + nd, down, p);
                pack(V + m, above, x);
                m += pack(P + m, above, p);
            }
            nv = m;
        }
        for (int f = 0; f < nd; f++) {
            int s = (int)(uint32_t)DP[f];
            c[s] = DV[f];
            far[s] += (int)(DP[f] >> 32) * K;
        }
    }
}

// prewalk_wide_batch, eight values to a register, in two pools of lanes.
//
// Nearly every jump on the way down from a start below 2^64 begins and ends
// below 2^64 (on random starts, 1.6% of the jumps would pass it). Pool A
// walks its lanes in 64 bits by three jumps of 4 steps from registers, as
// vjump12 does, and checks each jump of 4 against the largest q = n >> 4
// whose jump stays below 2^64 (jump4_limit, an entry per residue in two
// more registers). A lane whose jump would pass 2^64 goes to pool B with its
// value before that jump, and makes it there in the same pass.
//
// Pool B walks in 128 bits, each lane in two words lo and hi, a jump of 12
// steps at once: its multiplier 6^o (below 2^32: 6^12 is 2,176,782,336) and
// its addend step^12(r) (below 2^20: r < 2^12 grows by at most 3/2 a step)
// come packed in one word per residue r, fetched by a gather. With q = n >>
// 12 in words qh:ql and ql in halves x1:x0,
//   n' = q * m + a = (qh * m) * 2^64 + (x1 * m) * 2^32 + x0 * m + a,
// products of 32 bits by 32, and no partial sum passes 2^64 while qh is
// below 2^32, that is while n is below 2^108. A lane at or above 2^108 takes
// the checked scalar jump (walk.h) instead, the only place where a walk can
// pass 2^128: far above any value on the trajectory of a start below 2^64
// but a handful. A lane of pool B below 2^64 again goes back to pool A.
//
// Both pools check against top after every jump of 12 steps, so each walk
// lands where prewalk_wide_batch's does. The lanes are taken W at a time:
// tabmeet has up to two wide starts a pair.
//
// Measured in tabmeet on a million random pairs below 2^64 (one CPU of an
// AVX-512 AMD EPYC): this walk 124 million cycles, and the 64-bit pre-walk
// and look-ups after it 12, against 283 and 45 with the scalar walk in 128
// bits to 2147483647 (which it replaces, together with the 64-bit walk on
// from there). Alone, on 2,000,000 starts walked to 2147483647: the scalar
// walk 298, pool B for every lane 119, the two pools 101; a 64-bit walk that
// ignores overflow, 63, the floor. Slower were 128-bit lanes walked by three
// jumps of 4 from registers (131), two or three jumps a pass with the lanes
// packed once a pass (124, 140), and a hand-off to pool B without the
// branch (106).
//
// The packed entries of 12 steps (one gather a jump instead of two) and the
// limits of the jumps of 4, made by build_wide_jumps from build_jumps'
// tables.
alignas(64) static uint64_t jump12_packed[1 << K], jump4_limit[16];

static inline void build_wide_jumps(void)
{
    for (unsigned r = 0; r < (1u << K); r++)
        jump12_packed[r] = jump_mul[(1u << K) + r] | jump_add[(1u << K) + r] << 32;
    for (unsigned r = 0; r < 16; r++)
        jump4_limit[r] = (~(uint64_t)0 - jump_add[16 + r]) / jump_mul[16 + r];
}

struct limit_regs {
    __m512i lim0, lim8;
};

// Each lane of x after 4 steps (vjump); adds to *over the lanes whose jump
// would pass 2^64 (their result is wrapped, to be thrown away).
static inline AVX512_TARGET __m512i vjump4_checked(__m512i x, const jump_regs &t, const limit_regs &l,
                                                   __mmask8 *over)
{
    __m512i mul = _mm512_permutex2var_epi64(t.mul16, x, t.mul24),
            add = _mm512_permutex2var_epi64(t.add16, x, t.add24),
            lim = _mm512_permutex2var_epi64(l.lim0, x, l.lim8), q = _mm512_srli_epi64(x, 4);
    *over |= _mm512_cmpgt_epu64_mask(q, lim);
    return _mm512_add_epi64(_mm512_mullo_epi64(q, mul), add);
}

// Each lane v of (hi, lo) after 12 steps, in 128 bits (pool B above).
static inline AVX512_TARGET void vjump12_wide(__m512i &lo, __m512i &hi, __mmask8 v)
{
    const __m512i low12 = _mm512_set1_epi64((1 << K) - 1),
                  at108 = _mm512_set1_epi64((long long)(~(uint64_t)0 << 44));
    // (Every index is below 2^K, in the lanes past v too.)
    __m512i e = _mm512_i64gather_epi64(_mm512_and_si512(lo, low12), (const void *)jump12_packed, 8);
    __m512i ql = _mm512_or_si512(_mm512_srli_epi64(lo, K), _mm512_slli_epi64(hi, 64 - K)),
            qh = _mm512_srli_epi64(hi, K);
    __m512i p0 = _mm512_add_epi64(_mm512_mul_epu32(ql, e), _mm512_srli_epi64(e, 32));
    __m512i p1 = _mm512_add_epi64(_mm512_mul_epu32(_mm512_srli_epi64(ql, 32), e), _mm512_srli_epi64(p0, 32));
    __m512i nlo = _mm512_mask_blend_epi32(0xAAAA, p0, _mm512_slli_epi64(p1, 32)),
            nhi = _mm512_add_epi64(_mm512_mul_epu32(qh, e), _mm512_srli_epi64(p1, 32));
    // (A build with a lower ceiling, walk.h, checks every jump of pool B.)
    __mmask8 big = CEILING_BITS < 128 ? v : _mm512_mask_test_epi64_mask(v, hi, at108);
    if (__builtin_expect(big != 0, 0)) {
        alignas(64) uint64_t l[8], h[8];
        _mm512_store_si512(l, lo);
        _mm512_store_si512(h, hi);
        for (int k = 0; k < 8; k++)
            if (big >> k & 1) {
                u128 n = jump((u128)h[k] << 64 | l[k], K);
                l[k] = (uint64_t)n;
                h[k] = (uint64_t)(n >> 64);
            }
        nlo = _mm512_mask_load_epi64(nlo, big, l);
        nhi = _mm512_mask_load_epi64(nhi, big, h);
    }
    lo = nlo;
    hi = nhi;
}

// GCC clones a function called from one place with a constant argument (top
// in tabmeet). A clone of an earlier form of pool B's walk ran at 0.45 of
// the speed of the same code not cloned; noclone keeps the code that was
// measured against such a drop after any change. (Clang does not clone so,
// nor know the attribute.)
#ifdef __clang__
#define NOCLONE __attribute__((noinline))
#else
#define NOCLONE __attribute__((noinline, noclone))
#endif

// prewalk_wide_batch, in the two pools: the same contract and results.
NOCLONE static AVX512_TARGET void prewalk_wide_avx512(u128 *w, int *far, int *live, int nl, uint64_t top,
                                                      uint64_t *c)
{
    enum { W = 2 * BATCH };
    // Pool A in V, pool B in BL and BH, the lanes at top or below in DV;
    // with each, p = jumps * 2^32 + s for w[s] in P, BP and DP. A pack writes
    // a whole register past the last lane: eight spare words.
    struct scratch {
        alignas(64) uint64_t V[W + 8], P[W + 8], BL[W + 8], BH[W + 8], BP[W + 8], DV[W + 8], DP[W + 8];
    };
    scratch &s = own<scratch>();
    auto &V = s.V, &P = s.P, &BL = s.BL, &BH = s.BH, &BP = s.BP, &DV = s.DV, &DP = s.DP;
    const jump_regs t = load_jump_regs();
    const limit_regs lr = {_mm512_load_si512(jump4_limit), _mm512_load_si512(jump4_limit + 8)};
    const __m512i bound = _mm512_set1_epi64((long long)top), next = _mm512_set1_epi64((long long)1 << 32);
    for (int at = 0; at < nl; at += W) {
        int k = nl - at < W ? nl - at : W, na = 0, nb = 0, nd = 0;
        for (int q = 0; q < k; q++) {
            int s = live[at + q];
            uint64_t lo = (uint64_t)w[s], hi = (uint64_t)(w[s] >> 64);
            if (hi == 0) {
                V[na] = lo;
                P[na++] = (uint64_t)s;
            } else {
                BL[nb] = lo;
                BH[nb] = hi;
                BP[nb++] = (uint64_t)s;
            }
        }
        while (na + nb > 0) {
            int m = 0, mb = nb;
            for (int q = 0; q < na; q += 8) {
                __mmask8 v = first_lanes(na - q), over = 0;
                __m512i x0 = _mm512_load_si512(V + q), p = _mm512_load_si512(P + q);
                __m512i x = vjump4_checked(x0, t, lr, &over);
                x = vjump4_checked(x, t, lr, &over);
                x = vjump4_checked(x, t, lr, &over);
                over &= v;
                __mmask8 stay = v & ~over, above = _mm512_mask_cmpgt_epu64_mask(stay, x, bound),
                         down = stay & ~above;
                __m512i pn = _mm512_add_epi64(p, next);
                pack(DV + nd, down, x);
                nd += pack(DP + nd, down, pn);
                pack(V + m, above, x);
                m += pack(P + m, above, pn);
                if (over) {  // about one register in eight
                    pack(BL + mb, over, x0);
                    pack(BH + mb, over, _mm512_setzero_si512());
                    mb += pack(BP + mb, over, p);
                }
            }
            // Pool B: the lanes already in it, then those just come.
            int kb = 0;
            for (int q = 0; q < mb; q += 8) {
                __mmask8 v = first_lanes(mb - q);
                __m512i lo = _mm512_load_si512(BL + q), hi = _mm512_load_si512(BH + q),
                        p = _mm512_add_epi64(_mm512_load_si512(BP + q), next);
                vjump12_wide(lo, hi, v);
                __mmask8 wide = _mm512_mask_test_epi64_mask(v, hi, hi),
                         above = _mm512_mask_cmpgt_epu64_mask(v & ~wide, lo, bound),
                         down = v & ~wide & ~above;
                pack(DV + nd, down, lo);
                nd += pack(DP + nd, down, p);
                pack(V + m, above, lo);
                m += pack(P + m, above, p);
                pack(BL + kb, wide, lo);
                pack(BH + kb, wide, hi);
                kb += pack(BP + kb, wide, p);
            }
            na = m;
            nb = kb;
        }
        for (int f = 0; f < nd; f++) {
            int s = (int)(uint32_t)DP[f];
            c[s] = DV[f];
            far[s] += (int)(DP[f] >> 32) * K;
        }
    }
}

#pragma GCC diagnostic pop

#endif
#endif
