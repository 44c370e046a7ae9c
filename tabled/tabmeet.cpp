// tabmeet: where do the 3n + 1 trajectories of two starts first meet?
//
// Reads pairs of starts A and B (integers from 1 to 2147483647) from standard
// input and writes, for each, "A needs SA steps, B needs SB steps, they meet
// at M": M is the first value of B's trajectory that also lies on A's, SA and
// SB the number of steps each start takes to reach it. The input contract,
// the diagnostics and the exit status are the query driver's (meet.h).
//
// At start-up it tables the remaining distance (steps to 1) of every value
// up to N on the trajectories of the starts 1 to 1,000,000. A pair is then
// answered by walking the start that is further from 1 until both stand
// equally far from it, and stepping both together until they agree.
#include <cstring>

#include "../common/meet.h"
#include "../common/walk.h"

// The table bound: the largest value that gets an entry. The trajectories of
// the starts up to 1,000,000 pass through values up to here (a few hundred
// of the values above 1,000,000 are left empty).
enum { N = 1001000 };

// v[n] is the remaining distance of n, or -1 where it is not known. The ten
// spare entries past N are never written.
HUGE_ALIGNED static int v[N + 11];

// Returns the remaining distance of c, tabling it and that of every value
// within the bound on the way down.
static int go(uint64_t c)
{
    if (c == 1)
        return v[1] = 0;
    if (c <= N && v[c] >= 0)
        return v[c];
    int r = go(step(c)) + 1;
    if (c <= N)
        v[c] = r;
    return r;
}

int main(int argc, char **argv)
{
    begin("tabmeet");
    int done = arguments(argc, argv,
                         "It first tables how many steps every value up to 1,001,000 on the\n"
                         "trajectories of the starts up to 1,000,000 takes to reach 1, and then\n"
                         "answers a million pairs in a fraction of a second.\n");
    if (done >= 0)
        return done;
    // The table never changes after the fill, so one fill serves every run
    // in a process (the fuzzer runs main again and again).
    static bool filled;
    if (!filled) {
        want_huge_pages(v, sizeof v);
        memset(v, 0xFF, sizeof v);
        for (int i = 1; i <= 1000000; i++)
            go(i);
        filled = true;
    }

    while (next_pair()) {
        // The table is too large for the cache, and looking up a start
        // would stall on memory: ask for the next pair's entries now, to
        // come in while this pair is walked.
        unsigned long long h[2];
        peek(h);
        for (unsigned long long n : h)
            if (n <= N)
                __builtin_prefetch(&v[n]);

        // The table stays as the fill left it: a start it does not cover is
        // walked down to the first value it does, without tabling anything.
        int d = 0;
        uint64_t x = (uint64_t)a, y = (uint64_t)b;
        for (; x > N || v[x] < 0; d++)
            x = step(x);
        for (; y > N || v[y] < 0; d--)
            y = step(y);
        // How much further A stands from 1 than B, and so from their meeting.
        d += v[x] - v[y];
        meeting w = walk_aligned((uint64_t)a, (uint64_t)b, d);
        report(a, w.sa, b, w.sb, w.m);
    }
    return finish();
}
