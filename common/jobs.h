// The run with --jobs N, N > 1: the reader (the main thread) reads the
// input in batches as a run of one job does (next_batch), each straight
// into a job of a ring; N - 1 workers answer the jobs, a whole batch at a
// time into the job's own answer buffer, and the reader writes the answers
// in input order. Where it would wait for room to queue more, the reader
// answers a job itself, so that N threads do the work. Whatever the reader
// itself says (a diagnostic, a big pair's answer, its progress) and every
// read that may wait come after every batch before them is written (drain,
// by way of flush): the output, the diagnostics and the exit status are
// byte for byte those of one job.
//
// A big pair is answered by the reader, its two starts walked down side by
// side where both are long (answer_big, big_pair.h). A failed write stops
// the reader, and the workers end after the batch in their hands; what was
// written is a prefix of what one job writes.
#ifndef JOBS_H
#define JOBS_H

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <poll.h>

#include "meet.h"

// Room for the answers to a batch of lines of 100 bytes, as many as those
// of starts of up to 20 digits take (93 KB for the longest of a million
// random pairs below 2^64), so that they are written from where they were
// made; the lines of a batch of long expressions may pass it, and go on in
// text.
enum { JOB_OUT = BATCH * 100 + 256 };

// A batch handed to the workers, and its answers. The stretch of input that
// holds the texts of its starts is copied here, to the same offsets as in
// the reader's buffer, since that buffer moves on: one copy costs the
// reader less than writing the starts anew from their values costs a
// worker, and starts written as expressions are named by their texts.
struct job {
    int n = 0;
    bool wide = false;
    bool done = false;  // answered: text and out are ready to write
    bool failed = false;  // memory ran out while it was answered
    pairs p;
    char input[IBUFSZ + 32];
    // The answers: in out, all but those of a batch whose lines pass
    // JOB_OUT, which begin in text.
    std::string text;
    char out[JOB_OUT];
    size_t outlen = 0;
};

// Job k, for written <= k < queued, is in ring[k % ring_size]; those below
// taken are answered or being answered. no_more ends the workers.
static job *ring;
static size_t ring_size, queued, taken, written;
static bool no_more;
static std::mutex jobs_mutex;
static std::condition_variable job_queued, job_done;

// How a batch in hand is answered (tabmeet's walks, markmeet's marks).
static void (*answer_in_hand)(int n);

// Answers job j, holding its pairs, into its answers.
static void answer_job(job &j)
{
    char *own = ob;  // the reader's, when it helps
    size_t own_length = ol, own_room = oz;
    in_job = true;
    j.failed = memory_ran_out([&] {
        hold(j.p, j.input);
        wide_batch = j.wide;
        answer_in_hand(j.n);
        j.text.clear();
        sink = &j.text;
        ob = j.out;
        ol = 0;
        oz = JOB_OUT;
        report_batch(j.n);
        j.outlen = ol;
    });
    in_job = false;
    ob = own;
    ol = own_length;
    oz = own_room;
    sink = nullptr;
}

// Takes the next job no one has taken and answers it, with the lock held
// only while the job is taken and marked done.
static void answer_next(std::unique_lock<std::mutex> &lock)
{
    job &j = ring[taken++ % ring_size];
    lock.unlock();
    answer_job(j);
    lock.lock();
    j.done = true;
    job_done.notify_one();
}

// A worker: takes the jobs in turn with the others.
static void worker(void)
{
    for (auto &m : qbig)
        mpz_init(m.m);
    std::unique_lock<std::mutex> lock(jobs_mutex);
    for (;;) {
        job_queued.wait(lock, [] { return no_more || taken < queued; });
        if (no_more)
            break;
        answer_next(lock);
    }
    for (auto &m : qbig)
        mpz_clear(m.m);
    thread_ends();
}

// Writes the jobs answered, in input order: on to job upto at least, and
// further while they are answered already. Where it would wait, and help is
// set, the reader answers the next job no one has taken, as a worker would:
// so --jobs=N runs N threads, the reader one of them.
// Once a write has failed, nothing more is written and the workers end.
static void write_jobs(size_t upto, bool help)
{
    std::unique_lock<std::mutex> lock(jobs_mutex);
    while (written < queued && !stopped) {
        job &j = ring[written % ring_size];
        if (!j.done) {
            if (written >= upto)
                return;
            if (help && taken < queued) {
                answer_next(lock);
                continue;
            }
            job_done.wait(lock);
            continue;
        }
        lock.unlock();
        if (j.failed) {  // the run ends here, as a failed write ends it
            say(0, nullptr, 0, "out of memory");
            stopped = true;
        }
        write_out(j.text.data(), j.text.size());
        write_out(j.out, j.outlen);
        lock.lock();
        j.done = false;
        written++;
    }
    if (stopped) {
        written = queued;  // dropped: the reader queues no more
        no_more = true;
        job_queued.notify_all();
    }
}

static void write_all(void)
{
    write_jobs(queued, false);
}

// Whether a read now would find input, or its end, without waiting.
static bool input_at_hand(void)
{
    pollfd p = {0, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// Answers the input with jobs threads: answer(n) answers a batch of n pairs
// in hand, small a pair below 2^64 for answer_big. Returns the exit status.
template <typename F>
static int run_jobs(void (*answer)(int n), F small)
{
    answer_in_hand = answer;
    ring_size = 2 * (size_t)jobs + 2;  // a batch in hand for each, and as many waiting
    // By malloc: new, even new (std::nothrow), throws inside where memory
    // runs out, and where the room for the exception cannot be had either,
    // that ends in std::terminate.
    ring = static_cast<job *>(malloc(ring_size * sizeof(job)));
    pthread_t *workers = static_cast<pthread_t *>(malloc((size_t)jobs * sizeof(pthread_t)));
    if (!ring || !workers)
        out_of_memory();
    for (size_t i = 0; i < ring_size; i++)
        new (&ring[i]) job;
    queued = taken = written = 0;
    no_more = false;
    static void (*const work)(void) = worker;
    int started = 0;
    for (int t = 1; t < jobs && !stopped; t++) {  // the reader is the first
        int e = thread_start(&workers[started], &work);
        if (e == 0) {
            started++;
            continue;
        }
        complain(0, nullptr, 0, "cannot start a thread: ", strerror(e));
        stopped = true;
    }
    drain = write_all;
    input_ready = input_at_hand;
    for (int n;;) {
        // Room for one more batch, before the next is taken. (A reader that
        // helps holds the pairs of the job it answers: the slot for the next
        // batch is held after.)
        if (queued - written == ring_size)
            write_jobs(queued + 1 - ring_size, true);
        job &j = ring[queued % ring_size];
        hold(j.p, ib);
        if (stopped || (n = next_batch()) <= 0)
            break;
        if (big_pair) {
            flush();  // its answer, and its progress, after every batch before it
            if (stopped)  // a job before it found no memory, or a write failed
                break;
            answer_big(small);
            report_batch(1);
            flush();  // and before every batch after it
            continue;
        }
        j.n = n;
        j.wide = wide_batch;
        if (batch_to > batch_from)
            memcpy(j.input + batch_from, ib + batch_from, batch_to - batch_from + 32);
        {
            std::lock_guard<std::mutex> lock(jobs_mutex);
            queued++;
        }
        job_queued.notify_one();
        write_jobs(0, false);  // whatever is answered already
    }
    write_jobs(queued, true);
    int s = finish();
    {
        std::lock_guard<std::mutex> lock(jobs_mutex);
        no_more = true;
    }
    job_queued.notify_all();
    for (int t = 0; t < started; t++)
        pthread_join(workers[t], nullptr);
    drain = nullptr;
    input_ready = nullptr;
    for (size_t i = 0; i < ring_size; i++)
        ring[i].~job();
    free(ring);
    free(workers);
    return s;
}

#endif
