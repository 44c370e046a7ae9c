// markmeet: where do the 3n + 1 trajectories of two starts first meet?
//
// Reads pairs of starts A and B (positive integers of up to BIG_DIGITS,
// 100,000,000, digits, written in decimal or as expressions such as
// 2^100+1) from standard input and writes, for each, "A needs SA steps, B
// needs SB steps, they meet at M": M is the first value of B's trajectory
// that also lies on A's, SA and SB the number of steps each start takes to
// reach it. The input contract, the diagnostics and the exit status are the
// query driver's (meet.h), the command line command_line.h's.
//
// Nothing is computed in advance: for every pair the table is cleared, A's
// trajectory is marked in it value by value with its step index, and B's
// trajectory is walked until it reaches a marked value.
#include <cstring>

#include "../common/jobs.h"
#include "../common/meet.h"
#include "../common/walk.h"

// The marking bound: the largest value that carries a mark. Values above it
// are walked through unmarked.
enum { M = 2001000 };

// v[n] is the index of n on A's trajectory, or -1 when n is not on it: the
// reader's table. A worker (jobs.h) has one of its own (answer_batch).
HUGE_ALIGNED static int table[M + 1];

// Marks the trajectory of c in v, down to and including its final 1.
template <typename V>
static void go(V c, int *v)
{
    int k = 0;
    for (; c != 1; c = step(c), k++)
        if (c <= M)
            v[(size_t)c] = k;
    v[1] = k;
}

// The answer for A and B, with values of type V: uint64_t where both
// starts are at most 2147483647, u128 otherwise (walk.h), where a walk that
// would pass 2^128 sets too_high and ends early.
template <typename V>
static meeting answer(V A, V B, int *v)
{
    memset(v, 0xFF, sizeof table);
    go(A, v);
    V e = B, p = 0;  // B's walker and the value before it
    int sb = 0;
    while (e > M || v[(size_t)e] < 0) {
        p = e;
        e = step(e);
        sb++;
    }
    int sa = v[(size_t)e];
    // e lies on both trajectories. An unmarked value within the bound is
    // not on A's trajectory, and then neither is anything before it on B's,
    // so a walk that came to e from such a value met A's there. From above
    // the bound it may have met A's earlier, among unmarked values: walk
    // again from both starts, aligned at the same distance before e.
    return p > M ? walk_aligned(A, B, sa - sb) : meeting{sa, sb, e};
}

// The answer for one pair below 2^64 into *m, with the table v.
static inline void answer_one(uint64_t x, uint64_t y, meeting *m, int *v)
{
    *m = (x | y) <= 2147483647 ? answer<uint64_t>(x, y, v) : answer<u128>(x, y, v);
}

// One pair below 2^64, for the ladder of widths in GMP (big_pair.h): the reader's.
static void small(uint64_t x, uint64_t y, meeting *m)
{
    answer_one(x, y, m, table);
}

// Answers the n pairs of the batch in hand (meet.h) into qm, or qbig where
// they go on in GMP.
static inline void answer_pairs(int n, int *v)
{
    for (int i = 0; i < n; i++) {
        too_high = false;
        answer_one(qp->a[i], qp->b[i], &qm[i], v);
        if (too_high)  // on in GMP
            hand_over(i);
    }
}

// The thread's table: the reader's is table; a worker makes its own when it
// takes its first batch, and frees it when it ends (thread_ends).
static thread_local int *mine;

// answer_pairs, with the thread's own table (jobs.h).
static void answer_batch(int n)
{
    if (!mine) {
        mine = (int *)aligned_alloc(1 << 21, (sizeof table + (1 << 21) - 1) & ~(size_t)((1 << 21) - 1));
        if (!mine)
            out_of_memory();
        hold_until_thread_ends(mine, 0);
        want_huge_pages(mine, sizeof table);
    }
    answer_pairs(n, mine);
}

int main(int argc, char **argv)
{
    begin("markmeet");
    int done = arguments(argc, argv,
                         "It computes nothing in advance: for each pair it marks A's trajectory\n"
                         "in a table and walks B's until it reaches a marked value.\n",
                         "                Each thread keeps a table of 8 MB of its own.\n");
    if (done >= 0)
        return done;
    want_huge_pages(table, sizeof table);
    mine = table;
    if (jobs > 1)
        return run_jobs(answer_batch, small);
    for (int n; (n = next_batch()) > 0; report_batch(n)) {
        if (big_pair) {
            answer_big(small);
            continue;
        }
        answer_pairs(n, table);
    }
    return finish();
}
