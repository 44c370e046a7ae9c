// The threads a run starts beside the reader (the main thread): workers
// for --jobs, helpers for the products of a long walk, the walk of a big
// pair's second start, and the progress ticker.
//
//  - thread_start(&t, &f): runs f() on a new thread; 0, or pthread_create's
//    errno where the thread cannot be had. No exception: with little memory
//    left, the one std::thread throws may not be had either, and the run
//    ends in std::terminate (it did, under ulimit -v 8200).
//  - Only the reader speaks for the run. A started thread is off_reader:
//    memory that cannot be had there throws no_memory (memory.h), which the
//    code that handed it its work catches (memory_ran_out) and hands to the
//    thread that waits for that work.
//  - cpus(): the CPUs this process may run on (taskset, cgroups' cpusets),
//    not the machine's.
//  - pause_a_little(): one wait of a spinning thread that gives the CPU
//    away where another thread wants it.
#ifndef THREADS_H
#define THREADS_H

#include <new>
#include <pthread.h>
#include <sched.h>

static thread_local bool off_reader;  // a thread started by thread_start
struct no_memory {};

// Does f(); whether memory ran out in it, by out_of_memory's no_memory or
// by a bad_alloc of the standard library's.
template <typename F>
static inline bool memory_ran_out(F &&f)
{
    try {
        f();
    } catch (const no_memory &) {
        return true;
    } catch (const std::bad_alloc &) {
        return true;
    }
    return false;
}

// The work handed to a thread catches its own no_memory and hands it on;
// what a thread does beside that work takes no memory. The catch here only
// keeps a fault in that from ending the process by std::terminate.
template <typename F>
static void *thread_body(void *f)
{
    off_reader = true;
    memory_ran_out(*static_cast<F *>(f));
    return nullptr;
}

// Runs (*f)() on a new thread; *f must outlive it. Returns 0 or the errno.
template <typename F>
static inline int thread_start(pthread_t *t, F *f)
{
    return pthread_create(t, nullptr, thread_body<F>, const_cast<void *>(static_cast<const void *>(f)));
}

static inline int cpus(void)
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    int n = CPU_COUNT(&set);
    return n > 0 ? n : 1;
}

// A spinning thread's wait for another: a pause where the other runs on a
// CPU of its own, a yield every so often, so that where the two share one
// (more threads than CPUs, or a machine loaded with other work) the other
// gets the CPU without waiting out this one's time slice.
static inline void pause_a_little(unsigned spins)
{
    if ((spins & 63) == 63) {
        sched_yield();
        return;
    }
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

#endif
