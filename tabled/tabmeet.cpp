// tabmeet: where do the 3n + 1 trajectories of two starts first meet?
//
// Reads pairs of starts A and B (integers from 1 to 2^64 - 1) from standard
// input and writes, for each, "A needs SA steps, B needs SB steps, they meet
// at M": M is the first value of B's trajectory that also lies on A's, SA and
// SB the number of steps each start takes to reach it. The input contract,
// the diagnostics and the exit status are the query driver's (meet.h).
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

#include "../common/meet.h"
#include "../common/walk.h"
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

// Answers the n pairs of starts A[i], B[i] into out[i], with values of type
// V: uint64_t where every start is at most 2147483647, u128 otherwise.
template <typename V>
static void solve(const uint64_t *A, const uint64_t *B, int n, meeting *out)
{
    // Start i is at c[i] for A, c[BATCH + i] for B, far[] steps from it.
    static V c[2 * BATCH], redo_a[BATCH], redo_b[BATCH];
    static int far[2 * BATCH], live[2 * BATCH], d[BATCH], redo[BATCH], redo_d[BATCH];
    static meeting redo_m[BATCH];
    // How far each start stands from 1. Every value up to 1,000,000 has an
    // entry; a start above that jumps down to one, K steps at a time. (A
    // value above 1,000,000 is at least 20 steps from 1, so no jump from one
    // passes 1.)
    int nl = 0;
    for (int i = 0; i < n; i++) {
        c[i] = A[i];
        c[BATCH + i] = B[i];
        __builtin_prefetch(&v[A[i] <= N ? A[i] : 0]);  // the table is far larger
        __builtin_prefetch(&v[B[i] <= N ? B[i] : 0]);  // than the cache
        far[i] = far[BATCH + i] = 0;
        live[nl] = i;
        nl += A[i] > 1000000;
        live[nl] = BATCH + i;
        nl += B[i] > 1000000;
    }
    prewalk(c, far, live, nl, (V)1000000);
    // The walks go on from there: how much further A's point stands from 1
    // than B's, and so from their meeting.
    for (int i = 0; i < n; i++)
        d[i] = v[(size_t)c[i]] - v[(size_t)c[BATCH + i]];
    walk_pairs(c, c + BATCH, d, far, far + BATCH, n, out);
    // Walkers that stood on one value as soon as they were aligned may have
    // met before, on the way down into the table: walk those pairs again,
    // from their starts. (Where both started in the table, this is the
    // meeting itself.)
    int nr = 0;
    for (int i = 0; i < n; i++) {
        int ahead = d[i] > 0 ? d[i] : 0;
        if ((far[i] | far[BATCH + i]) != 0 && out[i].sa == far[i] + ahead) {
            redo_a[nr] = A[i];
            redo_b[nr] = B[i];
            redo_d[nr] = far[i] - far[BATCH + i] + d[i];
            redo[nr++] = i;
        }
    }
    walk_pairs(redo_a, redo_b, redo_d, nullptr, nullptr, nr, redo_m);
    for (int j = 0; j < nr; j++)
        out[redo[j]] = redo_m[j];
}

int main(int argc, char **argv)
{
    begin("tabmeet");
    int done = arguments(argc, argv,
                         "It holds a table, made when it was built, of how many steps every value\n"
                         "up to 1,001,000 on the trajectories of the starts up to 1,000,000 takes\n"
                         "to reach 1, and answers a million pairs in a fraction of a second.\n");
    if (done >= 0)
        return done;
    build_jumps();
    choose_walks();

    // The pairs come in batches (next_batch). Pairs of starts up to
    // 2147483647 walk in 64 bits, any other pair in 128 (walk.h).
    static uint64_t na[BATCH], nb[BATCH], wa[BATCH], wb[BATCH];
    static int narrow[BATCH], wide[BATCH];
    static meeting nm[BATCH], wm[BATCH];
    for (int n; (n = next_batch()) > 0; report_batch(n)) {
        if (!wide_batch) {
            solve<uint64_t>(qa, qb, n, qm);
            continue;
        }
        int nn = 0, nw = 0;
        for (int i = 0; i < n; i++) {
            if ((qa[i] | qb[i]) > 2147483647) {
                wa[nw] = qa[i];
                wb[nw] = qb[i];
                wide[nw++] = i;
            } else {
                na[nn] = qa[i];
                nb[nn] = qb[i];
                narrow[nn++] = i;
            }
        }
        solve<uint64_t>(na, nb, nn, nm);
        solve<u128>(wa, wb, nw, wm);
        for (int j = 0; j < nn; j++)
            qm[narrow[j]] = nm[j];
        for (int j = 0; j < nw; j++)
            qm[wide[j]] = wm[j];
        // Some pair's walk would pass 2^128: find the first, one by one.
        for (int j = 0; too_high && j < nw; j++) {
            too_high = false;
            solve<u128>(wa + j, wb + j, 1, wm);
            if (too_high)
                n = refuse(wide[j]);
        }
    }
    return finish();
}
