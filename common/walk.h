// The 3n + 1 map and the walks along its trajectories that both programs
// make, and how their tables are held in memory.
//
// Values are unsigned, of one of two widths:
//  - 64 bits for the walks of starts up to 2147483647: the highest value on
//    any of their trajectories is 7,125,885,122,794,452,160 (on that of
//    1410123943), below 2^63.
//  - 128 bits for the walks of larger starts, up to 2^64 - 1. Their
//    trajectories climb far past 64 bits: by the published records of the
//    highest value on a trajectory, which cover every start below 2^68, the
//    highest value on the trajectory of any start below 2^64 is
//    64,024,667,322,193,133,530,165,877,294,264,738,020 (about 1.9 * 2^125,
//    on that of 1,980,976,057,694,848,447), so 128 bits hold every value.
//    Rather than trust the records blindly, the 128-bit steps and jumps
//    check: one that would pass 2^128 sets too_high, the walk it is in
//    stops, and the pair goes on in GMP (big.h; hand_over in meet.h,
//    answer_big in big_pair.h).
// The arithmetic is defined for every input, even where a result is thrown
// away. Scratch is each thread's own (own, memory.h), so that threads walk
// batches side by side (jobs.h).
#ifndef WALK_H
#define WALK_H

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

#include "memory.h"
#include "output.h"

// Set when a 128-bit step or jump would pass 2^128: the walk that made it
// ends early with no meaning, and its caller answers the pair in GMP.
static thread_local bool too_high;  // each thread's own walks

// The ceiling of the 128-bit walks: values up to 2^CEILING_BITS - 1. Only a
// test build sets it lower, so that walks reach it and the hand-over to GMP
// is driven by real starts.
#ifndef CEILING_BITS
#define CEILING_BITS 128
#endif
static_assert(CEILING_BITS >= 64 && CEILING_BITS <= 128, "the walks of starts below 2^64 fit");
static const u128 ceiling = CEILING_BITS == 128 ? ~(u128)0 : ((u128)1 << (CEILING_BITS % 128)) - 1;

// One application of the 3n + 1 map.
static inline uint64_t step(uint64_t n)
{
    uint64_t up = 3 * n + 1, down = n >> 1;
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    // The parity of the next value is a coin toss, so a branch mispredicts
    // on every other step, and GCC makes the conditional below a branch.
    // A conditional move costs a cycle.
    asm("test $1, %[n]\n\tcmovnz %[up], %[down]"
        : [down] "+r"(down)
        : [n] "r"(n), [up] "r"(up)
        : "cc");
    return down;
#else
    return (n & 1) ? up : down;
#endif
}

static inline u128 step(u128 n)
{
    if (!(n & 1))
        return n >> 1;
    if (n > (ceiling - 1) / 3) {
        too_high = true;
        return 1;  // ends the walk: every walk stops at 1 at the latest
    }
    return 3 * n + 1;
}

// markmeet keeps a static table of 8 MB and touches every page of it from
// the first pair on. On 4 KiB pages the page faults are most of what it
// spends on a single pair. A table aligned to 2 MiB can be backed by huge
// pages: ask for them. Where the kernel gives none, nothing changes.
// (tabmeet's table is read-only in the binary, mapped from its file: no
// such advice applies to it.)
#define HUGE_ALIGNED alignas(1 << 21)
static inline void want_huge_pages(void *table, size_t size)
{
    madvise(table, size, MADV_HUGEPAGE);
}

// Where two trajectories meet: the meeting value m, and the number of
// steps from each start to it.
struct meeting {
    int sa, sb;
    u128 m;
};

// Finds where the trajectories of A and B meet, given that A stands d steps
// further from that value than B (d < 0: B stands further): the further
// walker goes ahead by the difference, then both step together until they
// agree. Walkers at equal distance from the meeting value hold the same
// value only from there on.
template <typename V>
static inline meeting walk_aligned(V A, V B, int d)
{
    V x = A, y = B;
    int sa = 0, sb = 0;
    for (; sa < d; sa++)
        x = step(x);
    for (; sb < -d; sb++)
        y = step(y);
    int k = 0;
    for (; x != y && !too_high; k++) {
        x = step(x);
        y = step(y);
    }
    return {sa + k, sb + k, x};
}

// Jumps: many steps of the map at once.
//
// Write n = q * 2^j + r with r < 2^j. While fewer than j halvings have
// happened, the value is still q' * 2^i + r' with i > 0 and the parity of
// the next step is that of r' alone; so the parities of the first j steps
// depend on r only, and each odd step multiplies q's part by 3 (3n + 1)
// and each even step halves its 2^i. After j steps, o of them odd, n has
// become q * 3^o * 2^o + step^j(r) = q * 6^o + step^j(r): the j-th power of
// the map is a multiply and an add, from a table indexed by r. Entry
// [2^j + r] holds (6^o, step^j(r)) for every j up to K and r < 2^j, built
// from the entries for j - 1 (the last step is one more step of the value
// after j - 1 steps).
//
// K = 10, 12 and 14 measured within 2% of each other on a million pairs;
// 12 keeps the tables at 128 KiB, beside tabmeet's table in the cache.
// 6^12 and step^12(r) for r < 4096 fit easily in 64 bits, and every product
// is a value on a trajectory, below 2^63.
enum { K = 12 };
// Entry [2^j + r] of each. Two arrays of 8,192 words, 128 KiB in all: an
// index scaled by 8 goes straight into the multiply and the add.
static uint64_t jump_mul[2 << K], jump_add[2 << K];

static inline void build_jumps(void)
{
    jump_mul[1] = 1;  // no step at all
    jump_add[1] = 0;
    for (unsigned j = 1; j <= K; j++) {
        for (uint64_t r = 0; r < (1u << j); r++) {
            size_t e = (1u << (j - 1)) + (r & ((1u << (j - 1)) - 1));  // r's first j - 1 steps
            uint64_t w = (r >> (j - 1)) * jump_mul[e] + jump_add[e];  // r after them
            jump_mul[(1u << j) + r] = (w & 1) ? 6 * jump_mul[e] : jump_mul[e];
            jump_add[(1u << j) + r] = step(w);
        }
    }
}

// n after j steps, 0 <= j <= K.
static inline uint64_t jump(uint64_t n, unsigned j)
{
    size_t e = (1u << j) + (n & ((1u << j) - 1));
    return (n >> j) * jump_mul[e] + jump_add[e];
}

// The same in 128 bits. 6^K is below 2^32, so below 2^96 (the ceiling's
// 2^(CEILING_BITS - 32)) no jump can pass the ceiling; above, the multiply
// and the add are checked.
static inline u128 jump(u128 n, unsigned j)
{
    size_t e = (1u << j) + (size_t)(n & ((1u << j) - 1));
    u128 q = n >> j, r;
    if ((n >> (CEILING_BITS - 32)) == 0)
        return q * jump_mul[e] + jump_add[e];
    if (__builtin_mul_overflow(q, (u128)jump_mul[e], &r) || __builtin_add_overflow(r, (u128)jump_add[e], &r) ||
        r > ceiling) {
        too_high = true;
        return 1;
    }
    return r;
}

// c ? x : y, as a conditional move: GCC makes some of these selects
// branches, which mispredict on coin-toss conditions; without this a
// million pairs took tabmeet 111 ms instead of 84.
static inline uint64_t pick(bool c, uint64_t x, uint64_t y)
{
#if defined(__x86_64__) && defined(__GNUC__)
    asm("test %[c], %[c]\n\tcmovnz %[x], %[y]" : [y] "+r"(y) : [c] "r"(c), [x] "r"(x) : "cc");
    return y;
#else
    return c ? x : y;
#endif
}

static inline u128 pick(bool c, u128 x, u128 y)
{
    return c ? x : y;
}

// walk_aligned for n pairs at once, with jumps. Each pair's walk is one long
// chain of dependent multiplies; taking the pairs in turn lets the CPU
// overlap their chains. x0[i] and y0[i] are where the walks of pair i begin,
// d[i] how much further x0[i] stands from their meeting value than y0[i];
// the answers go to out[i]. x0[i] and y0[i] may be points further down the
// trajectories of the starts, oa[i] and ob[i] steps from them, which count
// in the answer (no offsets when oa and ob are null): the answer is right
// unless the walkers, once aligned, stand on the same value at once, when
// the trajectories may have met before those points. Each phase runs over
// all the pairs still in it, so that no pair waits on another.
enum { BATCH = 1024 };  // 256 and 4096 measured the same
template <typename V>
static inline void walk_batch(const V *x0, const V *y0, const int *d, const int *oa, const int *ob, int n,
                              meeting *out)
{
    struct scratch {
        V x[BATCH], y[BATCH], cx[BATCH], cy[BATCH];
        int left[BATCH], live[BATCH], ci[BATCH];
    };
    scratch &s = own<scratch>();
    auto &x = s.x, &y = s.y, &cx = s.cx, &cy = s.cy;
    auto &left = s.left, &live = s.live, &ci = s.ci;
    // Alignment: the further walker, in x from here on, goes |d| steps, the
    // odd part first. (What follows treats x and y alike.)
    int nl = 0;
    for (int i = 0; i < n; i++) {
        bool xs = d[i] > 0;
        unsigned r = (unsigned)(xs ? d[i] : -d[i]);
        x[i] = jump(pick(xs, x0[i], y0[i]), r % K);
        y[i] = pick(xs, y0[i], x0[i]);
        left[i] = (int)(r / K);
        live[nl] = i;
        nl += left[i] > 0;
    }
    while (nl > 0) {
        int m = 0;
        for (int q = 0; q < nl; q++) {
            int i = live[q];
            x[i] = jump(x[i], K);
            live[m] = i;
            m += --left[i] > 0;
        }
        nl = m;
    }
    // Together, K steps at a time, until a jump makes the walkers equal:
    // then they met within that jump. The pairs still walking are packed at
    // the front of cx, cy (their walkers) and ci (their indexes); x[i], y[i]
    // keep the values before pair i's last jump and left[i] the jumps before
    // it.
    nl = 0;
    for (int i = 0; i < n; i++) {
        left[i] = 0;
        cx[nl] = x[i];
        cy[nl] = y[i];
        ci[nl] = i;
        nl += x[i] != y[i];
    }
    for (int jumped = 0; nl > 0 && !too_high; jumped++) {
        int m = 0;
        for (int q = 0; q < nl; q++) {
            V a = cx[q], b = cy[q];
            int i = ci[q];
            x[i] = a;
            y[i] = b;
            left[i] = jumped;
            cx[m] = jump(a, K);
            cy[m] = jump(b, K);
            ci[m] = i;
            m += cx[m] != cy[m];
        }
        nl = m;
    }
    // Within the last jump: go as far as the walkers stay apart, by 8, 4, 2
    // and 1 steps (K < 16), and then the one step that makes them meet. Each
    // round runs over all the pairs, for the same reason as above.
    auto descend = [&](unsigned j) {
        for (int i = 0; i < n; i++) {
            V nx = jump(x[i], j), ny = jump(y[i], j);
            bool apart = nx != ny;
            x[i] = pick(apart, nx, x[i]);
            y[i] = pick(apart, ny, y[i]);
            left[i] += (int)j & -(int)apart;
        }
    };
    for (int i = 0; i < n; i++)
        left[i] *= K;
    descend(8);
    descend(4);
    descend(2);
    descend(1);
    for (int i = 0; i < n; i++) {
        bool apart = x[i] != y[i];
        int k = left[i] + apart;
        int ahead = d[i] > 0 ? d[i] : 0, behind = d[i] < 0 ? -d[i] : 0;
        if (oa) {
            ahead += oa[i];
            behind += ob[i];
        }
        out[i] = {ahead + k, behind + k, pick(apart, step(x[i]), x[i])};
    }
}

// Walks c[s], for each s in live[0, nl), K steps at a time until it stands
// at top or below (one jump at least), and adds the steps to far[s]; live is
// overwritten. (tabmeet walks its starts above its table into it.) Each pass
// runs over the values still above top, for the same reason as in
// walk_batch.
template <typename V>
static inline void prewalk_batch(V *c, int *far, int *live, int nl, V top)
{
    while (nl > 0) {
        int m = 0;
        for (int q = 0; q < nl; q++) {
            int s = live[q];
            c[s] = jump(c[s], K);
            far[s] += K;
            live[m] = s;
            m += c[s] > top;
        }
        nl = m;
    }
}

// Walks w[s], for each s in live[0, nl), down to top or below (top < 2^64)
// as prewalk_batch does, K steps a jump and one jump at least, adds the
// steps to far[s] and writes where it stands to c[s]. Each w[s] may be any
// value below 2^128 and is left anywhere on its way (scratch); live is
// overwritten. A walk whose jump would pass 2^128 sets too_high and stops
// (c[s] is then meaningless); the other walks go on unharmed. (tabmeet walks
// its starts above 2147483647 into its table with this.)
//
// In 128 bits down to 2147483647 (or top, if higher), and in 64 bits from
// there: every value up to 2147483647 is a start up to 2147483647, whose
// trajectory stays below 2^63. Each walk lands after the same jumps as a
// walk all in 128 bits would, the first at top or below. The live list is
// taken in parts of W, whose indexes the second walk needs after the first
// has overwritten them.
static inline void prewalk_wide_batch(u128 *w, int *far, int *live, int nl, uint64_t top, uint64_t *c)
{
    enum { W = 2 * BATCH };
    struct scratch {
        int walked[W];
    };
    auto &walked = own<scratch>().walked;
    const uint64_t narrow = top > 2147483647 ? top : 2147483647;
    for (int at = 0; at < nl; at += W) {
        int k = nl - at < W ? nl - at : W, *part = live + at, m = 0;
        for (int q = 0; q < k; q++)
            walked[q] = part[q];
        prewalk_batch(w, far, part, k, (u128)narrow);
        for (int q = 0; q < k; q++) {
            int s = walked[q];
            c[s] = (uint64_t)w[s];
            part[m] = s;
            m += c[s] > top;
        }
        prewalk_batch(c, far, part, m, top);
    }
}

#endif
