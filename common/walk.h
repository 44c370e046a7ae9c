// The 3n + 1 map and the walks along its trajectories that both programs
// make, and how their tables are held in memory.
//
// Values are unsigned 64-bit. The highest value on the trajectory of any
// start up to 2147483647 is 7,125,885,122,794,452,160 (on that of
// 1410123943), below 2^63, so every value fits; and the arithmetic is
// defined for every input, even where a result is thrown away.
#ifndef WALK_H
#define WALK_H

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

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

// Each program keeps a static table of several MB and touches every page of
// it from the first pair on. On 4 KiB pages the page faults alone cost about
// as much as tabmeet's whole fill, and they are most of what markmeet spends
// on a single pair. A table aligned to 2 MiB can be backed by huge pages:
// ask for them. Where the kernel gives none, nothing changes.
#define HUGE_ALIGNED alignas(1 << 21)
static inline void want_huge_pages(void *table, size_t size)
{
    madvise(table, size, MADV_HUGEPAGE);
}

// Where two trajectories meet: the meeting value m, and the number of
// steps from each start to it.
struct meeting {
    int sa, sb;
    uint64_t m;
};

// Finds where the trajectories of A and B meet, given that A stands d steps
// further from that value than B (d < 0: B stands further): the further
// walker goes ahead by the difference, then both step together until they
// agree. Walkers at equal distance from the meeting value hold the same
// value only from there on.
static inline meeting walk_aligned(uint64_t A, uint64_t B, int d)
{
    uint64_t x = A, y = B;
    int sa = 0, sb = 0;
    for (; sa < d; sa++)
        x = step(x);
    for (; sb < -d; sb++)
        y = step(y);
    int k = 0;
    for (; x != y; k++) {
        x = step(x);
        y = step(y);
    }
    return {sa + k, sb + k, x};
}

#endif
