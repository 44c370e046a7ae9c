// Cycles spent in each phase of tabmeet's run, by the time-stamp counter:
// reading the pairs, the pre-walk of wide starts, the pre-walk into the
// table with its look-ups, the walks to the meetings, the report lines. A
// mark charges the cycles since the mark before to its phase; at exit the
// totals go to standard error, one line a phase, in millions of cycles.
//
// Built in only with -DMEET_PHASES (and on x86-64): otherwise every mark is
// an empty inline function, and the program is what it would be without
// them.
#ifndef PHASES_H
#define PHASES_H

enum { PH_PARSE, PH_WIDE, PH_PREWALK, PH_WALK, PH_REPORT, PH_COUNT };

#if defined(MEET_PHASES) && defined(__x86_64__)
#include <cstdio>
#include <cstdlib>
#include <x86intrin.h>

static unsigned long long phase_cycles[PH_COUNT], phase_mark;

static void phases_print(void)
{
    static const char *const names[PH_COUNT] = {"parse", "wide pre-walk", "pre-walk+lookups", "walk",
                                                "report"};
    unsigned long long total = 0;
    for (int k = 0; k < PH_COUNT; k++) {
        fprintf(stderr, "%s %.1f\n", names[k], (double)phase_cycles[k] / 1e6);
        total += phase_cycles[k];
    }
    fprintf(stderr, "total %.1f\n", (double)total / 1e6);
}

// Where counting begins: the cycles before it are no phase's.
static inline void phases_begin(void)
{
    atexit(phases_print);
    phase_mark = __rdtsc();
}

static inline void phase(int k)
{
    unsigned long long now = __rdtsc();
    phase_cycles[k] += now - phase_mark;
    phase_mark = now;
}
#else
static inline void phases_begin(void) {}
static inline void phase(int) {}
#endif

#endif
