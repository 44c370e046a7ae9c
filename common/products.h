// The long products of a walk (big.h), and the helper threads that make
// them beside the walker. Each function's contract is in the manner of
// GMP's mpn layer: what it writes, what it reads, what may overlap, and
// what it takes for granted of its operands. Operands are never negative.
//
//  - big_helpers_start(n), big_helpers_stop(): helpers for the products of
//    the walk of the thread that starts them, at most n and no more than the
//    CPUs beside it; stopped by that thread before it ends.
//  - big_both(f, g): f() and g(), side by side where a helper is free.
//  - big_threaded(a, b): whether a product of a and b is worth splitting;
//    big_side_by_side(a, b): whether two products with operands as long as
//    a and b are worth making side by side.
//  - big_mul(r, a, b), big_mul_by(x, y): the products themselves, r = a b
//    and x = x y, as mpz_mul makes them, split where big_threaded.
//  - big_limbs(view, x, from, to): some of x's limbs as a number, in place.
// A thread that started no helpers multiplies as mpz_mul does.
#ifndef PRODUCTS_H
#define PRODUCTS_H

#include <atomic>
#include <condition_variable>
#include <cmath>
#include <cstddef>
#include <gmp.h>
#include <mutex>
#include <utility>

#include "memory.h"
#include "threads.h"

// The thresholds, each with the measurement that chose it (bench/big_bench
// measures products at each size again: `big_bench --products THREADS`).
//  - BIG_PAR_BITS: products of fewer bits than this, in either operand,
//    run in one thread: handing one to a helper and back costs about a
//    microsecond, a product of 2^13 bits about five. (2^13 took 3% less
//    time than 2^14 on 2^30000000+1 with -j2, and 2^12 no less. A test
//    build sets it low, so that starts of a few thousand bits take the
//    threaded path.)
//  - BIG_BOTH_BITS: two products of this many bits or more in each
//    operand are made side by side (big_side_by_side), each in one thread
//    where it is below BIG_PAR_BITS. With 2^12, 2^11 and BIG_PAR_BITS,
//    2^100000000+1 with -j15 took 4.49-4.54, 4.48-4.65 and 4.56-4.60 s;
//    2^2^24-1 with -j2 3.40-3.53, 3.58-3.62 and 3.51-3.55 s.
//  - BIG_POINT_BITS: a product split by points (big_mul_points) has at
//    most its bits / BIG_POINT_BITS parts, so three parts from 3 2^15 bits
//    on. Against mpz_mul, balanced operands on 7 threads (big_bench
//    --products 7, 7 idle cores of AMD EPYC), with 2^14, 2^15 and 2^16
//    here: 2^16 bits each 0.55, 0.51 and 0.71 of its time; 2^17 0.34-0.39,
//    0.34 and 0.42-0.44; 2^18 0.26-0.27, 0.25 and 0.25-0.26. Below 2^16
//    bits each no choice did better than cutting in two.
//  - BIG_GRID_BITS: products of fewer bits than this (a b's), on four
//    threads or more, go by pieces (big_mul_grid), longer ones by points
//    or by the transform; on three threads, those of fewer than half as
//    many. Against mpz_mul, balanced (big_bench --products, idle CPUs of
//    AMD EPYC), by pieces and by points: on 15 threads, 2^15 bits each
//    0.41 and 0.80, 2^16 0.27 and 0.44, 2^17 0.25 and 0.23, 2^18 0.22 and
//    0.16; on 8, 2^16 0.35 and 0.39, 2^17 0.33 and 0.29; on 4, 2^17 0.44
//    and 0.52; on 3, 2^15 0.74 and 0.76, 2^16 0.68 and 0.56.
//  - BIG_PIECE_LIMBS: no piece's product by pieces is below this many limbs
//    squared, where fewer parts can be had: on 15 threads, 2^13 bits each
//    took 1.6 of mpz_mul's time in 15 pieces, 1.0 in 4.
//  - BIG_RESIDUE_LIMBS: products of this many limbs (a b's) and more go by
//    residues; below, an operand is cut in two. GMP itself takes products
//    mod B^n + 1 by its transform only from some hundreds of limbs. On 2
//    threads (big_bench --products 2, AMD EPYC, idle), 2^15 bits each took
//    0.96 of mpz_mul's time by residues (1024 limbs) and 0.78 cut in two;
//    2^16, 0.73 either way; 2^17, 0.60 by residues and 0.75 cut in two.
//  - BIG_FFT_PART_BITS, BIG_FFT_PARTS: products of BIG_FFT_PART_BITS bits
//    (a b's) and more for each of the threads free, BIG_FFT_PARTS or more,
//    go by the transform (big_mul_transform), whose work stays near one
//    product's where the points split's is 1.6 to 2 times it: the more
//    threads, the longer the product where the transform's steps begin to
//    beat the points' parts. Against mpz_mul, balanced (big_bench
//    --products, taskset of CPUs of AMD EPYC, idle), by the transform and
//    by points: on 8 threads, 2^17 bits each 0.42 and 0.37, 2^18 0.26 and
//    0.26, 2^19 0.19 and 0.21, 2^20 0.19 and 0.25, 2^22 0.16 and 0.25,
//    2^24 0.15 and 0.26; on 4, 2^17 0.48 and 0.53, 2^18 0.36 and 0.49,
//    2^19 0.28 and 0.44, 2^22 0.31 and 0.48; on 3, 2^17 0.63 and 0.52,
//    2^18 0.50 and 0.48, 2^19 0.38 and 0.43, 2^22 0.42 and 0.49. On 2
//    threads the residues' 0.44-0.58 beat its 0.52-0.64 at every length.
//  - BIG_FFT_SPREAD: the transform's least length is this many pieces a
//    part, so that the parts' shares are about equal; from 2^19 bits each
//    on, the length that its size calls for (big_mul_transform) is longer.
//  - BIG_FFT_MODF_LIMBS: the transform's products mod 2^N + 1 of this
//    many limbs and more are GMP's own by its transform (where
//    BIG_RESIDUES), shorter ones mpn_mul_n's and a fold. On one thread,
//    against mpz_mul: 2^22 bits each (257 limbs mod 2^N + 1), 1.25 by
//    mpn_mul_n, 1.45 by GMP's transform; 2^24 (513 limbs), 1.30 and 1.20;
//    2^25 (513), 1.25 and 1.15.
//  - BIG_SPINS: spins of a wait before it sleeps, 1.3 ms on an idle CPU
//    here (AMD EPYC), 512 yields among them. 2^2^24-1 with -j2 took 3.96 s,
//    as it did with 2^16 spins that never yielded.
#ifndef BIG_PAR_BITS
#define BIG_PAR_BITS (1 << 13)
#endif
#ifndef BIG_BOTH_BITS
#define BIG_BOTH_BITS (1 << 12)
#endif
#ifndef BIG_POINT_BITS
#define BIG_POINT_BITS (1 << 15)
#endif
#ifndef BIG_GRID_BITS
#define BIG_GRID_BITS (1 << 18)
#endif
#ifndef BIG_PIECE_LIMBS
#define BIG_PIECE_LIMBS 64
#endif
#ifndef BIG_FFT_PART_BITS
#define BIG_FFT_PART_BITS (1 << 17)
#endif
#ifndef BIG_FFT_PARTS
#define BIG_FFT_PARTS 3
#endif
#ifndef BIG_FFT_SPREAD
#define BIG_FFT_SPREAD 4
#endif
#ifndef BIG_FFT_MODF_LIMBS
#define BIG_FFT_MODF_LIMBS 512
#endif
#ifndef BIG_RESIDUE_LIMBS
#define BIG_RESIDUE_LIMBS 2048
#endif
enum { BIG_SPINS = 1 << 15 };

// Helpers: threads that wait, for as long as one long walk lasts, for
// parts of products to make beside the walker's. The work of a walk at
// every level of its divide and conquer is about the same, so the products
// of a few thousand bits are worth splitting too: a thread started for
// each part would cost more than the part does.
//
// The parts of one split are posted at once, as one batch on a board of
// slots, and each is claimed by one compare-and-swap on its slot's word:
// the helpers claim from any slot. A thread that has posted a batch makes
// its own parts, claiming them as any other thread would, and then waits
// for those that others claimed (big_wait_for). So a part that no helper
// has begun is made by the one that posted it, and a helper kept off its
// CPU by other work (a loaded machine, more threads than CPUs) is waited
// for only where it had begun; and a helper whose own part splits again
// (big_mul on a helper) posts a batch of its own in the same way. A thread
// with nothing to claim spins a while (a handing over is then a few cache
// lines each way), yielding now and then (pause_a_little), and then
// sleeps, so that more threads than cores cost no time. (With one lock
// over a stack of single parts, as before, big_each of 15 empty parts took
// 33 us on 15 idle CPUs of AMD EPYC, and a product of 2^14 bits cut in two
// 0.91 of mpz_mul's time: every part passed the lock's cache line through
// every spinning thread. Now 3.9 us, and 0.67 by pieces.)
//
// A slot's word is the next part to claim (high half) and the number of
// parts (low half), and a part is claimed by one fetch-and-add on it,
// which fails where it passes the last: a compare-and-swap, retried by
// every thread that lost the race, took more time. A slot is free again
// only once every part is claimed and done, so a claim that a thread read
// the word for before the slot was used again takes a part of its new use,
// which is as good as any; the function and its argument are written
// before the word, read only after a claim, and stand until every part is
// done. A claim made past the last part adds to the word in vain, once at
// most for each thread between two uses.
enum { BIG_HELPERS = 63, BIG_SLOTS = 64 };
struct big_slot {
    alignas(64) std::atomic<uint64_t> word;
    void (*fn)(void *, int);
    void *arg;
    int share;                          // threads each part's products may use
    alignas(64) std::atomic<int> left;  // parts not yet done
    std::atomic<bool> failed;           // memory ran out in one: its poster ends the run
};
static big_slot big_slots[BIG_SLOTS];
static std::atomic<uint64_t> big_taken{0};  // slots in use, one bit each
static std::mutex big_lock;                  // for sleeping and waking alone
static std::condition_variable big_wake;  // helpers: parts are posted
static std::condition_variable big_done;  // posters: parts are done
// Helpers asleep for want of a part, and posters asleep until theirs are
// done. A post wakes a sleeper only where fewer helpers spin, free and
// awake (big_idle less the sleepers), than there are parts to claim, and a
// part's end wakes the posters only where one sleeps. (The atomics are
// sequentially consistent: either a sleeper is counted where it is read or
// it sees what changed before it sleeps.) A claim changes none of the
// counts, and a part's end only big_idle and its slot's own: with each
// claim and end counted three times over (parts posted and not yet
// claimed, helpers spinning, helpers spare), 14 helpers passed five lines
// of counts between them for every part. big_each of empty parts on 15
// idle CPUs of AMD EPYC took 5.9, 3.9 and 1.4 us for 15, 8 and 4 parts
// so, and takes 3.9, 2.5 and 0.8 us now; 2^2^28-1 with -j15 took 30.5-30.8
// s, where it took 31.9. (Counting the helpers awake in place of those
// that spin, which busy helpers are not, woke too few: 34.1 s.)
static std::atomic<int> big_sleepers{0};
static std::atomic<int> big_watchers{0};
static std::atomic<bool> big_quit{false};
static pthread_t big_threads[BIG_HELPERS];
static int big_started;
// Helpers free, less the parts posted and not yet done: how many ways a
// product may split now. A post takes its parts off, and each part's end
// puts one back.
static std::atomic<int> big_idle{0};
// Set in the thread that started the helpers and in the helpers: only
// these split their products.
static thread_local bool big_owner;
// The threads that this thread's products may split over now: a part of a
// split has its share of the threads free when the split was posted, so
// that of two products side by side neither takes every helper and leaves
// the other to run alone.
static thread_local int big_budget = BIG_HELPERS + 1;

// Whether a slot's word has parts left to claim.
static inline bool big_left_to_claim(uint64_t word)
{
    return (word >> 32) < (word & 0xffffffff);
}

// Wakes every thread that sleeps on c: the helpers when they are to stop,
// the posters when a part is done.
static inline void big_wake_all(std::condition_variable &c)
{
    std::lock_guard<std::mutex> hold(big_lock);
    c.notify_all();
}

// A free slot, taken, or -1 where all are in use.
static inline int big_slot_take(void)
{
    uint64_t t = big_taken.load();
    while (~t) {
        int i = __builtin_ctzll(~t);
        if (big_taken.compare_exchange_weak(t, t | (uint64_t)1 << i))
            return i;
    }
    return -1;
}

// Parts 1 to n - 1 (n <= 255) of fn(arg, i) posted in the slot numbered
// `slot`, which the poster has taken, each to split its products over
// `share` threads.
static inline void big_post(int slot, void (*fn)(void *, int), void *arg, int n, int share)
{
    big_slot &s = big_slots[slot];
    s.fn = fn;
    s.arg = arg;
    s.share = share;
    s.left.store(n - 1);
    s.failed.store(false);
    int idle = big_idle.fetch_sub(n - 1);
    s.word.store((uint64_t)1 << 32 | (unsigned)n);
    // (Idle read first: a helper that goes to sleep in between is then
    // counted asleep, not spinning, and may be woken.)
    int asleep = big_sleepers.load(), spinning = idle - asleep > 0 ? idle - asleep : 0;
    int wanted = n - 1 - spinning;
    if (asleep && wanted > 0) {
        std::lock_guard<std::mutex> hold(big_lock);
        for (int i = 0; i < wanted && i < asleep; i++)
            big_wake.notify_one();
    }
}

// A part of slot s claimed (its number in *i), or false where none is left.
static inline bool big_claim(big_slot &s, int *i)
{
    if (!big_left_to_claim(s.word.load()))
        return false;
    uint64_t w = s.word.fetch_add((uint64_t)1 << 32);
    if (!big_left_to_claim(w))
        return false;
    *i = (int)(w >> 32);
    return true;
}

// Makes part i of slot s; memory that runs out in it is its poster's to
// report. The slot may be in use again once the count is down.
static inline void big_do(big_slot &s, int i)
{
    void (*fn)(void *, int) = s.fn;
    void *arg = s.arg;
    int was = big_budget;
    big_budget = s.share;
    if (memory_ran_out([&] { fn(arg, i); }))
        s.failed.store(true);
    big_budget = was;
    big_idle++;
    if (s.left.fetch_sub(1) == 1 && big_watchers.load())
        big_wake_all(big_done);
}

// A part of any slot claimed (its slot and number in *s and *i), or false
// where none is to be had.
static inline bool big_claim_any(big_slot **s, int *i)
{
    for (uint64_t t = big_taken.load(); t; t &= t - 1) {
        big_slot &c = big_slots[__builtin_ctzll(t)];
        if (big_claim(c, i)) {
            *s = &c;
            return true;
        }
    }
    return false;
}

// Whether any slot has a part that nobody has claimed.
static inline bool big_posted(void)
{
    for (uint64_t t = big_taken.load(); t; t &= t - 1) {
        if (big_left_to_claim(big_slots[__builtin_ctzll(t)].word.load()))
            return true;
    }
    return false;
}

// A helper's life: makes the parts posted, any thread's, until the helpers
// stop.
static inline void big_work(void)
{
    unsigned spins = 0;
    while (!big_quit.load()) {
        big_slot *s;
        int i;
        if (big_claim_any(&s, &i)) {
            big_do(*s, i);
            spins = 0;
        } else if (spins < BIG_SPINS) {
            pause_a_little(spins++);
        } else {
            big_sleepers++;
            {
                std::unique_lock<std::mutex> hold(big_lock);
                big_wake.wait(hold, [&] { return big_quit.load() || big_posted(); });
            }
            big_sleepers--;
            spins = 0;
        }
    }
}

// A poster's wait for the parts of slot s that others claimed: it takes no
// other work meanwhile. (Where it did, the first of two long products side
// by side waited for a part of the second that its poster had taken up:
// with 7 helpers, two of 2^20 bits each took 1.62 times as long as the two
// in turn.)
static inline void big_wait_for(big_slot &s)
{
    for (unsigned spins = 0; s.left.load() != 0;) {
        if (spins < BIG_SPINS) {
            pause_a_little(spins++);
            continue;
        }
        big_watchers++;
        {
            std::unique_lock<std::mutex> hold(big_lock);
            big_done.wait(hold, [&] { return s.left.load() == 0; });
        }
        big_watchers--;
    }
}

static inline void big_helper_loop(void)
{
    big_owner = true;
    big_idle++;
    big_work();
    big_idle--;
}

struct big_helper_body {
    void operator()() const { big_helper_loop(); }
};
static big_helper_body big_body;

// Starts n helpers (fewer where threads cannot be had, or past
// BIG_HELPERS), whatever the CPUs: the tests run more threads than cores.
static inline void big_inverses_make(int most);

static inline void big_helpers_start_exactly(int n)
{
    n = n < BIG_HELPERS ? n : BIG_HELPERS;
    big_quit = false;
    for (big_started = 0; big_started < n; big_started++) {
        big_owner = true;
        if (thread_start(&big_threads[big_started], &big_body) != 0)
            break;
    }
    if (big_started)
        gmp_memory_kept(true);
    big_inverses_make(big_started + 1);
}

// Starts up to n helpers, no more than the CPUs beside this thread's: a
// product split further than the CPUs that make its parts only costs the
// splitting.
static inline void big_helpers_start(int n)
{
    int beside = cpus() - 1;
    big_helpers_start_exactly(n < beside ? n : beside);
}

static inline void big_helpers_stop(void)
{
    big_owner = false;
    big_quit = true;
    big_wake_all(big_wake);
    for (int i = 0; i < big_started; i++)
        pthread_join(big_threads[i], nullptr);
    if (big_started)
        gmp_memory_kept(false);
    big_started = 0;
    big_quit = false;
}

// Helpers spare and not yet called on by a task posted.
static inline int big_free(void)
{
    return big_idle.load(std::memory_order_relaxed);
}

// f(i) for every i in [0, n), n <= BIG_PARTS, side by side: f(0) in this
// thread, the others posted to the helpers and made by whoever takes them
// first, this thread too. Returns when all are done. Memory that runs out
// in any ends the run here (out_of_memory), once all are done, as it would
// have had they all run here: no task is left with a reference into a
// frame that is gone.
enum { BIG_PARTS = 16 };
template <typename F>
static void big_each(int n, F &f)
{
    auto fn = [](void *p, int i) { (*(F *)p)(i); };
    int slot = big_started ? big_slot_take() : -1;
    bool failed = false;
    // The threads free and this one, shared out: part 0, here, has what is
    // left over.
    int threads = big_free() + 1, was = big_budget;
    threads = threads < big_budget ? threads : big_budget;
    int share = threads / n > 1 ? threads / n : 1, own = threads - (n - 1) * share;
    if (slot < 0) {
        for (int i = n - 1; i >= 1; i--)
            failed |= memory_ran_out([&] { f(i); });
        failed |= memory_ran_out([&] { f(0); });
    } else {
        big_slot &s = big_slots[slot];
        big_post(slot, fn, &f, n, share);
        big_budget = own > 1 ? own : 1;
        failed = memory_ran_out([&] { f(0); });
        big_budget = was;
        for (int i; big_claim(s, &i);)
            big_do(s, i);
        big_wait_for(s);
        failed |= s.failed.load();
        big_taken.fetch_and(~((uint64_t)1 << slot));
    }
    if (failed)
        out_of_memory();
}

// f() beside g() in this thread, by big_each.
template <typename F, typename G>
static void big_both(F f, G g)
{
    auto either = [&](int i) {
        if (i)
            f();
        else
            g();
    };
    big_each(2, either);
}

// Whether a product of a and b is split: both long enough (BIG_PAR_BITS),
// and a helper free to take a part.
static inline bool big_threaded(const mpz_t a, const mpz_t b)
{
    return big_owner && big_budget > 1 && big_free() > 0 && mpz_size(a) * 64 >= BIG_PAR_BITS &&
           mpz_size(b) * 64 >= BIG_PAR_BITS;
}

// Whether two products, of a and b each, are made side by side (big_both):
// both of BIG_BOTH_BITS or more, and a helper free.
static inline bool big_side_by_side(const mpz_t a, const mpz_t b)
{
    return big_owner && big_budget > 1 && big_free() > 0 && mpz_size(a) * 64 >= BIG_BOTH_BITS &&
           mpz_size(b) * 64 >= BIG_BOTH_BITS;
}

// x's limbs [from, to) as a number, read in place (x >= 0): valid while x
// is not written.
static inline void big_limbs(mpz_t view, const mpz_t x, size_t from, size_t to)
{
    const mp_limb_t *d = mpz_limbs_read(x);
    size_t n = mpz_size(x);
    to = to < n ? to : n;
    from = from < to ? from : to;
    while (to > from && d[to - 1] == 0)
        to--;
    mpz_roinit_n(view, d + from, (mp_size_t)(to - from));
}

// The product a b by two residues (BIG_RESIDUES, where the build found
// GMP's own functions for them): a b mod B^n + 1 on a helper beside a b mod
// B^n - 1 here, B = 2^64, 2n limbs at least those of a b; then a b from the
// two. Each residue is half of what GMP's own long product does, so that
// the two take a little over half its time. (Cutting an operand in two
// gains only about 1.3: each half's product costs over two thirds of the
// whole one's.) The declarations are GMP's, from its own sources, the same
// from GMP 5 to 6.3; the library is linked in statically, the one built
// against.
#ifdef BIG_RESIDUES
extern "C" {
mp_limb_t __gmpn_mul_fft(mp_ptr, mp_size_t, mp_srcptr, mp_size_t, mp_srcptr, mp_size_t, int);
void __gmpn_mulmod_bnm1(mp_ptr, mp_size_t, mp_srcptr, mp_size_t, mp_srcptr, mp_size_t, mp_ptr);
mp_size_t __gmpn_mulmod_bnm1_next_size(mp_size_t);
int __gmpn_fft_best_k(mp_size_t, int);
}


// {d, n} = {x, xn} mod B^n - 1, xn <= 2n: the limbs above the n-th added to
// those below, and the carry brought round (B^n = 1).
static inline void big_fold(mp_limb_t *d, mp_size_t n, const mp_limb_t *x, mp_size_t xn)
{
    mp_limb_t c = mpn_add(d, x, n, x + n, xn - n);
    while (c)
        c = mpn_add_1(d, d, n, c);
}

// {d, n} = x y mod B^n - 1 (some value of that class, below B^n), xn >=
// yn > 0, xn + yn <= 2n.
static inline void big_minus_residue(mp_limb_t *d, mp_size_t n, const mp_limb_t *x, mp_size_t xn, const mp_limb_t *y,
                                     mp_size_t yn)
{
    mpz_t fold, scratch;
    mpz_inits(fold, scratch, nullptr);
    if (xn > n) {
        mp_limb_t *f = mpz_limbs_write(fold, n);
        big_fold(f, n, x, xn);
        x = f;
        for (xn = n; xn > 0 && x[xn - 1] == 0;)
            xn--;
        if (xn < yn) {
            std::swap(x, y);
            std::swap(xn, yn);
        }
    }
    mp_size_t written = yn == 0 ? 0 : xn + yn < n ? xn + yn : n;
    if (yn == 0) {
        // x y = 0 mod B^n - 1
    } else if (xn + yn <= n / 2) {
        mpn_mul(d, x, xn, y, yn);  // GMP's residue wants more limbs than these
    } else {
        mp_limb_t *t = mpz_limbs_write(scratch, 2 * n + 4);
        __gmpn_mulmod_bnm1(d, n, x, xn, y, yn, t);
    }
    for (mp_size_t i = written; i < n; i++)
        d[i] = 0;
    mpz_clears(fold, scratch, nullptr);
}

// r = x y (r neither), by residues where a helper is free; false where
// the product is too short for them.
static inline bool big_mul_residues(mpz_t r, const mpz_t x, const mpz_t y)
{
    mp_size_t xn = (mp_size_t)mpz_size(x), yn = (mp_size_t)mpz_size(y);
    if (xn + yn < BIG_RESIDUE_LIMBS)
        return false;
    if (xn < yn)
        return big_mul_residues(r, y, x);
    // B^2n - 1 = (B^n - 1)(B^n + 1) > x y: the product is the one number
    // below it with both residues.
    mp_size_t n = __gmpn_mulmod_bnm1_next_size(xn + yn);
    n = (n + 1) / 2;
    int k = __gmpn_fft_best_k(n, 0);
    while (k > 0 && n % ((mp_size_t)1 << k))
        k--;
    if (k < 4)
        return false;  // not a length that GMP's transform takes well
    mpz_t plus_room, minus_room;
    mpz_inits(plus_room, minus_room, nullptr);
    mp_limb_t *plus = mpz_limbs_write(plus_room, n + 1), *minus = mpz_limbs_write(minus_room, n);
    const mp_limb_t *xd = mpz_limbs_read(x), *yd = mpz_limbs_read(y);
    big_both([&] { plus[n] = __gmpn_mul_fft(plus, n, xd, xn, yd, yn, k); },
             [&] { big_minus_residue(minus, n, xd, xn, yd, yn); });
    // x y = minus + (B^n - 1) t, where t = (minus - plus) / 2 mod M = B^n
    // + 1 (B^n - 1 = -2 there), worked out in place in plus's n + 1 limbs
    // (GMP's residue mod M is at most B^n): a few passes over n limbs,
    // where whole numbers made about eight over 2n, 3 to 7 ms beside the
    // 84 of a product of 2^25 bits.
    //  - minus - plus = (minus - plus_lo - borrow B^n) - plus_n B^n, which
    //    is minus - plus_lo + borrow + plus_n mod M: at most M, and M is 0.
    //    (M is met only where plus is above B^n, which GMP's residue never
    //    is; the test costs nothing, and a wrong product a wrong answer.)
    mp_limb_t *t = plus, top = plus[n];
    mp_limb_t borrow = mpn_sub_n(t, minus, plus, n);
    t[n] = mpn_add_1(t, t, n, borrow + top);
    if (t[n] && t[0] == 1 && mpn_zero_p(t + 1, n - 1))
        t[n] = t[0] = 0;
    //  - halved mod M: an odd value plus M, which is odd, is even.
    if (t[0] & 1) {
        mpn_add_1(t, t, n + 1, 1);
        t[n] += 1;
    }
    mpn_rshift(t, t, n + 1, 1);
    //  - x y < B^2n: minus - t, and t B^n, that is t_lo - t_n above it,
    //    mod B^2n.
    mp_limb_t *d = mpz_limbs_write(r, 2 * n);
    borrow = mpn_sub_n(d, minus, t, n);
    mpn_sub_1(d + n, t, n, borrow + t[n]);
    mpz_limbs_finish(r, 2 * n);
    mpz_clears(plus_room, minus_room, nullptr);
    return true;
}
#else
static inline bool big_mul_residues(mpz_t, const mpz_t, const mpz_t)
{
    return false;
}
#endif

static inline void big_mul(mpz_t r, const mpz_t a, const mpz_t b);

// The i-th point of big_mul_points: 0, 1, -1, 2, -2, ...
static inline long big_point(int i)
{
    long p = (i + 1) / 2;
    return i % 2 ? p : -p;
}

// e = the value at t = p of the polynomial whose coefficients are the k
// pieces (e neither of them): by Horner's rule.
static inline void big_value_at(mpz_t e, const mpz_t *pieces, int k, long p)
{
    mpz_set(e, pieces[k - 1]);
    for (int j = k - 2; j >= 0; j--) {
        mpz_mul_si(e, e, p);
        mpz_add(e, e, pieces[j]);
    }
}

// The values of a polynomial C of degree m - 1 at the points p_0 ... p_{m-1}
// are V c, V the Vandermonde matrix of the points (V_it = p_i^t) and c
// C's coefficients; so c = V^-1 w = (N w) / D, N whole and D > 0 the
// least common denominator of V^-1's entries. Worked out by Gauss and
// Jordan in rationals for each m up to the threads a run starts, as they
// start (big_helpers_start_exactly), and kept for the process: made there,
// before any task, memory that runs out while they are made ends the run
// as anywhere in the walker, and no task reads one half made.
struct big_inverse {
    bool made;
    mpz_t n[BIG_PARTS][BIG_PARTS], d;
};
static big_inverse big_inverses[BIG_PARTS + 1];

static inline void big_inverse_make(int m)
{
    big_inverse &inv = big_inverses[m];
    {
        mpq_t a[BIG_PARTS][2 * BIG_PARTS], f, t;
        mpq_inits(f, t, nullptr);
        for (int i = 0; i < m; i++)
            for (int j = 0; j < 2 * m; j++) {
                mpq_init(a[i][j]);
                if (j < m) {  // p_i^j
                    mpz_set_si(mpq_numref(a[i][j]), big_point(i));
                    mpz_pow_ui(mpq_numref(a[i][j]), mpq_numref(a[i][j]), (unsigned long)j);
                } else {
                    mpq_set_ui(a[i][j], j - m == i, 1);
                }
            }
        for (int c = 0; c < m; c++) {
            int piv = c;
            while (mpq_sgn(a[piv][c]) == 0)
                piv++;  // the points differ: V is invertible
            if (piv != c)
                for (int j = 0; j < 2 * m; j++)
                    mpq_swap(a[piv][j], a[c][j]);
            mpq_inv(f, a[c][c]);
            for (int j = 0; j < 2 * m; j++)
                mpq_mul(a[c][j], a[c][j], f);
            for (int i = 0; i < m; i++)
                if (i != c && mpq_sgn(a[i][c]))
                    for (int j = 2 * m - 1; j >= c; j--) {
                        mpq_mul(t, a[i][c], a[c][j]);
                        mpq_sub(a[i][j], a[i][j], t);
                    }
        }
        mpz_init_set_ui(inv.d, 1);
        for (int i = 0; i < m; i++)
            for (int j = 0; j < m; j++)
                mpz_lcm(inv.d, inv.d, mpq_denref(a[i][m + j]));
        for (int i = 0; i < m; i++)
            for (int j = 0; j < m; j++) {
                mpz_init(inv.n[i][j]);
                mpz_divexact(inv.n[i][j], inv.d, mpq_denref(a[i][m + j]));
                mpz_mul(inv.n[i][j], inv.n[i][j], mpq_numref(a[i][m + j]));
            }
        for (int i = 0; i < m; i++)
            for (int j = 0; j < 2 * m; j++)
                mpq_clear(a[i][j]);
        mpq_clears(f, t, nullptr);
    }
    inv.made = true;
}

// Those of every m up to most parts not yet made.
static inline void big_inverses_make(int most)
{
    for (int m = 3; m <= most && m <= BIG_PARTS; m++)
        if (!big_inverses[m].made)
            big_inverse_make(m);
}

static inline const big_inverse &big_inverse_of(int m)
{
    return big_inverses[m];
}

// r = a b, r neither a nor b, a, b > 0, as the sum of the products of
// pieces of a by pieces of b, kx pieces of the longer by ky of the
// shorter, kx ky <= parts <= BIG_PARTS, made side by side (big_each) into
// scratch of their own from GMP's allocator and added at their places
// here. The shape is the one whose pieces' product costs least by Toom's
// measure, long side times the root of the short one's: 2 x 1 on two
// threads, 2 x 2 on four, 4 x 2 on eight, 5 x 3 on fifteen. The work is
// that of one product and some: no values at points to work out again,
// only additions (its times against the other ways: BIG_GRID_BITS).
static inline void big_mul_grid(mpz_t r, const mpz_t a, const mpz_t b, int parts)
{
    const __mpz_struct *x = mpz_size(a) >= mpz_size(b) ? a : b, *y = x == a ? b : a;
    size_t xn = mpz_size(x), yn = mpz_size(y);
    parts = parts < BIG_PARTS ? parts : BIG_PARTS;
    // (no piece's product below BIG_PIECE_LIMBS squared, where it can be helped)
    size_t fit = xn / BIG_PIECE_LIMBS * (yn / BIG_PIECE_LIMBS);
    parts = (size_t)parts < fit ? parts : fit > 2 ? (int)fit : 2;
    size_t kx = 1, ky = 1;
    double least = 0;
    for (size_t cy = 1; cy <= (size_t)parts && cy <= yn; cy++) {
        size_t cx = (size_t)parts / cy < xn ? (size_t)parts / cy : xn;
        double sx = (double)((xn + cx - 1) / cx), sy = (double)((yn + cy - 1) / cy);
        double cost = sx >= sy ? sx * std::sqrt(sy) : sy * std::sqrt(sx);
        if (cy == 1 || cost < least) {
            least = cost;
            kx = cx;
            ky = cy;
        }
    }
    // Piece lengths, and as many pieces as these call for: none is empty.
    size_t sx = (xn + kx - 1) / kx, sy = (yn + ky - 1) / ky;
    kx = (xn + sx - 1) / sx;
    ky = (yn + sy - 1) / sy;
    const mp_limb_t *xd = mpz_limbs_read(x), *yd = mpz_limbs_read(y);
    mpz_t room;
    mpz_init(room);
    mp_limb_t *w = mpz_limbs_write(room, (mp_size_t)(kx * ky * (sx + sy)));
    // Product t's pieces: piece i of x, of xl limbs, by piece j of y, of yl.
    struct cut {
        size_t i, j, xl, yl;
    };
    auto cut_of = [&](size_t t) {
        size_t i = t % kx, j = t / kx;
        return cut{i, j, xn - i * sx < sx ? xn - i * sx : sx, yn - j * sy < sy ? yn - j * sy : sy};
    };
    auto piece = [&](int t) {
        auto [i, j, xl, yl] = cut_of((size_t)t);
        const mp_limb_t *xp = xd + i * sx, *yp = yd + j * sy;
        mp_limb_t *d = w + (size_t)t * (sx + sy);
        if (xl >= yl)
            mpn_mul(d, xp, (mp_size_t)xl, yp, (mp_size_t)yl);
        else
            mpn_mul(d, yp, (mp_size_t)yl, xp, (mp_size_t)xl);
    };
    big_each((int)(kx * ky), piece);
    size_t total = xn + yn;
    mp_limb_t *d = mpz_limbs_write(r, (mp_size_t)total);
    for (size_t l = 0; l < total; l++)
        d[l] = 0;
    for (size_t t = 0; t < kx * ky; t++) {
        auto [i, j, xl, yl] = cut_of(t);
        size_t at = i * sx + j * sy;
        // (each piece's product lies below B^total)
        mpn_add(d + at, d + at, (mp_size_t)(total - at), w + t * (sx + sy), (mp_size_t)(xl + yl));
    }
    mpz_limbs_finish(r, (mp_size_t)total);
    mpz_clear(room);
}

// r = a b, r neither a nor b, in at most `parts` products side by side
// (big_each), parts <= BIG_PARTS; false, r untouched, where fewer than
// three parts would do, or where the inverse for the points is not made
// (big_inverses_make: big_helpers_start_exactly makes them for as many
// parts as threads). The longer operand x is cut into kx pieces of s
// limbs, the other, y, into ky (read in place), s the shortest for which
// kx + ky - 1 <= parts: x = X(B^s), y = Y(B^s) for polynomials X and Y
// of those coefficients. Where ky = 1 the parts are the pieces of x by y,
// added at their places. Else (Toom's way) each part is X(p) Y(p), at
// the kx + ky - 1 points p = 0, 1, -1, 2, -2, ..., the values made on the
// part's own thread and each product a big_mul (split again where helpers
// are spare); C = X Y, of degree m - 1 = kx + ky - 2, is then worked out
// from its m values, each coefficient a part of its own (big_inverse_of),
// and a b = C(B^s), its coefficients all at least 0, added at their
// places. The work is about that of one product of this size where GMP's
// own is Toom's (up to some 2^20 bits), and up to twice that where it is a
// transform; working out C costs some m passes over 2s limbs in each part,
// where Newton's divided differences, which cannot be split so, took m^2
// in one thread: at 2^20 bits a sixth of the time on 8 threads.
static inline bool big_mul_points(mpz_t r, const mpz_t a, const mpz_t b, int parts)
{
    const __mpz_struct *x = mpz_size(a) >= mpz_size(b) ? a : b, *y = x == a ? b : a;
    size_t xn = mpz_size(x), yn = mpz_size(y);
    parts = parts < BIG_PARTS ? parts : BIG_PARTS;
    if (parts < 3 || yn == 0)
        return false;
    size_t s = (xn + yn + parts) / (parts + 1), kx, ky;
    for (;; s += s / 16 + 1) {
        kx = (xn + s - 1) / s;
        ky = (yn + s - 1) / s;
        if (kx + ky - 1 <= (size_t)parts)
            break;
    }
    int m = (int)(ky == 1 ? kx : kx + ky - 1);
    if (m < 3 || (ky > 1 && !big_inverses[m].made))
        return false;
    mpz_t xs[BIG_PARTS], ys[BIG_PARTS], w[BIG_PARTS];
    for (size_t j = 0; j < kx; j++)
        big_limbs(xs[j], x, j * s, (j + 1) * s);
    for (size_t j = 0; j < ky; j++)
        big_limbs(ys[j], y, j * s, (j + 1) * s);
    for (int i = 0; i < m; i++)
        mpz_init(w[i]);
    if (ky == 1) {
        auto piece = [&](int i) { big_mul(w[i], xs[i], y); };
        big_each(m, piece);
    } else {
        auto part = [&](int i) {
            long p = big_point(i);
            if (p == 0) {
                big_mul(w[i], xs[0], ys[0]);
                return;
            }
            mpz_t ex, ey, ax, ay;
            mpz_inits(ex, ey, nullptr);
            big_value_at(ex, xs, (int)kx, p);
            big_value_at(ey, ys, (int)ky, p);
            // |X(p)| |Y(p)|, read in place, then the sign
            mpz_roinit_n(ax, mpz_limbs_read(ex), (mp_size_t)mpz_size(ex));
            mpz_roinit_n(ay, mpz_limbs_read(ey), (mp_size_t)mpz_size(ey));
            big_mul(w[i], ax, ay);
            if (mpz_sgn(ex) * mpz_sgn(ey) < 0)
                mpz_neg(w[i], w[i]);
            mpz_clears(ex, ey, nullptr);
        };
        big_each(m, part);
        // C's coefficients, each from all the values on a thread of its
        // own: c_t = (sum of N_ti w_i) / D, exact.
        const big_inverse &inv = big_inverse_of(m);
        mpz_t c[BIG_PARTS];
        for (int t = 0; t < m; t++)
            mpz_init(c[t]);
        auto coefficient = [&](int t) {
            for (int i = 0; i < m; i++)
                mpz_addmul(c[t], inv.n[t][i], w[i]);
            mpz_divexact(c[t], c[t], inv.d);
        };
        big_each(m, coefficient);
        for (int t = 0; t < m; t++) {
            mpz_swap(w[t], c[t]);
            mpz_clear(c[t]);
        }
    }
    // a b = sum of w[i] B^(s i), each term below B^(xn + yn).
    size_t total = xn + yn;
    mp_limb_t *d = mpz_limbs_write(r, (mp_size_t)total);
    for (size_t i = 0; i < total; i++)
        d[i] = 0;
    for (int i = 0; i < m; i++) {
        size_t at = s * (size_t)i, n = mpz_size(w[i]);
        if (n)
            mpn_add(d + at, d + at, (mp_size_t)(total - at), mpz_limbs_read(w[i]), (mp_size_t)n);
        mpz_clear(w[i]);
    }
    mpz_limbs_finish(r, (mp_size_t)total);
    return true;
}

// The product by a transform of our own (Schonhage and Strassen's outer
// level), whose every step is spread on the threads: the points split does
// 1.6 to 2 times one product's work at these lengths, and GMP's own
// transform runs on one thread. Elements of R = Z/(F), F = 2^N + 1, N = 64
// n, are n + 1 limbs, from 0 to 2^N (the top limb 1 only for 2^N, which is
// -1), as GMP's products mod F give them back.

// {r, n + 1} = {t, 2n} mod F: the low half less the high one (2^N = -1),
// plus F where that is below 0. r may be t.
static inline void big_fermat_fold(mp_limb_t *r, const mp_limb_t *t, mp_size_t n)
{
    mp_limb_t borrow = mpn_sub_n(r, t, t + n, n);
    r[n] = 0;
    if (borrow)  // lo - hi + 2^N held; F is one more
        r[n] = mpn_add_1(r, r, n, 1);
}

// r = -r mod F.
static inline void big_fermat_neg(mp_limb_t *r, mp_size_t n)
{
    if (mpn_zero_p(r, n + 1))
        return;
    // 0 - r is below 0: held as B^(n+1) - r, and F added as for big_fermat_sub
    mpn_neg(r, r, n + 1);
    mpn_add_1(r, r, n + 1, 1);
    r[n] += 1;
}

// r = a + b mod F; r may be either.
static inline void big_fermat_add(mp_limb_t *r, const mp_limb_t *a, const mp_limb_t *b, mp_size_t n)
{
    mpn_add_n(r, a, b, n + 1);
    mp_limb_t top = r[n];  // at most 2: each 2^N = -1
    if (top == 0)
        return;
    r[n] = 0;
    if (mpn_sub_1(r, r, n, top))
        r[n] = mpn_add_1(r, r, n, 1);
}

// r = a - b mod F; r may be either.
static inline void big_fermat_sub(mp_limb_t *r, const mp_limb_t *a, const mp_limb_t *b, mp_size_t n)
{
    // a - b >= -2^N: below 0 it is held as B^(n+1) + a - b, and adding F,
    // 1 and then 2^N, lands on a - b + F, which is at most 2^N.
    if (mpn_sub_n(r, a, b, n + 1)) {
        mpn_add_1(r, r, n + 1, 1);
        r[n] += 1;
    }
}

// r = a 2^d mod F, 0 <= d < 2N (2^N = -1), with n + 1 limbs of scratch
// s; r not a. a 2^d = hi 2^N + lo, lo below 2^N: lo is shifted into r in
// place, and hi, of some d / 64 + 1 limbs, subtracted from it, so that a
// shift costs about one pass over n limbs (a shift into scratch and a fold
// of 2n limbs cost a product of 2^22 bits each on 8 threads a tenth more).
static inline void big_fermat_shift(mp_limb_t *r, const mp_limb_t *a, mp_bitcnt_t d, mp_size_t n, mp_limb_t *s)
{
    mp_bitcnt_t bits = 64 * (mp_bitcnt_t)n;
    bool negative = d >= bits;
    if (negative)
        d -= bits;
    mp_size_t limbs = (mp_size_t)(d / 64);
    unsigned within = (unsigned)(d % 64);
    if (a[n]) {  // a = -1: the result is -2^d
        for (mp_size_t i = 0; i <= n; i++)
            r[i] = 0;
        r[limbs] = (mp_limb_t)1 << within;
        negative = !negative;
    } else {
        // lo: a's low n - limbs limbs, shifted, above `limbs` zeros; hi: the
        // rest of a, shifted, with the bits shifted out of lo below them.
        mp_limb_t out = 0;
        if (within)
            out = mpn_lshift(r + limbs, a, n - limbs, within);
        else
            mpn_copyi(r + limbs, a, n - limbs);
        for (mp_size_t i = 0; i < limbs; i++)
            r[i] = 0;
        if (limbs) {
            s[limbs] = within ? mpn_lshift(s, a + n - limbs, limbs, within) : 0;
            if (!within)
                mpn_copyi(s, a + n - limbs, limbs);
            s[0] |= out;
        } else {
            s[0] = out;
        }
        r[n] = 0;
        if (mpn_sub(r, r, n, s, limbs + 1))  // lo - hi + 2^N held; F is one more
            r[n] = mpn_add_1(r, r, n, 1);
    }
    if (negative)
        big_fermat_neg(r, n);
}

// r = a b mod F (r neither), with 2n limbs of scratch s: by GMP's own
// product mod F where `fft` is its transform's k for n (n a multiple of
// 2^fft), else by mpn_mul_n and a fold.
static inline void big_fermat_mul(mp_limb_t *r, const mp_limb_t *a, const mp_limb_t *b, mp_size_t n, int fft,
                                  mp_limb_t *s)
{
#ifdef BIG_RESIDUES
    if (fft) {
        mp_size_t an = n + 1, bn = n + 1;
        while (an > 0 && a[an - 1] == 0)
            an--;
        while (bn > 0 && b[bn - 1] == 0)
            bn--;
        if (an == 0 || bn == 0) {
            for (mp_size_t i = 0; i <= n; i++)
                r[i] = 0;
            return;
        }
        r[n] = __gmpn_mul_fft(r, n, a, an, b, bn, fft);
        return;
    }
#else
    (void)fft;
#endif
    if (a[n] || b[n]) {  // one is -1
        mpn_copyi(r, a[n] ? b : a, n + 1);
        big_fermat_neg(r, n);
        return;
    }
    mpn_mul_n(s, a, b, n);
    big_fermat_fold(r, s, n);
}

// r = a b, r neither a nor b, by a cyclic convolution of length K = 2^k
// over R = Z/(F), F = 2^N + 1, N = 64 n, spread on `parts` threads
// (big_each, parts <= BIG_PARTS); false, r untouched, where a or b is 0.
// The lengths are big_transform_plan's. K is a power of two, at least 16
// and BIG_FFT_SPREAD a part, and at least 2^((e - 2) / 2) for a product
// of 2^e bits or more: one thread's time, against mpz_mul's, was least
// there (2^22 bits each, AMD EPYC: 1.32 of it at K = 2^8, 1.19 at 2^10,
// 1.21 at 2^11, 1.39 at 2^12; 2^24 each, 1.15 at 2^11; and so at every
// size from 2^19 to 2^24 bits each, the best K or the next). The longer
// operand x is cut into px pieces of s limbs, the other, y, into py, px +
// py - 1 <= K, so that the cyclic product of the two sequences, padded
// with zeros to K, is the plain one; a coefficient is below min(px, py)
// B^2s <= 2^(128s + k), so that n >= 2s + 1 holds it whole, rounded up so
// that omega = 2^(2N/K) is a K-th root of 1 in R (2N/K whole), and to a
// length that GMP's product mod F takes (from BIG_FFT_MODF_LIMBS on, where
// BIG_RESIDUES). Both sequences' forward transforms (Gentleman and Sande's,
// in place: their values at the powers of omega, in bit-reversed order),
// the K products mod F, each divided by K there (a shift: 2^-k = 2^(2N -
// k)), and the inverse transform (Cooley and Tukey's, from bit-reversed
// order, at the powers of omega^-1) leave the coefficients c_j of x y =
// sum of c_j B^(s j); these are added at their places, each block of s
// limbs of r from the three coefficients that reach it. Every step is
// spread on the threads, in parts tasks of equal shares: the pieces'
// copying, the transforms and the products, in three steps of about
// sqrt(K) items each (the levels of butterflies by columns and by rows of
// the elements; a product by a power of omega is a shift with the wrap of
// 2^N = -1); and the adding, whose tasks' carries out are then brought in
// one after the other. The work, on one thread, is 1.15 to 1.3 times
// mpz_mul's from 2^20 bits each on. Scratch: 2K (n + 1) limbs,
// and 3 (n + 1) in each task, all from GMP's allocator, so that memory
// that runs out ends the run as in big_each.
struct big_plan {
    int k;        // K = 2^k
    size_t s;     // limbs a piece
    mp_size_t n;  // N = 64 n
    int fft;      // GMP's k for its products mod F, or 0: mpn_mul_n and a fold
};

// big_mul_transform's lengths for operands of xn >= yn > 0 limbs on parts
// threads.
static inline big_plan big_transform_plan(size_t xn, size_t yn, int parts)
{
    big_plan p;
    int bits = 0;
    for (p.k = 4; (1 << p.k) < BIG_FFT_SPREAD * parts;)
        p.k++;
    for (size_t t = 64 * (xn + yn); t > 1; t /= 2)
        bits++;
    if (p.k < (bits - 2) / 2)
        p.k = (bits - 2) / 2;
    size_t K = (size_t)1 << p.k;
    for (p.s = (xn + yn) / (K + 1) + 1;; p.s += p.s / 64 + 1)
        if ((xn + p.s - 1) / p.s + (yn + p.s - 1) / p.s - 1 <= K)
            break;
    mp_size_t align = K > 128 ? (mp_size_t)(K / 128) : 1;
    p.n = (mp_size_t)(2 * p.s + 1);
    p.fft = 0;
#ifdef BIG_RESIDUES
    if (p.n >= BIG_FFT_MODF_LIMBS) {
        p.fft = __gmpn_fft_best_k(p.n, 0);
        align = align > ((mp_size_t)1 << p.fft) ? align : (mp_size_t)1 << p.fft;
    }
#endif
    p.n = (p.n + align - 1) / align * align;
    return p;
}

static inline bool big_mul_transform(mpz_t r, const mpz_t a, const mpz_t b, int parts)
{
    const __mpz_struct *x = mpz_size(a) >= mpz_size(b) ? a : b, *y = x == a ? b : a;
    size_t xn = mpz_size(x), yn = mpz_size(y);
    if (yn == 0)
        return false;
    parts = parts < 1 ? 1 : parts < BIG_PARTS ? parts : BIG_PARTS;
    const big_plan plan = big_transform_plan(xn, yn, parts);
    const int k = plan.k, fft = plan.fft;
    const size_t K = (size_t)1 << k, s = plan.s;
    const mp_size_t n = plan.n;
    mp_size_t w = n + 1;  // limbs an element
    mp_bitcnt_t N = 64 * (mp_bitcnt_t)n;
    mpz_t xroom, yroom;
    mpz_inits(xroom, yroom, nullptr);
    mp_limb_t *X = mpz_limbs_write(xroom, (mp_size_t)K * w), *Y = mpz_limbs_write(yroom, (mp_size_t)K * w);
    const mp_limb_t *xd = mpz_limbs_read(x), *yd = mpz_limbs_read(y);

    // f(j, scratch) for each j in [0, count), in parts tasks of equal share,
    // each with 3n + 3 limbs of scratch of its own: an element, and the 2n
    // of a shift or a product.
    auto spread = [&](size_t count, auto f) {
        int tasks = (size_t)parts < count ? parts : (int)count;
        auto task = [&](int i) {
            mpz_t room;
            mpz_init(room);
            mp_limb_t *scratch = mpz_limbs_write(room, 3 * w);
            for (size_t j = count * i / tasks; j < count * (i + 1) / tasks; j++)
                f(j, scratch, scratch + w);
            mpz_clear(room);
        };
        big_each(tasks, task);
    };
    // Element j of X (j < K) or Y (j - K): the piece, and the zeros past it.
    auto piece = [&](size_t j) {
        const mp_limb_t *from = j < K ? xd : yd;
        size_t limbs = j < K ? xn : yn, at = j % K * s;
        mp_limb_t *e = (j < K ? X : Y) + j % K * w;
        size_t have = at >= limbs ? 0 : limbs - at < s ? limbs - at : s;
        if (have)
            mpn_copyi(e, from + at, (mp_size_t)have);
        for (size_t l = have; l < (size_t)w; l++)
            e[l] = 0;
    };
    // The butterflies of the level of blocks of 2 len, at an element `at`
    // of the first half of its block, the j-th (j = at mod len): forward,
    // (u, v) -> (u + v, (u - v) omega^e), e = j K / (2 len) (omega^(K /
    // 2len) is a 2len-th root of 1), len from K/2 down to 1; inverse, (u, v)
    // -> (u + v omega^-e, u - v omega^-e), len from 1 up to K/2.
    auto forward = [&](mp_limb_t *e, size_t at, size_t len, mp_limb_t *diff, mp_limb_t *s2) {
        mp_limb_t *u = e + at * w, *v = u + len * w;
        big_fermat_sub(diff, u, v, n);
        big_fermat_add(u, u, v, n);
        big_fermat_shift(v, diff, (mp_bitcnt_t)(at % len) * (N / len), n, s2);
    };
    auto inverse = [&](size_t at, size_t len, mp_limb_t *turned, mp_limb_t *s2) {
        mp_limb_t *u = X + at * w, *v = u + len * w;
        if (at % len)
            big_fermat_shift(turned, v, 2 * N - (mp_bitcnt_t)(at % len) * (N / len), n, s2);
        else
            mpn_copyi(turned, v, w);
        big_fermat_sub(v, u, turned, n);
        big_fermat_add(u, u, turned, n);
    };
    // The elements as rows of C = K / R, R = 2^ceil(k/2): the levels of
    // blocks longer than a row pair elements of one column only, the others
    // of one row only. So the forward transforms' first levels are a task
    // for each column of each sequence; then each row's task does the
    // forward's last levels in both, the products (each divided by K), and
    // the inverse's first levels; and the inverse's last levels are a task
    // for each column again. Three steps, not 2k, each of sqrt(K) tasks or
    // so (a step's tasks wait for the slowest), and each task's elements
    // at hand in the cache; the pieces are copied in by their columns' tasks.
    const size_t R = (size_t)1 << ((k + 1) / 2), C = K / R;
    spread(2 * C, [&](size_t q, mp_limb_t *diff, mp_limb_t *s2) {
        for (size_t i = q % C; i < K; i += C)
            piece(q < C ? i : K + i);
        for (size_t len = K / 2; len >= C; len /= 2)
            for (size_t at = 0; at < K; at += 2 * len)
                for (size_t j = q % C; j < len; j += C)
                    forward(q < C ? X : Y, at + j, len, diff, s2);
    });
    spread(R, [&](size_t row, mp_limb_t *scratch, mp_limb_t *s2) {
        size_t from = row * C;
        for (mp_limb_t *e : {X, Y})
            for (size_t len = C / 2; len >= 1; len /= 2)
                for (size_t at = from; at < from + C; at += 2 * len)
                    for (size_t j = 0; j < len; j++)
                        forward(e, at + j, len, scratch, s2);
        for (size_t i = from; i < from + C; i++) {
            big_fermat_mul(scratch, X + i * w, Y + i * w, n, fft, s2);
            big_fermat_shift(X + i * w, scratch, 2 * N - (mp_bitcnt_t)k, n, s2);
        }
        for (size_t len = 1; len < C; len *= 2)
            for (size_t at = from; at < from + C; at += 2 * len)
                for (size_t j = 0; j < len; j++)
                    inverse(at + j, len, scratch, s2);
    });
    mpz_clear(yroom);  // so that r, made below, takes its room
    spread(C, [&](size_t c, mp_limb_t *turned, mp_limb_t *s2) {
        for (size_t len = C; len < K; len *= 2)
            for (size_t at = 0; at < K; at += 2 * len)
                for (size_t j = c; j < len; j += C)
                    inverse(at + j, len, turned, s2);
    });
    // x y = sum of c_j B^(s j), c_j (in X) below B^(2s) 2^k: block j of r
    // is c_j's low s limbs, c_(j-1)'s next s, and c_(j-2)'s limb 2s above
    // them, with the carries of block j - 1.
    size_t total = xn + yn, blocks = (total + s - 1) / s;
    mp_limb_t *d = mpz_limbs_write(r, (mp_size_t)(blocks * s));
    int tasks = (size_t)parts < blocks ? parts : (int)blocks;
    mp_limb_t carries[BIG_PARTS];
    auto add = [&](int task) {
        mp_limb_t carry = 0;
        for (size_t j = blocks * task / tasks; j < blocks * (task + 1) / tasks; j++) {
            mp_limb_t *to = d + j * s, in = carry;
            carry = 0;
            if (j < K)
                mpn_copyi(to, X + j * w, (mp_size_t)s);
            else
                for (size_t l = 0; l < s; l++)
                    to[l] = 0;
            if (j >= 1)
                carry += mpn_add_n(to, to, X + (j - 1) * w + s, (mp_size_t)s);
            if (j >= 2)
                carry += mpn_add_1(to, to, (mp_size_t)s, X[(j - 2) * w + 2 * s]);
            carry += mpn_add_1(to, to, (mp_size_t)s, in);
        }
        carries[task] = carry;
    };
    big_each(tasks, add);
    for (int task = 1; task < tasks; task++) {
        size_t at = blocks * task / tasks * s, end = blocks * (task + 1) / tasks * s;
        mp_limb_t c = mpn_add_1(d + at, d + at, (mp_size_t)(end - at), carries[task - 1]);
        carries[task] += c;
    }
    mpz_limbs_finish(r, (mp_size_t)total);
    mpz_clear(xroom);
    return true;
}

// r = a b, r neither a nor b, as mpz_mul makes it. Where big_threaded,
// on the helpers spare and this thread (parts):
//  - by the transform (big_mul_transform), where the parts are
//    BIG_FFT_PARTS or more, the product of BIG_FFT_PART_BITS for each or
//    more, and the shorter operand a quarter of the longer at least;
//  - products of fewer than BIG_GRID_BITS, by pieces (big_mul_grid);
//  - else by points (big_mul_points), where the parts are three or more;
//  - else by residues side by side, where the product is long enough;
//  - else by pieces, two: each half's product costs well over half the
//    whole one's, but the two run at once.
static inline void big_mul(mpz_t r, const mpz_t a, const mpz_t b)
{
    if (!big_threaded(a, b)) {
        mpz_mul(r, a, b);
        return;
    }
    // As many parts as threads to make them, each of BIG_POINT_BITS at least.
    // (big_free may be below 0: more tasks posted than helpers spare.)
    size_t total = mpz_size(a) + mpz_size(b), shorter = mpz_size(a) < mpz_size(b) ? mpz_size(a) : mpz_size(b);
    size_t most = total * 64 / BIG_POINT_BITS;
    int parts = big_free() + 1;
    parts = parts < big_budget ? parts : big_budget;
    int spread = parts < BIG_PARTS ? parts : BIG_PARTS;
    if (parts >= BIG_FFT_PARTS && total * 64 >= (size_t)BIG_FFT_PART_BITS * spread && 4 * shorter >= total - shorter &&
        big_mul_transform(r, a, b, parts))
        return;
    if ((parts >= 4 && total * 64 < BIG_GRID_BITS) || (parts == 3 && total * 64 < BIG_GRID_BITS / 2)) {
        big_mul_grid(r, a, b, parts);
        return;
    }
    if (parts >= 3 && big_mul_points(r, a, b, (size_t)parts < most ? parts : (int)most))
        return;
    if (big_mul_residues(r, a, b))
        return;
    big_mul_grid(r, a, b, 2);
}

// x = x y, by big_mul.
static inline void big_mul_by(mpz_t x, const mpz_t y)
{
    if (!big_threaded(x, y)) {
        mpz_mul(x, x, y);
        return;
    }
    mpz_t t;
    mpz_init(t);
    big_mul(t, x, y);
    mpz_swap(x, t);
    mpz_clear(t);
}

#endif
