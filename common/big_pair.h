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
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>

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
// once a second and erased before the answer. The share done is that of
// the bits walked off the starts on their way down, each start's walk its
// share of the pair's; the time left is the time so far, scaled by the
// work left, which grows as bits log^2 bits (GMP's products) with the bits
// left to walk.
//
// The line is drawn by a thread of its own (the ticker), so that it shows
// while one long GMP call runs too: while a long expression is worked out
// or a long literal made a number (input.h, progress_arm), and while a
// walk's first block of a billion bits is made. The walker only stores how
// far it has come (progress_note).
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
static std::atomic<double> progress_done{0}, progress_work{0};  // shares of the pair, bits and work
static int progress_shown = -1;  // the percent on the terminal, or -1 (under progress_lock)
static size_t progress_width;    // the longest line shown since (under progress_lock)

// The walk under way, from a value of walk_from bits, is the share
// [walk_lo, walk_hi) of the pair's (the walker's own).
static thread_local size_t walk_from;
static thread_local double walk_lo, walk_hi;

static inline double progress_seconds(void)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)(now.tv_sec - pair_began.tv_sec) + (double)(now.tv_nsec - pair_began.tv_nsec) / 1e9;
}

// The work of walking a value of x bits down: x log^2 x.
static inline double walk_work(double x)
{
    double l = x > 2 ? __builtin_log2(x) : 1;
    return x * l * l;
}

// Where the walk has come: the value walked has about `bits` bits.
static inline void progress_note(size_t bits)
{
    double from = (double)walk_from, at = (double)(bits < walk_from ? bits : walk_from);
    double bit_share = (from - at) / (from - 64), work_share = 1 - walk_work(at) / walk_work(from);
    progress_done.store(walk_lo + (walk_hi - walk_lo) * bit_share, std::memory_order_relaxed);
    progress_work.store(walk_lo + (walk_hi - walk_lo) * work_share, std::memory_order_relaxed);
}

// Draws the line, under progress_lock: the percent never goes back, the
// time left where the work done allows a guess.
static void progress_draw(double seconds)
{
    int percent = (int)(100 * progress_done.load(std::memory_order_relaxed));
    percent = percent < progress_shown ? progress_shown : percent > 99 ? 99 : percent < 0 ? 0 : percent;
    double work = progress_work.load(std::memory_order_relaxed);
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
    if (work >= 0.02 && seconds >= 2) {
        double left = seconds * (1 - work) / work;
        const char *unit = " s left";
        if (left >= 100 * 60) {
            left /= 3600;
            unit = " h left";
        } else if (left >= 100) {
            left /= 60;
            unit = " min left";
        }
        add(", about ", 8);
        add(d, (size_t)(decimal(d, (uint64_t)(left + 0.5)) - d));
        add(unit, strlen(unit));
    }
    size_t width = k - 1;
    while (k - 1 < progress_width && k < sizeof m)  // over a longer line before
        m[k++] = ' ';
    put(2, m, k);
    progress_shown = percent;
    progress_width = width > progress_width ? width : progress_width;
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
// shows from its first second on. The answers before it are written first.
static void progress_arm(long long line)
{
    if (!progress_to_terminal || progress_armed)
        return;
    flush();
    progress_armed = true;
    if (!progress_timing) {
        clock_gettime(CLOCK_MONOTONIC, &pair_began);
        progress_timing = true;
        progress_done = progress_work = 0;
    }
    std::lock_guard<std::mutex> hold(progress_lock);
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
    std::lock_guard<std::mutex> hold(progress_lock);
    ticker_armed = false;
    if (progress_shown >= 0) {
        char m[256];
        size_t k = progress_width < sizeof m - 2 ? progress_width : sizeof m - 2;
        memset(m + 1, ' ', k);
        m[0] = m[k + 1] = '\r';
        put(2, m, k + 2);
    }
    progress_shown = -1;
    progress_width = 0;
}

// The walk about to begin, from a value of bits bits, is the share [lo, hi)
// of the pair's.
static inline void progress_walk(size_t bits, double lo, double hi)
{
    walk_from = bits > 65 ? bits : 65;
    walk_lo = lo;
    walk_hi = hi;
    progress_note(walk_from);
}

// Does beside() in a thread of its own while here() runs in this one; where
// no thread can be started, beside() after here(), in this one. Memory that
// runs out beside ends the run here, once here() is done.
template <typename F, typename G>
static void side_by_side(F beside, G here)
{
    bool failed = false;
    auto other = [&] {
        try {
            beside();
        } catch (const no_memory &) {
            failed = true;
        } catch (const std::bad_alloc &) {
            failed = true;
        }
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
    size_t down_a = bits_a > 64 ? bits_a - 64 : 0, down_b = bits_b > 64 ? bits_b - 64 : 0;
    double share_a = down_a ? (double)down_a / (double)(down_a + down_b) : 0;  // of the bits walked off
    progress_arm(pair_line);
    big_progress = progress_note;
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
                         progress_walk(here_a ? bits_a : bits_b, 0, 1);
                         f_here = big_descend(here_a ? big_x : big_y);
                     });
        fa = here_a ? f_here : f_there;
        fb = here_a ? f_there : f_here;
    } else {
        progress_walk(bits_a, 0, share_a);
        fa = bits_a > 64 ? big_descend(big_x) : 0;
        progress_walk(bits_b, share_a, 1);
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
    // A walk again in GMP, from the starts, shown as the rest of the way.
    progress_walk(bits_a > bits_b ? bits_a : bits_b, progress_done, 1);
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
