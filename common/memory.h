// The memory a run takes as it goes: each thread's scratch arrays for the
// walks (own), and the end of the run when memory cannot be had.
#ifndef MEMORY_H
#define MEMORY_H

#include <cstdlib>
#include <sys/mman.h>
#include <type_traits>
#include <unistd.h>

#include "output.h"

// Set while a thread answers a job of the threaded run (jobs.h): memory
// that cannot be had there ends the job (no_memory), and the reader ends
// the run where that job's answers were to be written.
static thread_local bool in_job;
struct no_memory {};

// Ends the run when memory cannot be had (GMP would end it the same way a
// moment later, without a word): the answers so far, one diagnostic,
// status 1. By _exit, not exit: the workers of a threaded run still wait on
// the locks that exit would destroy, and every byte is written already.
static void out_of_memory(void)
{
    if (in_job)
        throw no_memory();
    complain(0, nullptr, 0, "out of memory");
    _exit(finish());
}

// This thread's T, all zero at first, kept from one call to the next and
// given back when the thread ends, as a static array would be if threads
// did not share it. Not thread_local arrays: every thread clears all of
// those as it starts, the first one too, and 590 KB of them took start-up
// from 3.0 to 3.2 ms; a mapping of its own is paged in where it is touched.
template <typename T>
static inline T &own(void)
{
    static_assert(std::is_trivial<T>::value, "scratch is plain arrays");
    struct mapping {
        void *p = nullptr;
        ~mapping()
        {
            if (p)
                munmap(p, sizeof(T));
        }
    };
    static thread_local mapping m;
    if (!m.p) {
        void *p = mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            out_of_memory();
        m.p = p;
    }
    return *static_cast<T *>(m.p);
}

#endif
