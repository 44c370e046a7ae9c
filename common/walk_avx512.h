// The batch walks of walk.h, eight walkers to a 512-bit vector register, for
// CPUs with AVX-512 F (masks, compress) and DQ (64-bit multiplies). walk.h
// includes this file after its scalar walks and takes these only where the
// CPU has both (choose_walks). Each function here carries its own target
// attribute, so the programs stay built for plain x86-64. Where the compiler
// is not one for x86-64 or lacks the intrinsics, this file is empty.
//
// The answers are those of walk_batch and prewalk_batch, by the same jumps.
// What differs:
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
    alignas(64) static uint64_t X[BATCH + 8], Y[BATCH + 8], P[BATCH + 8];
    alignas(64) static uint64_t MX[BATCH + 8], MY[BATCH + 8], MP[BATCH + 8];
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
    alignas(64) static uint64_t V[W + 8], P[W + 8], DV[W + 8], DP[W + 8];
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

#pragma GCC diagnostic pop

#endif
#endif
