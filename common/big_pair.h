// The answer to a big pair, a pair with a start above 2^64 - 1, and how far
// it has come, shown on a terminal while it takes long.
//
// A big pair is answered alone, in the reader's thread (next_pair in meet.h
// reads it): each start above 2^64 - 1 walks down in GMP (big.h) to the
// first value of its trajectory below 2^64, the two side by side in two
// threads where there are jobs and both are long; the program's own walks
// answer the pair of values reached, and GMP walks again from the starts
// where a value on the way would pass 2^128 or that answer may not hold
// for the starts (answer_big). While it takes more than a second and
// standard error is a terminal, one line there says how far it has come,
// erased before the answer.
//
// The answers held in GMP are kept here too: the big pair's, and those of
// the pairs whose walks would pass 2^128, handed over to GMP (meet.h).
#ifndef BIG_PAIR_H
#define BIG_PAIR_H

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <unistd.h>

#include "big.h"
#include "command_line.h"
#include "output.h"
#include "walk.h"

// The big pair in hand, as read (next_pair in meet.h): big_a 2^big_ka and
// big_b 2^big_kb, the counts those of starts written as expressions.
static mpz_t big_a, big_b;
static uint64_t big_ka, big_kb;
static thread_local bool big_pair;  // a worker's batches hold none
static long long pair_line;  // the line the big pair starts on

// Answers held as numbers of any size (big.h), where handed[i] is set: the
// pair in hand when it is a big pair, and any pair whose walk would pass
// 2^128, handed over to GMP. any_handed says whether the batch holds one,
// so that the batches that hold none report as fast as ever. Each thread
// has its own batch in hand (jobs.h).
static thread_local bool handed[BATCH], any_handed;
static thread_local big_meeting qbig[BATCH];
// Where the starts of the big pair stand on their way down (answer_big).
static mpz_t big_x, big_y;

// How far a long pair has come, shown on standard error while it takes
// more than a second and standard error is a terminal: one line,
// "tabmeet: line 3: 41%, about 2 min left", written over in place about
// once a second and erased before the answer.
//
// The share done is that of the pair's work: the work done against that
// done and that left, counted as the time of GMP's products (product_work).
// A walk's work is counted as it is done: its long products by their bits
// (BIG_PRODUCT, big.h) and its leaves by theirs, so that a start whose
// blocks make short products (2^100000000+1, whose first block took a third
// of the time of a random one of its size) or long ones (2^2^26-1, which
// climbs: twice) counts what they cost. Bits walked would not do: a block's
// work is that of its long products at every level of its divide and
// conquer, so a block of L bits costs about L log^3.8 L, and the first
// block of 2^2^26-1 walks none off. The work left is the rest of the block
// under way, by its divide and conquer, scaled as the block has gone so
// far; then the blocks after it, each about 0.79 of the one before (b
// halvings and b/2 odd steps take b (1 - log2(3)/2) bits off); then the
// walks and the decimals still to come (progress_walk, progress_task).
// The time left is the time since the work began, scaled by the work left
// against that done, shown from the work's second second on.
//
// The line is drawn by a thread of its own (the ticker), so that it shows
// while one long GMP call runs too: while a long expression is worked out
// or a long literal made a number (input.h, progress_arm, at 0%), and while
// a walk's long products are made. The walker only stores how far it has
// come (progress_note).
static bool progress_to_terminal;  // standard error is a terminal (answer_big)
static long long progress_line;    // the line of the pair shown
// The reader's own: a pair under way, shown (workers have none); its clock
// runs.
static thread_local bool progress_armed;
static bool progress_timing;
static timespec pair_began;
// The ticker's state and the terminal's line. Never destroyed: the ticker
// waits on them still as the program exits, and a condition variable's
// destructor would wait for it. Made in static room, not on the heap: a
// program started with almost no memory ends with its one diagnostic, not
// in an allocation before main.
alignas(std::mutex) static unsigned char progress_lock_room[sizeof(std::mutex)];
alignas(std::condition_variable) static unsigned char progress_wake_room[sizeof(std::condition_variable)];
static std::mutex &progress_lock = *new (progress_lock_room) std::mutex;
static std::condition_variable &progress_wake = *new (progress_wake_room) std::condition_variable;
static bool ticker_armed, ticker_started;  // under progress_lock
static int progress_shown = -1;  // the percent on the terminal, or -1 (under progress_lock)
static size_t progress_width;    // the longest line shown since (under progress_lock)

// The pair's work, stored by the reader and read by the ticker: done so
// far; to come after the stage under way; left of that stage, where it is
// a task of known work, or -1 for a walk, whose work left the ticker works
// out from the block under way: of block_bits bits at its start, with b
// halvings and a odd steps done so far in it, for block_done of work. A
// stage, and a block, begin under progress_lock, so that the ticker never
// sees one half begun; within a block the figures are stored as they come.
static std::atomic<double> progress_done{0}, progress_after{0}, progress_left{0}, block_done{0};
static std::atomic<uint64_t> block_bits{0}, block_b{0}, block_a{0};
static double work_began = -1;  // when the work began, on the pair's clock, or -1 (under progress_lock)
// The work done at the last time left shown, the time left then and when,
// or seen_left -1 (under progress_lock).
static double seen_done, seen_left = -1, seen_at;
static thread_local double pair_work, block_work_done;  // the reader's own tallies of the two

static inline double progress_seconds(void)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)(now.tv_sec - pair_began.tv_sec) + (double)(now.tv_nsec - pair_began.tv_nsec) / 1e9;
}

// log2 x (x > 0) and 2^y (|y| < 1000) for the model below, not libm's: its
// log2 and exp2 alone made the loader map libm at every start, 340 KiB
// of pages and 0.08 ms, for a line that a run without a terminal never
// draws. The rounding here is far below what the model needs.
static double work_log2(double x)
{
    uint64_t u;
    memcpy(&u, &x, sizeof u);
    int e = (int)((u >> 52) & 0x7ff) - 1023;
    u = (u & ((1ull << 52) - 1)) | (1023ull << 52);  // the mantissa, in [1, 2)
    double m;
    memcpy(&m, &u, sizeof m);
    return e + expr_log2_mantissa(m);
}

static double work_exp2(double y)
{
    double n = (double)(long long)y;
    n -= n > y;  // floor
    double t = (y - n) * 0.6931471805599453, term = 1, sum = 1;  // e^t, t in [0, ln 2)
    for (int k = 1; k < 20; k++)
        sum += term *= t / k;
    uint64_t u = (uint64_t)((long long)n + 1023) << 52;
    double p;
    memcpy(&p, &u, sizeof p);
    return sum * p;
}

// The time of one of GMP's products of n bits, in ns here (GMP 6.2): per
// bit 0.23 at 2^13 bits, 0.65 at 2^16, 2.05 at 2^20, then 0.25 more each
// time n doubles, 3.8 at 2^28. Only the ratios matter.
static inline double product_work(double n)
{
    if (n < 2)
        return 0;
    double k = work_log2(n);
    return n * (k < 20 ? 2.05 * work_exp2(0.4 * (k - 20)) : 2.05 + 0.25 * (k - 20));
}

// A leaf's work for each of its bits, against product_work: with it, the
// work of blocks of 2^20 to 2^27 bits came within 10% of their time.
static const double LEAF_WORK = 2;

// The work of a block of L bits up to the share f of its halvings, by its
// divide and conquer: at each level, nodes of s bits, each with a product
// of about 0.9 s bits in its middle (3^a of the low half's s/4 odd steps
// by the high half) and two of 0.8 s at its end; and the leaves.
static double block_work_to(double L, double f)
{
    double w = LEAF_WORK * L * f, nodes = 1;
    for (double s = L; s > BIG_LEAF_BITS; s /= 2, nodes *= 2) {
        double at = f * nodes, whole = std::floor(at), mid = product_work(0.9 * s), end = 2 * product_work(0.8 * s);
        w += whole * (mid + end) + (at - whole >= 0.5 ? mid : 0);
    }
    return w;
}

// The work of walking a value of x bits down to 2^64: a block of its low
// x - 64 bits, which leaves about 0.79 of them and 64 more, and so on.
// The blocks of BIG_DC_BITS and fewer, a word at a time, cost little.
static double walk_work(double x)
{
    double w = 0;
    while (x > BIG_DC_BITS) {
        double L = x - 64;
        w += block_work_to(L, 1);
        x = 64 + 0.7925 * L;
    }
    return w;
}

// The work of writing a value of x bits in decimal (text_of, meet.h), in
// the same ns: GMP's conversion took per bit 14.6 ns at 2^18 bits, 29.6 at
// 2^23 and 67.5 at 2^28 here, a curve through them within 10% of it at
// every power of two between.
static double text_work(double x)
{
    double k = x > 2 ? work_log2(x) - 18 : -17;
    return x * (k < 0 ? 14.6 * work_exp2(0.6 * k) : 14.6 + 0.71 * k + 0.458 * k * k);
}

// The work left of the walk under way (the ticker's): the rest of its
// block, scaled as the block's work has gone against the model (only
// once a sixteenth of it is done), then the blocks after it, from the
// bits it leaves: those of its start, less its halvings, plus log2 3 for
// each odd step, as many as it has taken so far for each halving.
static double walk_left(void)
{
    double n = (double)block_bits.load(std::memory_order_relaxed);
    if (n <= BIG_DC_BITS)
        return 0;
    double L = std::floor((n - 64) / 64) * 64, b = (double)block_b.load(std::memory_order_relaxed),
           a = (double)block_a.load(std::memory_order_relaxed), f = b < L ? b / L : 1;
    double to = block_work_to(L, f), all = block_work_to(L, 1), scale = 1;
    if (f >= 1.0 / 16 && to > 0)
        scale = block_done.load(std::memory_order_relaxed) / to;
    double odd = b > 0 ? a / b : 0.5;
    return (all - to) * scale + walk_work(n - L + 1.585 * odd * L);
}

// A block of a walk, or a stage, from a value of bits bits begins, under
// progress_lock.
static void block_begin(uint64_t bits)
{
    block_work_done = 0;
    block_bits.store(bits, std::memory_order_relaxed);
    block_b.store(0, std::memory_order_relaxed);
    block_a.store(0, std::memory_order_relaxed);
    block_done.store(0, std::memory_order_relaxed);
}

// Work w of the pair is done.
static inline void pair_did(double w)
{
    pair_work += w;
    progress_done.store(pair_work, std::memory_order_relaxed);
}

// Where a walk has come (big_progress, big.h).
static void progress_note(int what, uint64_t n)
{
    double w;
    if (what == BIG_BLOCK) {
        std::lock_guard<std::mutex> hold(progress_lock);
        block_begin(n);
        return;
    }
    if (what == BIG_RUN) {
        w = block_work_to((double)n, 1);  // the block it spared, done
    } else if (what == BIG_LEAF) {
        w = LEAF_WORK * (double)n;
        block_b.store(big_block_b, std::memory_order_relaxed);
        block_a.store(big_block_a, std::memory_order_relaxed);
    } else {
        w = product_work((double)n);
    }
    block_work_done += w;
    block_done.store(block_work_done, std::memory_order_relaxed);
    pair_did(w);
}

// The reader begins a stage of the pair's work (the ticker's figures then
// start from it): a walk from a value of `bits` bits (left < 0) or a task
// of `left` work, with `after` work to come after it. The first stage
// starts the clock of the time left.
static void progress_stage(double bits, double left, double after)
{
    if (!progress_armed)
        return;
    std::lock_guard<std::mutex> hold(progress_lock);
    if (work_began < 0)
        work_began = progress_seconds();
    block_begin((uint64_t)bits);
    progress_left.store(left, std::memory_order_relaxed);
    progress_after.store(after, std::memory_order_relaxed);
    big_progress = left < 0 ? progress_note : nullptr;
}

static inline void progress_walk(size_t bits, double after)
{
    progress_stage((double)bits, -1, after);
}

static inline void progress_task(double work, double after)
{
    progress_stage(0, work, after);
}

// Work w of the task under way is done.
static inline void progress_did(double w)
{
    pair_did(w);
    double left = progress_left.load(std::memory_order_relaxed) - w;
    progress_left.store(left > 0 ? left : 0, std::memory_order_relaxed);
}

// While the line is shown, SIGINT and SIGTERM erase it before they end the
// program as they would have (a person's Ctrl-C would leave it, and the
// echoed ^C after it, on the terminal): the handler writes the bytes that
// erase it, kept ready here by each drawing, and the signal goes on with
// its default action, so that the shell sees the status it would have. A
// signal ignored when the line came is left ignored.
static const int progress_signals[] = {SIGINT, SIGTERM};
static struct sigaction progress_before[2];  // the dispositions the line found (under progress_lock)
static bool progress_caught[2];
static char progress_erase[260];
static volatile sig_atomic_t progress_erase_n;

static void progress_on_signal(int sig)
{
    // put is write(2) alone, which a handler may call whatever call it
    // stopped.
    put(2, progress_erase, (size_t)progress_erase_n);
    // SA_RESETHAND has put back the default action, and SA_NODEFER leaves
    // the signal unblocked here: it ends the program at once.
    raise(sig);
}

// Under progress_lock, as the line is first drawn and as it is erased.
static void progress_catch(bool on)
{
    for (int i = 0; i < 2; i++) {
        if (on) {
            struct sigaction sa;
            memset(&sa, 0, sizeof sa);
            sa.sa_handler = progress_on_signal;
            sa.sa_flags = SA_RESETHAND | SA_NODEFER;
            sigemptyset(&sa.sa_mask);
            progress_caught[i] = sigaction(progress_signals[i], nullptr, &progress_before[i]) == 0 &&
                                 progress_before[i].sa_handler != SIG_IGN &&
                                 sigaction(progress_signals[i], &sa, nullptr) == 0;
        } else if (progress_caught[i]) {
            sigaction(progress_signals[i], &progress_before[i], nullptr);
            progress_caught[i] = false;
        }
    }
}

// Draws the line, under progress_lock: the percent never goes back, the
// time left from the work's second second on.
static void progress_draw(double seconds)
{
    double done = progress_done.load(std::memory_order_relaxed), left = progress_after.load(std::memory_order_relaxed),
           task = progress_left.load(std::memory_order_relaxed);
    left += task >= 0 ? task : walk_left();
    double share = done > 0 ? done / (done + left) : 0;
    int percent = (int)(100 * share);
    percent = percent < progress_shown ? progress_shown : percent > 99 ? 99 : percent < 0 ? 0 : percent;
    char m[256], d[48];
    size_t k = 0;
    auto add = [&](const char *t, size_t len) {
        len = len < sizeof m - k ? len : sizeof m - k;
        memcpy(m + k, t, len);
        k += len;
    };
    add("\r", 1);
    add(prog, strlen(prog));
    add(": line ", 7);
    add(d, (size_t)(decimal(d, (uint64_t)progress_line) - d));
    add(": ", 2);
    add(d, (size_t)(decimal(d, (uint64_t)percent) - d));
    add("%", 1);
    double working = work_began < 0 ? 0 : seconds - work_began;
    if (working >= 2 && share >= 0.01) {
        // While nothing is done (one long GMP call), the guess before
        // counts down: the time so far would make it grow.
        double t = done == seen_done && seen_left >= 0 ? seen_left - (seconds - seen_at) : working * left / done;
        if (done != seen_done || seen_left < 0) {
            seen_done = done;
            seen_left = t;
            seen_at = seconds;
        }
        const char *unit = " s left";
        if (t >= 100 * 60) {
            t /= 3600;
            unit = " h left";
        } else if (t >= 100) {
            t /= 60;
            unit = " min left";
        }
        add(", about ", 8);
        add(d, (size_t)(decimal(d, t < 1 ? 1 : (uint64_t)(t + 0.5)) - d));
        add(unit, strlen(unit));
    }
    size_t width = k - 1;
    while (k - 1 < progress_width && k < sizeof m)  // over a longer line before
        m[k++] = ' ';
    if (progress_shown < 0)
        progress_catch(true);
    progress_shown = percent;
    progress_width = width > progress_width ? width : progress_width;
    // The erasing bytes: over the echoed ^C too.
    size_t e = progress_width + 2 < sizeof progress_erase - 2 ? progress_width + 2 : sizeof progress_erase - 2;
    progress_erase_n = 0;
    progress_erase[0] = progress_erase[e + 1] = '\r';
    memset(progress_erase + 1, ' ', e);
    progress_erase_n = (sig_atomic_t)(e + 2);
    put(2, m, k);
}

// The ticker: draws the line once a second while a pair is under way, from
// its first second on.
static void ticker(void)
{
    std::unique_lock<std::mutex> hold(progress_lock);
    for (;;) {
        progress_wake.wait(hold, [] { return ticker_armed; });
        double t = progress_seconds();
        if (t >= 1)
            progress_draw(t);
        progress_wake.wait_for(hold, std::chrono::milliseconds(t >= 1 ? 1000 : (int)(1000 * (1 - t)) + 1));
    }
}

// A new pair: its clock starts when its work does.
static inline void progress_new_pair(void)
{
    progress_timing = false;
}

// Work on the pair of line `line` begins or goes on (the reader's): the line
// shows from its first second on, its figures those of this pair alone.
// The answers before it are written first.
static void progress_arm(long long line)
{
    if (!progress_to_terminal || progress_armed)
        return;
    flush();
    progress_armed = true;
    std::lock_guard<std::mutex> hold(progress_lock);
    if (!progress_timing) {
        clock_gettime(CLOCK_MONOTONIC, &pair_began);
        progress_timing = true;
        pair_work = 0;
        work_began = seen_left = -1;
        progress_done = progress_after = progress_left = 0;
        block_begin(0);
    }
    progress_line = line;
    if (!ticker_started) {
        static void (*const tick)(void) = ticker;
        pthread_t t;
        if (thread_start(&t, &tick) != 0) {
            progress_to_terminal = false;  // no line, then
            progress_armed = false;
            return;
        }
        pthread_detach(t);
        ticker_started = true;
    }
    ticker_armed = true;
    progress_wake.notify_one();
}

// Erases the line, if one is shown, before an answer or a diagnostic.
static void progress_end(void)
{
    if (!progress_armed)
        return;
    progress_armed = false;
    big_progress = nullptr;
    std::lock_guard<std::mutex> hold(progress_lock);
    ticker_armed = false;
    if (progress_shown >= 0) {
        char m[256];
        size_t k = progress_width < sizeof m - 2 ? progress_width : sizeof m - 2;
        memset(m + 1, ' ', k);
        m[0] = m[k + 1] = '\r';
        progress_erase_n = 0;
        put(2, m, k + 2);
        progress_catch(false);
    }
    progress_shown = -1;
    progress_width = 0;
}

// The work of the decimals to write once the big pair is answered
// (texts_work, meet.h), known before its walks.
static double (*progress_texts)(void);

// Does beside() in a thread of its own while here() runs in this one; where
// no thread can be started, beside() after here(), in this one. Memory that
// runs out beside ends the run here, once here() is done.
template <typename F, typename G>
static void side_by_side(F beside, G here)
{
    bool failed = false;
    auto other = [&] {
        failed = memory_ran_out(beside);
        thread_ends();
    };
    pthread_t t;
    bool started = thread_start(&t, &other) == 0;
    here();
    if (!started)
        beside();
    else if (pthread_join(t, nullptr) == 0 && failed)
        out_of_memory();
}

// The memory the walk of the big pair takes at its peak, in bytes: bytes
// for each bit of the odd part walked (the longer one, or both where they
// walk side by side), by the threads that walk it. bench/long.sh measured
// them (peak resident size over the bits of m, AMD EPYC): on 2^2^26-1,
// 1.73 with one thread, 3.07 with two, 4.44 with 8, 4.76 with 9 and 5.28
// with 15; on (2^2^30-1)*2^(5*10^11), 3.94 with 9, the long walks that
// come near a machine's memory taking less for each bit than the short.
// Each thread's scratch adds to it. Here with some room over the long
// walk's, and 16 MiB for the rest of the program. MEET_MEMORY, in a test
// build, stands for the machine's memory.
static inline double walk_memory(void)
{
    double a = (double)mpz_sizeinbase(big_a, 2), b = (double)mpz_sizeinbase(big_b, 2);
    int threads = jobs < cpus() ? jobs : cpus();
    bool two_walks = threads > 1 && a > BIG_DC_BITS && b > BIG_DC_BITS;
    double per_bit = threads == 1 ? 1.9 : threads == 2 ? 3.3 : 3.0 + 0.15 * threads;
    return (16 << 20) + per_bit * (two_walks ? a + b : a > b ? a : b);
}

static inline double machine_memory(void)
{
#ifdef MEET_MEMORY
    return (double)(MEET_MEMORY);
#else
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? (double)pages * (double)size : 0;
#endif
}

// Whether the big pair's walk would take more memory than the machine
// has, and so is refused before it starts, with why in reason (96 bytes):
// a walk that cannot fit would only run out of memory hours later.
static inline bool walk_too_big(char *reason)
{
    double need = walk_memory(), have = machine_memory();
    if (have <= 0 || need <= have)
        return false;
    const double gib = 1024.0 * 1024 * 1024;
    const char *unit = need >= gib ? "GiB" : "MiB";
    double scale = need >= gib ? gib : 1024.0 * 1024;
    snprintf(reason, 96, "the walk needs about %.1f %s of memory, more than the machine's %.1f %s", need / scale, unit,
             have / scale, unit);
    return true;
}

// Answers the big pair in hand, into qbig[0]: the pair of odd parts (big_a,
// big_b) as below, then their powers of two (big_shifted). A start above
// 2^64 - 1 walks down in GMP to the first value of its trajectory below
// 2^64 (big_descend), counting its steps; small(x, y, &m) then answers the
// pair of values reached, x and y, by the program's own walks, the ladder of
// widths below 2^64, and leaves too_high set where a value on the way would
// pass 2^128. The answer holds for the starts too, unless the walkers stood
// on one value as soon as they were aligned and that walker had come down:
// then the trajectories may have met on its way down, and the pair is walked
// again from its starts, in GMP. A walk that would pass 2^128 goes on in GMP
// as well.
template <typename F>
static void answer_big(F small)
{
    big_meeting *out = &qbig[0];
    mpz_set(big_x, big_a);
    mpz_set(big_y, big_b);
    size_t bits_a = mpz_sizeinbase(big_x, 2), bits_b = mpz_sizeinbase(big_y, 2);
    progress_arm(pair_line);
    double texts = progress_armed && progress_texts ? progress_texts() : 0;
    uint64_t fa, fb;
    // The threads beyond this one help with the long products of the walks
    // (big.h), but for the one that walks the second start beside the
    // first.
    bool two_walks = jobs > 1 && bits_a > BIG_DC_BITS && bits_b > BIG_DC_BITS;
    bool long_walk = jobs > 1 && (bits_a > 4 * BIG_PAR_BITS || bits_b > 4 * BIG_PAR_BITS);
    if (long_walk)
        big_helpers_start(jobs - 1 - two_walks);
    if (two_walks) {
        // Two threads: the longer walk here, with the progress shown, the
        // other beside it. (Walks of a few thousand bits take less time
        // than a thread takes to start.)
        bool here_a = bits_a >= bits_b;
        uint64_t f_here = 0, f_there = 0;
        side_by_side([&] { f_there = big_descend(here_a ? big_y : big_x); },
                     [&] {
                         progress_walk(here_a ? bits_a : bits_b, texts);
                         f_here = big_descend(here_a ? big_x : big_y);
                     });
        fa = here_a ? f_here : f_there;
        fb = here_a ? f_there : f_here;
    } else {
        progress_walk(bits_a, (progress_armed ? walk_work((double)bits_b) : 0) + texts);
        fa = bits_a > 64 ? big_descend(big_x) : 0;
        progress_walk(bits_b, texts);
        fb = bits_b > 64 ? big_descend(big_y) : 0;
    }
    if (long_walk && two_walks) {
        big_helpers_stop();
        big_helpers_start(jobs - 1);
    }
    meeting m;
    too_high = false;
    small(mpz_get_ui(big_x), mpz_get_ui(big_y), &m);
    handed[0] = any_handed = true;
    uint64_t sa = fa + (uint64_t)m.sa, sb = fb + (uint64_t)m.sb;
    // A walk again in GMP, from the starts, shows as its blocks come.
    if (too_high) {
        too_high = false;
        big_meet_pair(big_a, big_b, out);
    } else if ((m.sa == 0 && fa != 0) || (m.sb == 0 && fb != 0)) {
        // The walker that stood on the other's way as soon as they were
        // aligned had come down from its start: the trajectories may have
        // met on its way down. (One that had not moved is the meeting value
        // itself: nothing before it on its trajectory can be on the other's,
        // and nothing after it on the other's can come back to it.)
        big_meet(big_a, big_b, (int64_t)(sa - sb), out);
    } else {
        out->sa = sa;
        out->sb = sb;
        big_set128(out->m, m.m);
    }
    big_shifted(big_a, big_ka, big_b, big_kb, out);
    if (long_walk)
        big_helpers_stop();
    big_progress = nullptr;
}
#endif
