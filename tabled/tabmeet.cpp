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
// equally far from it, and stepping both together until they agree: twelve
// steps at a time (jumps), and all the pairs already read side by side
// (walk_pairs), eight to a vector register where the CPU has AVX-512.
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
        build_jumps();
        choose_walks();
        filled = true;
    }

    // The pairs come in batches (next_batch), walked together. Start i of
    // the batch is at c[i] for A, c[BATCH + i] for B, far[] steps from it.
    static uint64_t c[2 * BATCH], redo_a[BATCH], redo_b[BATCH];
    static int far[2 * BATCH], live[2 * BATCH], d[BATCH], redo[BATCH], redo_d[BATCH];
    static meeting redo_m[BATCH];
    for (int n; (n = next_batch()) > 0; report_batch(n)) {
        // How far each start stands from 1. Every value up to 1,000,000 has
        // an entry; a start above that jumps down to one, K steps at a time.
        // (A value above 1,000,000 is at least 20 steps from 1, so no jump
        // from one passes 1.) The table stays as the fill left it.
        int nl = 0;
        for (int i = 0; i < n; i++) {
            c[i] = qa[i];
            c[BATCH + i] = qb[i];
            __builtin_prefetch(&v[qa[i] <= N ? qa[i] : 0]);  // the table is far larger
            __builtin_prefetch(&v[qb[i] <= N ? qb[i] : 0]);  // than the cache
            far[i] = far[BATCH + i] = 0;
            live[nl] = i;
            nl += qa[i] > 1000000;
            live[nl] = BATCH + i;
            nl += qb[i] > 1000000;
        }
        prewalk(c, far, live, nl, 1000000);
        // The walks go on from there: how much further A's point stands from
        // 1 than B's, and so from their meeting.
        for (int i = 0; i < n; i++)
            d[i] = v[c[i]] - v[c[BATCH + i]];
        walk_pairs(c, c + BATCH, d, far, far + BATCH, n, qm);
        // Walkers that stood on one value as soon as they were aligned may
        // have met before, on the way down into the table: walk those pairs
        // again, from their starts. (Where both started in the table, this
        // is the meeting itself.)
        int nr = 0;
        for (int i = 0; i < n; i++) {
            int ahead = d[i] > 0 ? d[i] : 0;
            if ((far[i] | far[BATCH + i]) != 0 && qm[i].sa == far[i] + ahead) {
                redo_a[nr] = qa[i];
                redo_b[nr] = qb[i];
                redo_d[nr] = far[i] - far[BATCH + i] + d[i];
                redo[nr++] = i;
            }
        }
        walk_pairs(redo_a, redo_b, redo_d, nullptr, nullptr, nr, redo_m);
        for (int j = 0; j < nr; j++)
            qm[redo[j]] = redo_m[j];
    }
    return finish();
}
