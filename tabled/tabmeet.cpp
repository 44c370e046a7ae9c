// tabmeet: where do the 3n + 1 trajectories of two starts first meet?
//
// Reads pairs of starts A and B (positive integers of up to BIG_DIGITS,
// 100,000,000, digits, written in decimal or as expressions such as
// 2^100+1) from standard input and writes, for each, "A needs SA steps, B
// needs SB steps, they meet at M": M is the first value of B's trajectory
// that also lies on A's, SA and SB the number of steps each start takes to
// reach it. The input contract, the diagnostics and the exit status are the
// query driver's (meet.h), the command line command_line.h's.
//
// Its table holds the remaining distance (steps to 1) of every value up to
// N on the trajectories of the starts 1 to 1,000,000. The table is made when
// tabmeet is built (table_fill.cpp) and embedded read-only in the binary
// (table.S): nothing is filled at start-up. A pair is answered by walking
// the start that is further from 1 until both stand equally far from it,
// and stepping both together until they agree: twelve steps at a time
// (jumps), and all the pairs already read side by side (walk_pairs), eight
// to a vector register where the CPU has AVX-512.
#include <cstdint>

#include "../common/jobs.h"
#include "../common/meet.h"
#include "../common/phases.h"
#include "../common/walk_choice.h"
#include "table.h"

// The table bound: the largest value that gets an entry. The trajectories of
// the starts up to 1,000,000 pass through values up to here (a few hundred
// of the values above 1,000,000 are left empty).
enum { N = TABLE_BOUND };

// v[n] is the remaining distance of n, or -1 where it is not known. The ten
// spare entries past N are never written. table.S embeds it, as
// little-endian words.
extern "C" const int32_t tabmeet_table[TABLE_ENTRIES];
static const int32_t (&v)[TABLE_ENTRIES] = tabmeet_table;
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the table is stored little-endian");

// Answers the n pairs of starts A[i], B[i] into out[i]; wide says whether
// any start is above 2147483647.
//
// A start above 2147483647 walks down into the table by prewalk_wide
// (walk.h), in 128 bits where its values need them; every other start goes
// down into it in 64 bits, and all go on from there in 64 bits (below
// 2147483647 no value passes 2^63), with the vector walks where the CPU has
// them. Only the walks again from wide starts (the redo below) need 128
// bits once more.
static void solve(const uint64_t *A, const uint64_t *B, int n, bool wide, meeting *out)
{
    // Start i is at c[i] for A, c[BATCH + i] for B, far[] steps from it.
    // Each thread's own (jobs.h).
    struct scratch {
        uint64_t c[2 * BATCH], redo_a[BATCH], redo_b[BATCH];
        u128 w[2 * BATCH], wredo_a[BATCH], wredo_b[BATCH];
        int far[2 * BATCH], live[2 * BATCH], d[BATCH], redo[BATCH], redo_d[BATCH];
        meeting redo_m[BATCH];
    };
    scratch &s = own<scratch>();
    auto &c = s.c;
    auto &w = s.w;
    auto &far = s.far, &live = s.live;
    auto &redo_a = s.redo_a, &redo_b = s.redo_b;
    auto &wredo_a = s.wredo_a, &wredo_b = s.wredo_b;
    auto &d = s.d, &redo = s.redo, &redo_d = s.redo_d;
    auto &redo_m = s.redo_m;
    for (int i = 0; i < n; i++) {
        c[i] = A[i];
        c[BATCH + i] = B[i];
        far[i] = far[BATCH + i] = 0;
    }
    if (wide) {
        size_t nl = 0;  // 64 bits: an int was widened for every store
        for (int i = 0; i < n; i++) {
            w[i] = A[i];
            w[BATCH + i] = B[i];
            live[nl] = i;
            nl += A[i] > 2147483647;
            live[nl] = BATCH + i;
            nl += B[i] > 2147483647;
        }
        prewalk_wide(w, far, live, (int)nl, 1000000, c);
    }
    phase(PH_WIDE);
    // How far each start stands from 1. Every value up to 1,000,000 has an
    // entry; a start above that jumps down to one, K steps at a time. (A
    // value above 1,000,000 is at least 20 steps from 1, so no jump from one
    // passes 1.)
    size_t nl = 0;
    for (int i = 0; i < n; i++) {
        __builtin_prefetch(&v[c[i] <= N ? c[i] : 0]);                  // the table is far
        __builtin_prefetch(&v[c[BATCH + i] <= N ? c[BATCH + i] : 0]);  // larger than the cache
        live[nl] = i;
        nl += c[i] > 1000000;
        live[nl] = BATCH + i;
        nl += c[BATCH + i] > 1000000;
    }
    prewalk(c, far, live, (int)nl, (uint64_t)1000000);
    // The walks go on from there: how much further A's point stands from 1
    // than B's, and so from their meeting.
    for (int i = 0; i < n; i++)
        d[i] = v[c[i]] - v[c[BATCH + i]];
    phase(PH_PREWALK);
    walk_pairs(c, c + BATCH, d, far, far + BATCH, n, out);
    // Walkers that stood on one value as soon as they were aligned may have
    // met before, on the way down into the table: walk those pairs again,
    // from their starts. (Where both started in the table, this is the
    // meeting itself.)
    int nr = 0;
    for (int i = 0; i < n; i++) {
        int ahead = d[i] > 0 ? d[i] : 0;
        if ((far[i] | far[BATCH + i]) != 0 && out[i].sa == far[i] + ahead) {
            redo_d[nr] = far[i] - far[BATCH + i] + d[i];
            redo[nr++] = i;
        }
    }
    // From wide starts the walks need 128 bits again; the few pairs walked
    // again in a batch that holds any go in 128 bits together.
    if (wide) {
        for (int j = 0; j < nr; j++) {
            wredo_a[j] = A[redo[j]];
            wredo_b[j] = B[redo[j]];
        }
        walk_pairs(wredo_a, wredo_b, redo_d, nullptr, nullptr, nr, redo_m);
    } else {
        for (int j = 0; j < nr; j++) {
            redo_a[j] = A[redo[j]];
            redo_b[j] = B[redo[j]];
        }
        walk_pairs(redo_a, redo_b, redo_d, nullptr, nullptr, nr, redo_m);
    }
    for (int j = 0; j < nr; j++)
        out[redo[j]] = redo_m[j];
    phase(PH_WALK);
}

// Answers the n pairs of the batch in hand (meet.h) into qm, or qbig where
// they go on in GMP.
static void answer_batch(int n)
{
    too_high = false;
    solve(qp->a, qp->b, n, wide_batch, qm);
    if (!too_high)
        return;
    // Some pairs' walks would pass 2^128: find them, one by one, and hand
    // them over to GMP.
    for (int i = 0; i < n; i++) {
        too_high = false;
        solve(qp->a + i, qp->b + i, 1, true, qm + i);
        if (too_high)
            hand_over(i);
    }
}

int main(int argc, char **argv)
{
    begin("tabmeet");
    int done = arguments(argc, argv,
                         "It holds a table, made when it was built, of how many steps every value\n"
                         "up to 1,001,000 on the trajectories of the starts up to 1,000,000 takes\n"
                         "to reach 1, and answers a million pairs in a fraction of a second.\n",
                         "                Each thread takes about 1.4 MB of its own for its blocks.\n");
    if (done >= 0)
        return done;
    build_jumps();
    choose_walks();

    // One pair below 2^64, for the ladder of widths in GMP (big_pair.h).
    auto small = [](uint64_t x, uint64_t y, meeting *m) { solve(&x, &y, 1, true, m); };
    if (jobs > 1)
        return run_jobs(answer_batch, small);
    phases_begin();
    for (int n; (n = next_batch()) > 0; report_batch(n), phase(PH_REPORT)) {
        phase(PH_PARSE);
        if (big_pair) {
            answer_big(small);
            continue;
        }
        answer_batch(n);
    }
    return finish();
}
