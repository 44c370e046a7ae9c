// The memory a run takes as it goes: each thread's scratch arrays for the
// walks (own), and the end of the run when memory cannot be had.
#ifndef MEMORY_H
#define MEMORY_H

#include <cstdlib>
#include <gmp.h>
#include <malloc.h>
#include <sys/mman.h>
#include <type_traits>
#include <unistd.h>

#include "output.h"
#include "threads.h"

// Set while a thread answers a job of the threaded run (jobs.h): memory
// that cannot be had there ends the job (no_memory), and the reader ends
// the run where that job's answers were to be written.
static thread_local bool in_job;

// Ends the run when memory cannot be had (GMP would end it the same way a
// moment later, without a word): the answers so far, one diagnostic,
// status 1. By _exit, not exit: the workers of a threaded run still wait on
// the locks that exit would destroy, and every byte is written already.
// Only the reader ends it, so that it ends once, after the answers the
// reader holds: another thread throws no_memory, to the reader by way of
// whoever waits for its work (threads.h).
static void out_of_memory(void)
{
    if (in_job || off_reader)
        throw no_memory();
    complain(0, nullptr, 0, "out of memory");
    _exit(finish());
}

// GMP's memory, taken as the rest of the run's is: where it cannot be had
// the run ends by out_of_memory, not by GMP's own abort, which would lose
// the answers already made and end with a signal. (A job's throw unwinds
// through GMP's C frames, which carry unwind tables; what GMP held then is
// lost, and the run ends anyway.)
static void *gmp_take(size_t n)
{
    void *p = malloc(n);
    if (!p)
        out_of_memory();
    return p;
}

static void *gmp_retake(void *old, size_t, size_t n)
{
    void *p = realloc(old, n);
    if (!p)
        out_of_memory();
    return p;
}

static void gmp_give(void *p, size_t)
{
    free(p);
}

// Blocks of a megabyte or more are mapped for themselves and given back as
// they are freed: glibc would otherwise raise that threshold to the largest
// block freed so far, and keep the products' scratch of a long walk in its
// heaps, one heap a thread (2^2^24-1 took 41 MB, 58 with two threads,
// where it now takes 34 and 49, no slower).
static inline void gmp_memory(void)
{
    mp_set_memory_functions(gmp_take, gmp_retake, gmp_give);
#ifdef M_MMAP_THRESHOLD
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

// While a walk's products are split over helpers (products.h), blocks up
// to a gigabyte are kept in malloc's heaps once freed, and taken again from
// there, not mapped anew and faulted in for each product: the mappings'
// faults and unmappings, under the process's one lock on its memory map,
// held back every thread. 2^2^26-1 with -j8 on 9 cores took 13.6 s so, 11 s
// of it in the kernel, where it took 15.5 s with 16.5 in the kernel; and a
// peak of 288 MB, not 199. (-j1 takes no helpers, and its memory is as
// before.)
static inline void gmp_memory_kept(bool kept)
{
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
    mallopt(M_MMAP_THRESHOLD, kept ? 1 << 30 : 1 << 20);
    mallopt(M_TRIM_THRESHOLD, kept ? 1 << 30 : 128 << 10);  // glibc's own
#else
    (void)kept;
#endif
}

// What this thread holds until it ends: mappings (size > 0) and blocks of
// malloc's (size 0), given back by thread_ends. Not by a thread_local's
// destructor: glibc takes memory to note one, the first time the thread
// touches it, and aborts the process where none is left. A thread holds a
// scratch mapping for each width it walks in, and a table; any past the
// room here would be left to the end of the process.
struct held {
    void *p;
    size_t size;
};
static thread_local held holds[16];
static thread_local int n_holds;

static inline void hold_until_thread_ends(void *p, size_t size)
{
    if (n_holds < (int)(sizeof holds / sizeof holds[0]))
        holds[n_holds++] = {p, size};
}

// Gives back what the thread holds; the last call of a thread that ends
// before the run does. (The reader's go with the process.)
static inline void thread_ends(void)
{
    while (n_holds > 0) {
        held &h = holds[--n_holds];
        if (h.size)
            munmap(h.p, h.size);
        else
            free(h.p);
    }
}

// This thread's T, all zero at first, kept from one call to the next and
// given back when the thread ends (thread_ends), as a static array would be
// if threads did not share it. Not thread_local arrays: every thread clears
// all of those as it starts, the first one too, and 590 KB of them took
// start-up from 3.0 to 3.2 ms; a mapping of its own is paged in where it is
// touched.
template <typename T>
static inline T &own(void)
{
    static_assert(std::is_trivial<T>::value, "scratch is plain arrays");
    static thread_local T *m;
    if (!m) {
        void *p = mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            out_of_memory();
        hold_until_thread_ends(p, sizeof(T));
        m = static_cast<T *>(p);
    }
    return *m;
}

#endif
