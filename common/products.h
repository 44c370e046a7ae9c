// The long products of a walk (big.h), and the helper threads that make
// them beside the walker. Each function's contract is in the manner of
// GMP's mpn layer: what it writes, what it reads, what may overlap, and
// what it takes for granted of its operands. Operands are never negative.
//
//  - big_helpers_start(n), big_helpers_stop(): helpers for the products of
//    the walk of the thread that starts them, at most n and no more than the
//    CPUs beside it; stopped by that thread before it ends.
//  - big_both(f, g): f() and g(), side by side where a helper is free.
//  - big_threaded(a, b): whether a product of a and b is worth splitting.
//  - big_mul(r, a, b), big_mul_by(x, y): the products themselves, r = a b
//    and x = x y, as mpz_mul makes them, split where big_threaded.
//  - big_limbs(view, x, from, to): some of x's limbs as a number, in place.
// A thread that started no helpers multiplies as mpz_mul does.
#ifndef PRODUCTS_H
#define PRODUCTS_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <gmp.h>
#include <mutex>
#include <utility>

#include "memory.h"
#include "threads.h"

// The thresholds, each with the measurement that chose it (bench/big_bench
// measures products at each size again: `big_bench products`).
//  - BIG_PAR_BITS: products of fewer bits than this, in either operand,
//    run in one thread: handing one to a helper and back costs about a
//    microsecond, a product of 2^13 bits about five. (2^13 took 3% less
//    time than 2^14 on 2^30000000+1 with -j2, and 2^12 no less. A test
//    build sets it low, so that starts of a few thousand bits take the
//    threaded path.)
//  - BIG_RESIDUE_LIMBS: products of this many limbs (a b's) and more go by
//    residues; below, an operand is cut in two. GMP itself takes products
//    mod B^n + 1 by its transform only from some hundreds of limbs.
//  - BIG_SPINS: spins of a wait before it sleeps, 1.3 ms on an idle CPU
//    here (AMD EPYC), 512 yields among them. 2^2^24-1 with -j2 took 3.96 s,
//    as it did with 2^16 spins that never yielded.
#ifndef BIG_PAR_BITS
#define BIG_PAR_BITS (1 << 13)
#endif
#ifndef BIG_RESIDUE_LIMBS
#define BIG_RESIDUE_LIMBS 1024
#endif
enum { BIG_SPINS = 1 << 15 };

// Helpers: threads that wait, for as long as one long walk lasts, for
// products to run beside the walker's (big_both). The work of a walk at
// every level of its divide and conquer is about the same, so the products
// of a few thousand bits are worth handing over too: a thread started for
// each would cost more than they do. A helper, and a walker waiting for
// one, spins a while (a handing over is then one cache line each way),
// yielding now and then, and then sleeps, so that more threads than cores
// cost no time. A product that no helper has begun when the walker is
// ready for it is taken back and made by the walker: a helper kept off its
// CPU by other work (a loaded machine, more threads than CPUs) is never
// waited for, and the walk goes at least as fast as it does alone.
// big_spare counts the helpers free to take a product.
enum { BIG_FREE, BIG_CLAIMED, BIG_POSTED, BIG_RUNNING, BIG_DONE, BIG_QUIT };
struct big_helper {
    std::atomic<int> state{BIG_FREE}, sleepers{0};
    std::mutex m;
    std::condition_variable wake;
    void (*fn)(void *);
    void *arg;
    bool failed;  // memory ran out in fn: the walker ends the run
    pthread_t thread;
};
enum { BIG_HELPERS = 7 };  // nested products split at most three deep
static big_helper big_helpers[BIG_HELPERS];
static int big_started;
static std::atomic<int> big_spare{0};
// Set in the thread that started the helpers: only its walk hands them
// products (a worker's walk in GMP, jobs.h, never does).
static thread_local bool big_owner;

// Waits until h's state is one of a and b.
static inline int big_wait(big_helper *h, int a, int b)
{
    int s;
    for (unsigned spins = 0; spins < BIG_SPINS; spins++) {
        if ((s = h->state.load()) == a || s == b)
            return s;
        pause_a_little(spins);
    }
    h->sleepers++;
    {
        std::unique_lock<std::mutex> hold(h->m);
        h->wake.wait(hold, [&] { return (s = h->state.load()) == a || s == b; });
    }
    h->sleepers--;
    return s;
}

// Sets h's state, waking whoever sleeps on it. (Both atomics are
// sequentially consistent: either the sleeper is counted here or it sees
// the new state before it sleeps.)
static inline void big_set(big_helper *h, int state)
{
    h->state.store(state);
    if (h->sleepers.load()) {
        std::lock_guard<std::mutex> hold(h->m);
        h->wake.notify_all();
    }
}

// A helper: takes the products posted to it, unless the walker has taken
// one back first. Memory that runs out in one is the walker's to report.
static inline void big_helper_loop(big_helper *h)
{
    while (big_wait(h, BIG_POSTED, BIG_QUIT) == BIG_POSTED) {
        int posted = BIG_POSTED;
        if (!h->state.compare_exchange_strong(posted, BIG_RUNNING))
            continue;  // taken back
        h->failed = memory_ran_out([h] { h->fn(h->arg); });
        big_set(h, BIG_DONE);
    }
}

struct big_helper_body {
    big_helper *h;
    void operator()() const { big_helper_loop(h); }
};
static big_helper_body big_bodies[BIG_HELPERS];

// Starts up to n helpers, no more than the CPUs beside this thread's
// (fewer where threads cannot be had).
static inline void big_helpers_start(int n)
{
    int beside = cpus() - 1;
    n = n > beside ? beside : n;
    n = n < BIG_HELPERS ? n : BIG_HELPERS;
    for (big_started = 0; big_started < n; big_started++) {
        big_owner = true;
        big_helper &h = big_helpers[big_started];
        h.state.store(BIG_FREE);
        big_bodies[big_started].h = &h;
        if (thread_start(&h.thread, &big_bodies[big_started]) != 0)
            break;
    }
    big_spare = big_started;
}

static inline void big_helpers_stop(void)
{
    big_owner = false;
    big_spare = 0;
    for (int i = 0; i < big_started; i++) {
        big_set(&big_helpers[i], BIG_QUIT);
        pthread_join(big_helpers[i].thread, nullptr);
    }
    big_started = 0;
}

// f() on a helper beside g() in this thread, where one is free and begins
// f before g is done; else one after the other, in this thread. Memory
// that runs out in f on the helper ends the run here, as it would have had
// f run here.
template <typename F, typename G>
static void big_both(F f, G g)
{
    big_helper *h = nullptr;
    for (int i = 0; i < big_started && !h; i++) {
        int free = BIG_FREE;
        if (big_helpers[i].state.compare_exchange_strong(free, BIG_CLAIMED))
            h = &big_helpers[i];
    }
    if (!h) {
        f();
        g();
        return;
    }
    big_spare--;
    h->fn = [](void *p) { (*(F *)p)(); };
    h->arg = &f;
    big_set(h, BIG_POSTED);
    g();
    int posted = BIG_POSTED;
    bool back = h->state.compare_exchange_strong(posted, BIG_CLAIMED);
    if (!back)
        big_wait(h, BIG_DONE, BIG_DONE);
    bool failed = !back && h->failed;
    h->state.store(BIG_FREE);
    big_spare++;
    if (back)
        f();
    if (failed)
        out_of_memory();
}

// Whether products of operands of these sizes are cut into threads.
static inline bool big_threaded(const mpz_t a, const mpz_t b)
{
    return big_owner && big_spare.load(std::memory_order_relaxed) > 0 && mpz_size(a) * 64 >= BIG_PAR_BITS &&
           mpz_size(b) * 64 >= BIG_PAR_BITS;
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

// r = a b, r neither a nor b: by residues side by side, where a helper is
// free and the product long enough; else the longer operand is cut in two,
// read in place, and its halves multiplied side by side: each half's
// product costs well over half the whole one's, but the two run at once.
static inline void big_mul(mpz_t r, const mpz_t a, const mpz_t b)
{
    if (!big_threaded(a, b)) {
        mpz_mul(r, a, b);
        return;
    }
    if (big_mul_residues(r, a, b))
        return;
    const __mpz_struct *x = mpz_size(a) >= mpz_size(b) ? a : b, *y = x == a ? b : a;
    size_t n = mpz_size(x), h = n / 2;
    mpz_t lo, hi, t;
    big_limbs(lo, x, 0, h);
    big_limbs(hi, x, h, n);
    mpz_init(t);
    big_both([&] { mpz_mul(t, hi, y); }, [&] { mpz_mul(r, lo, y); });
    mpz_mul_2exp(t, t, h * 64);
    mpz_add(r, r, t);
    mpz_clear(t);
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
