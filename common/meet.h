// The contract that tabmeet and markmeet share: their command line, and
// what a pair of starts is, what ends the run and what is rejected.
//
// Command line: --help and --version; any other argument is a usage error
// (status 2), since pairs come only on standard input.
// Input: tokens (input.h) taken two at a time as a pair of starts A and B.
//   - A pair whose sum in 32-bit two's-complement arithmetic is 0 (0 0,
//     5 -5) ends the run; nothing after it is read. So does the end of input
//     after a whole number of pairs.
//   - A pair of starts from 1 to 2147483647 is answered.
//   - Any other pair is rejected with a diagnostic, and the run goes on.
//   - A token that is not an integer, or input that ends inside a pair,
//     stops the run with a diagnostic.
// Output: one report line per answered pair (output.h). Pairs are taken in
// batches (next_batch) and answered together, in the input's order, with
// each diagnostic between the answers its item stood between. Answers are
// written before every read that may block, so a person at a terminal sees
// each answer as soon as the line is entered.
// Exit status: 0 when every pair was answered, 1 when a pair was rejected,
// the input was malformed, or reading or writing failed, 2 for a wrong call.
#ifndef MEET_H
#define MEET_H

#include <charconv>
#include <cstdint>
#include <cstring>

#include "input.h"
#include "output.h"
#include "walk.h"

#ifndef MEET_VERSION
#define MEET_VERSION "unknown"
#endif

// The current pair, as read.
static int a, b;

// Prepares the driver for a run of the program called name.
static void begin(const char *name)
{
    output_begin(name);
    input_begin();
}

// Takes the command line. Returns -1 when the run is to go on (there are no
// arguments), or the exit status when it is over: after --help or
// --version, whichever comes first, or a wrong call. what is the program's
// own paragraph of the usage.
static inline int arguments(int argc, char **argv, const char *what)
{
    char text[2048];
    size_t n = 0;
    auto add = [&](const char *s) {
        size_t k = strlen(s);
        k = k < sizeof text - n ? k : sizeof text - n;
        memcpy(text + n, s, k);
        n += k;
    };
    for (int i = 1; i < argc && n == 0; i++) {
        if (strcmp(argv[i], "--version") == 0) {
            add(prog);
            add(" " MEET_VERSION "\n");
        } else if (strcmp(argv[i], "--help") == 0) {
            add("Usage: ");
            add(prog);
            add(" < PAIRS\n"
                "For each pair of starts A and B read from standard input, write where\n"
                "their 3n + 1 trajectories first meet, as the line\n"
                "  A needs SA steps, B needs SB steps, they meet at M\n");
            add(what);
            add("\n"
                "Starts are integers from 1 to 2147483647, separated by white space. A pair\n"
                "whose sum is 0 (such as 0 0), or the end of the input, ends the run.\n"
                "\n"
                "  --help     show this help and exit\n"
                "  --version  show the version and exit\n"
                "\n"
                "Exit status: 0 if every pair was answered; 1 if a pair was rejected, the\n"
                "input was malformed, or reading or writing failed; 2 for a wrong call.\n"
                "The manual page: man ");
            add(prog);
            add("\n");
        } else {
            char q[4 * SHOWN + 3];
            complain(0, q, quote(argv[i], strlen(argv[i]), q),
                     "no arguments are taken; pairs are read from standard input");
            add("Try '");
            add(prog);
            add(" --help' for more information.\n");
            put(2, text, n);
            return 2;
        }
    }
    if (n == 0)
        return -1;
    int e = put(1, text, n);
    if (e != 0 && e != EPIPE)
        complain(0, nullptr, 0, "write error: ", strerror(e));
    return e != 0;
}

// Reads the next pair to answer into a and b. Returns false when the run
// ends: at a terminating pair, at the end of input, on malformed input, or
// after a failed write.
static bool next_pair(void)
{
    char q[2 * (4 * SHOWN + 3) + 1];
    while (!stopped) {
        token x = next_token();
        if (x.kind == END || stopped)
            return false;
        if (x.kind == BAD) {
            complain(line_of(x), q, quote(x.p, x.n, q), "not an integer");
            return false;
        }
        // Reading the next token may move x's text and its line away: keep
        // what shows them.
        size_t n = x.kind == INT ? 0 : quote(x.p, x.n, q);
        if (!x.line)
            held = x.at;
        token y = next_token();
        // x's line: found when its text left the buffer, or to be found.
        size_t xat = held;
        if (!x.line && xat == SIZE_MAX)
            x.line = held_line;
        held = SIZE_MAX;
        auto xline = [&] { return x.line ? x.line : line_at(xat); };
        if (stopped)
            return false;
        if (x.kind == INT)
            n = (size_t)(std::to_chars(q, q + 12, x.val).ptr - q);
        if (y.kind == END) {
            complain(xline(), q, n, "input ends inside a pair");
            return false;
        }
        if (y.kind == BAD) {
            complain(line_of(y), q, quote(y.p, y.n, q), "not an integer");
            return false;
        }
        if (x.kind == INT && y.kind == INT) {
            if ((uint32_t)x.val + (uint32_t)y.val == 0)
                return false;
            if (x.val > 0 && y.val > 0) {
                a = x.val;
                b = y.val;
                return true;
            }
        }
        q[n++] = ' ';
        n += y.kind == INT ? (size_t)(std::to_chars(q + n, q + n + 12, y.val).ptr - (q + n))
                           : quote(y.p, y.n, q + n);
        complain(xline(), q, n, "starts must be from 1 to 2147483647");
    }
    return false;
}

// The pairs in hand, answered together: their starts, the starts' texts
// where the input held them plainly, and their answers. The texts stay in
// the input buffer until the pairs are answered: nothing is read between.
static uint64_t qa[BATCH], qb[BATCH];
static start_text qta[BATCH], qtb[BATCH];
static meeting qm[BATCH];

// Takes a pair of plain starts (plain_token) into pair i of the batch, when
// the buffer holds one.
static inline bool plain_pair(int i)
{
    size_t q = ip;
    int x, y;
    if (stopped || !plain_token(&q, &x, &qta[i]) || !plain_token(&q, &y, &qtb[i]))
        return false;
    qa[i] = (uint64_t)x;
    qb[i] = (uint64_t)y;
    ip = q;
    return true;
}

// Takes the next pairs to answer into the batch: every pair of plain starts
// already in the buffer, up to BATCH, without waiting for more; when there
// is none, the next pair by next_pair, which may wait for input or write a
// diagnostic (so the pairs before it are answered first). Returns how many
// pairs it took; 0 when the run ends.
static int next_batch(void)
{
    int n = 0;
    while (n < BATCH && plain_pair(n))
        n++;
    if (n == 0 && next_pair()) {
        qa[0] = (uint64_t)a;
        qb[0] = (uint64_t)b;
        qta[0] = qtb[0] = {nullptr, 0};
        n = 1;
    }
    return n;
}

// Writes the report lines of the n pairs in hand, in input order.
static void report_batch(int n)
{
    for (int i = 0; i < n; i++)
        report((int)qa[i], qm[i].sa, (int)qb[i], qm[i].sb, qm[i].m, qta[i], qtb[i]);
}

#endif
