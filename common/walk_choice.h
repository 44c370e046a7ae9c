// Which batch walks a program runs: the scalar ones of walk.h, or the
// vector ones of walk_avx512.h where the CPU can run them. The choice is
// made once, at start-up, by choose_walks; prewalk, walk_pairs and
// prewalk_wide then take the walk chosen, with the same answers either way.
#ifndef WALK_CHOICE_H
#define WALK_CHOICE_H

#include "walk.h"
#include "walk_avx512.h"

// Which walks prewalk, prewalk_wide and walk_pairs take: the vector ones
// where the CPU can run them, chosen once by choose_walks (after
// build_jumps, whose tables the vector walks copy from).
#ifdef WALK_AVX512
static bool vector_walks;
#endif

static inline void choose_walks(void)
{
#ifdef WALK_AVX512
    vector_walks = avx512_walks_run();
    if (vector_walks)
        build_wide_jumps();
#endif
}

// prewalk_batch, in the walk chosen.
static inline void prewalk(uint64_t *c, int *far, int *live, int nl, uint64_t top)
{
#ifdef WALK_AVX512
    if (vector_walks)
        return prewalk_batch_avx512(c, far, live, nl, top);
#endif
    prewalk_batch(c, far, live, nl, top);
}

// walk_batch, in the walk chosen.
static inline void walk_pairs(const uint64_t *x0, const uint64_t *y0, const int *d, const int *oa,
                              const int *ob, int n, meeting *out)
{
#ifdef WALK_AVX512
    if (vector_walks)
        return walk_batch_avx512(x0, y0, d, oa, ob, n, out);
#endif
    walk_batch(x0, y0, d, oa, ob, n, out);
}

// prewalk_wide_batch, in the walk chosen: the same landing values and
// steps.
static inline void prewalk_wide(u128 *w, int *far, int *live, int nl, uint64_t top, uint64_t *c)
{
#ifdef WALK_AVX512
    if (vector_walks)
        return prewalk_wide_avx512(w, far, live, nl, top, c);
#endif
    prewalk_wide_batch(w, far, live, nl, top, c);
}

// In 128 bits there is only the scalar walk.
static inline void prewalk(u128 *c, int *far, int *live, int nl, u128 top)
{
    prewalk_batch(c, far, live, nl, top);
}

static inline void walk_pairs(const u128 *x0, const u128 *y0, const int *d, const int *oa, const int *ob,
                              int n, meeting *out)
{
    walk_batch(x0, y0, d, oa, ob, n, out);
}

#endif
