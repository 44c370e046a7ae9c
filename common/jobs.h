// The run with --jobs N, N > 1: the reader (the main thread) cuts the input
// into batches as a run of one job does (next_batch), N workers answer them,
// each a whole batch at a time into a text of its own, and the reader writes
// the texts in input order. Whatever the reader itself says (a diagnostic,
// a big pair's answer, its progress) and every read that may wait come after
// every batch before them is written (drain, by way of flush): the output,
// the diagnostics and the exit status are byte for byte those of one job.
//
// A big pair is answered by the reader, its two starts walked down side by
// side (answer_big). A failed write stops the reader, and the workers end
// after the batch in their hands; what was written is a prefix of what one
// job writes.
#ifndef JOBS_H
#define JOBS_H

#include <condition_variable>
#include <memory>
#include <mutex>
#include <poll.h>
#include <thread>
#include <vector>

#include "meet.h"

// A batch handed to the workers, and its answers. Its starts are named by
// their values, but in a batch that holds a start written as an expression
// (named), whose texts are kept here: the reader's buffer moves on.
struct job {
    int n;
    bool wide, named;
    bool done;  // answered: text is ready to write
    uint64_t a[BATCH], b[BATCH];
    start_text ta[BATCH], tb[BATCH];
    char names[2][BATCH][START_TEXT_MOST];
    std::string text;
};

// Job k, for written <= k < queued, is in ring[k % ring_size]; those below
// taken are answered or being answered. no_more ends the workers.
static std::unique_ptr<job[]> ring;
static size_t ring_size, queued, taken, written;
static bool no_more;
static std::mutex jobs_mutex;
static std::condition_variable job_queued, job_done;

// A worker: takes the jobs in turn with the others, and answers each by
// answer(n) on the thread's own batch in hand.
static void worker(void (*answer)(int n))
{
    for (auto &m : qbig)
        mpz_init(m.m);
    int named = 0;  // the pairs in hand that have texts
    std::unique_lock<std::mutex> lock(jobs_mutex);
    for (;;) {
        job_queued.wait(lock, [] { return no_more || taken < queued; });
        if (no_more)
            break;
        job &j = ring[taken++ % ring_size];
        lock.unlock();
        memcpy(qa, j.a, (size_t)j.n * sizeof *qa);
        memcpy(qb, j.b, (size_t)j.n * sizeof *qb);
        wide_batch = j.wide;
        // This batch's names, and none past them where the last had some.
        int from = j.named ? j.n : 0;
        for (int i = 0; i < from; i++) {
            qta[i] = j.ta[i];
            qtb[i] = j.tb[i];
        }
        for (int i = from; i < named; i++)
            qta[i] = qtb[i] = {nullptr, 0};
        named = from;
        answer(j.n);
        j.text.clear();
        sink = &j.text;
        report_batch(j.n);
        flush();
        lock.lock();
        j.done = true;
        job_done.notify_one();
    }
    for (auto &m : qbig)
        mpz_clear(m.m);
}

// Writes the jobs answered, in input order: on to job upto at least, waiting
// for them, and further while they are answered already. Once a write has
// failed, nothing more is written and the workers end.
static void write_jobs(size_t upto)
{
    std::unique_lock<std::mutex> lock(jobs_mutex);
    while (written < queued && !stopped) {
        job &j = ring[written % ring_size];
        if (!j.done) {
            if (written >= upto)
                return;
            job_done.wait(lock);
            continue;
        }
        lock.unlock();
        write_out(j.text.data(), j.text.size());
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
    write_jobs(queued);
}

// Whether a read now would find input, or its end, without waiting.
static bool input_at_hand(void)
{
    pollfd p = {0, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// Answers the input with jobs workers: answer(n) answers a batch of n pairs
// in hand, small a pair below 2^64 for answer_big. Returns the exit status.
template <typename F>
static int run_jobs(void (*answer)(int n), F small)
{
    ring_size = 2 * (size_t)jobs + 2;  // a batch in hand for each, and as many waiting
    ring.reset(new job[ring_size]);
    queued = taken = written = 0;
    no_more = false;
    std::vector<std::thread> workers;
    for (int t = 0; t < jobs; t++)
        workers.emplace_back(worker, answer);
    drain = write_all;
    input_ready = input_at_hand;
    for (int n; (n = next_batch()) > 0;) {
        if (big_pair) {
            flush();  // its answer, and its progress, after every batch before it
            answer_big(small);
            report_batch(1);
            flush();  // and before every batch after it
            continue;
        }
        if (queued - written == ring_size)
            write_jobs(queued + 1 - ring_size);  // room for one more
        if (stopped)
            break;
        job &j = ring[queued % ring_size];
        j.n = n;
        j.wide = wide_batch;
        j.named = named_batch;
        memcpy(j.a, qa, (size_t)n * sizeof *qa);
        memcpy(j.b, qb, (size_t)n * sizeof *qb);
        for (int i = 0; i < n && named_batch; i++) {
            // The whole room of a text: the line copies it 16 bytes at a time.
            j.ta[i] = j.tb[i] = {nullptr, 0};
            if (qta[i].p) {
                memcpy(j.names[0][i], qta[i].p, START_TEXT_MOST);
                j.ta[i] = {j.names[0][i], qta[i].n};
            }
            if (qtb[i].p) {
                memcpy(j.names[1][i], qtb[i].p, START_TEXT_MOST);
                j.tb[i] = {j.names[1][i], qtb[i].n};
            }
        }
        {
            std::lock_guard<std::mutex> lock(jobs_mutex);
            queued++;
        }
        job_queued.notify_one();
        write_jobs(0);  // whatever is answered already
    }
    int s = finish();
    {
        std::lock_guard<std::mutex> lock(jobs_mutex);
        no_more = true;
    }
    job_queued.notify_all();
    for (auto &w : workers)
        w.join();
    drain = nullptr;
    input_ready = nullptr;
    ring.reset();
    return s;
}

#endif
