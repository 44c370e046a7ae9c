// The command line of tabmeet and markmeet (arguments): --help, which
// writes the usage, --version and --jobs (-j); any other option, a bad
// number of jobs or any operand is a wrong call (status 2), since pairs come
// only on standard input. With more than one job the batches are answered
// by threads (jobs.h), with the same output byte for byte.
#ifndef COMMAND_LINE_H
#define COMMAND_LINE_H

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <getopt.h>

#include "input.h"
#include "output.h"
#include "threads.h"

#ifndef MEET_VERSION
#define MEET_VERSION "unknown"
#endif

// BIG_DIGITS as text, for the usage and the diagnostics.
#define MEET_TEXT(x) #x
#define MEET_DIGITS(x) MEET_TEXT(x)

// The threads that answer batches (--jobs): 1, the default, answers in the
// reader's thread alone, as if there were no threads at all.
static int jobs = 1;
#define MOST_JOBS_TEXT 1024
enum { MOST_JOBS = MOST_JOBS_TEXT };

// The number of jobs written in text: a decimal number from 0 to
// MOST_JOBS, where 0 is every CPU the process may run on. -1 for anything
// else.
static int jobs_of(const char *text)
{
    long n = 0;
    const char *p = text;
    for (; *p >= '0' && *p <= '9' && n <= MOST_JOBS; p++)
        n = 10 * n + (*p - '0');
    if (p == text || *p || n > MOST_JOBS)
        return -1;
    if (n == 0)
        n = cpus();
    return n < 1 ? 1 : n > MOST_JOBS ? MOST_JOBS : (int)n;
}

// Takes the command line as the GNU tools do (getopt_long): options come
// before operands wherever they stand on the line, and "--" ends them.
// --jobs (-j) sets the number of jobs and the options go on; after it the
// first other option decides: --help or --version prints and ends the run,
// an unknown one is a wrong call; with no such option, any operand is a
// wrong call, since pairs come only on standard input, and so is a bad
// number of jobs. Returns -1 when the run is to go on, else its exit status.
// what is the program's own paragraph of the usage, cost what each job
// costs it.
static inline int arguments(int argc, char **argv, const char *what, const char *cost)
{
    enum { HELP = 256, VERSION };  // above every char, so never a short option
    static const option longs[] = {{"help", no_argument, nullptr, HELP},
                                   {"version", no_argument, nullptr, VERSION},
                                   {"jobs", required_argument, nullptr, 'j'},
                                   {}};
    opterr = 0;  // the complaint is ours, in our form
    optind = 0;  // from the start, however often it is called (the fuzzers)
    int opt;
    while ((opt = getopt_long(argc, argv, ":j:", longs, nullptr)) == 'j' && (jobs = jobs_of(optarg)) > 0) {
    }
    char text[4096];  // the usage, under 2 KB, with room to grow
    size_t n = 0;
    auto add = [&](const char *s) {
        size_t k = strlen(s);
        k = k < sizeof text - n ? k : sizeof text - n;
        memcpy(text + n, s, k);
        n += k;
    };
    if (opt == VERSION) {
        add(prog);
        add(" " MEET_VERSION "\n");
    } else if (opt == HELP) {
        add("Usage: ");
        add(prog);
        add(" [-j N] < PAIRS\n"
            "For each pair of starts A and B read from standard input, write where\n"
            "their 3n + 1 trajectories first meet, as the line\n"
            "  A needs SA steps, B needs SB steps, they meet at M\n");
        add(what);
        add("\n"
            "Starts are positive integers, separated by white space, written in\n"
            "decimal (up to " MEET_DIGITS(BIG_DIGITS) " digits) or as an expression without\n"
            "spaces of + - * / ^ and ( ), as 2^10000000+1 or (2^2^30-1)*2^(5*10^11):\n"
            "^ binds tightest and groups from the right, / must divide exactly, an\n"
            "exponent must not be negative. An expression's value is held as m 2^k,\n"
            "m odd: its power of two is only k halvings, kept as a count (* / ^ never\n"
            "write it out). m may have up to " MEET_DIGITS(BIG_DIGITS) " digits, k may be up to\n"
            "2^62; a pair whose meeting value would have more digits than that is\n"
            "refused. An expression may hold at once four values of the digit limit's\n"
            "size, and do the work of 64 products of two of them (a sum, or a product\n"
            "by a number below 2^64, counts 1/256 of one); past either it is refused.\n"
            "A line names such a start as it was written. Below 2^64 starts walk in\n"
            "64 and 128 bits, above in GMP, exact at every size. The end of the input\n"
            "ends the run, and so does a pair such as 0 0 or 5 -5: two integers that\n"
            "fit in 32 bits, whose 32-bit wrapped sum is 0.\n"
            "\n"
            "  -j, --jobs=N  answer with N threads, the one that reads among them, each\n"
            "                taking a block of pairs at a time, with the same output as\n"
            "                one thread; the walk of one long start has up to N - 1\n"
            "                helpers of its own; 0 is one for each CPU it may run on;\n"
            "                1 (the default) answers in the reading thread alone.\n");
        add(cost);
        add("  --help        show this help and exit\n"
            "  --version     show the version and exit\n"
            "\n"
            "Exit status: 0 if every pair was answered; 1 if a pair was rejected, the\n"
            "input was malformed, reading or writing failed, or memory ran out;\n"
            "2 for a wrong call.\n"
            "The manual page: man ");
        add(prog);
        add(", or from the source tree: man -l docs/");
        add(prog);
        add(".1\n");
    } else if (opt != -1 || optind < argc) {
        // An unknown short option is named by its letter; anything else
        // (an unknown or misused long option, an operand) as it stands.
        char shortopt[3] = {'-', (char)optopt, 0}, q[4 * SHOWN + 3], both[4 * SHOWN + 3];
        const char *arg = argv[optind - 1], *reason = "unknown option";
        if (opt == -1) {
            arg = argv[optind];
            reason = "no arguments are taken; pairs are read from standard input";
        } else if (opt == 'j') {
            reason = "the number of jobs must be a whole number from 0 to " MEET_DIGITS(MOST_JOBS_TEXT);
            if (optarg == argv[optind - 1]) {  // -j N, --jobs N: both shown
                snprintf(both, sizeof both, "%s %s", argv[optind - 2], optarg);
                arg = both;
            }
        } else if (opt == ':') {
            reason = "the option needs a value";
        } else if (optopt == HELP || optopt == VERSION) {
            reason = "the option takes no value";
        } else if (optopt > 0) {
            arg = shortopt;
        }
        complain(0, q, quote(arg, strlen(arg), q), reason);
        add("Try '");
        add(prog);
        add(" --help' for more information.\n");
        put(2, text, n);
        return 2;
    }
    if (n == 0)
        return -1;
    int e = put(1, text, n);
    if (e != 0 && !reader_gone(e))
        complain(0, nullptr, 0, "write error: ", strerror(e));
    return e != 0;
}

#endif
