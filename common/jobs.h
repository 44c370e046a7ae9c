// The run with --jobs N, N > 1. The reader (the main thread) reads the
// input in blocks of whole pairs (blocks.h), each straight into a job of a
// ring, and does no more with them; N - 1 workers take the jobs in turn,
// each taking the pairs of its block itself and answering them, batch by
// batch, into the job's own answers. The reader writes the jobs' answers in
// input order, each in one write; where it would wait for room to queue
// more, it answers a job itself, so that N threads do the work.
//
// A job takes only what every run of one job takes the same way without a
// word: pairs of starts written plainly or as short expressions, wholly in
// the block (take_pairs, meet.h). At anything else (a big pair, a long
// expression, a rejected pair, a token that is no integer, a terminating
// pair, the input's end) it stops, and the reader answers the rest of the
// block itself, in its turn, once the answers before it are written: the
// input there goes through the reader's own buffer (input.h) as it does in
// a run of one job, fed from the block, with the lines counted from the
// blocks' newlines before it. A token too long for a block goes that way
// too, with the rest of it read as a run of one job reads it. So the
// output, the diagnostics, their lines and order, the exit status and the
// offset a terminating pair leaves are byte for byte those of one job; what
// the jobs read past the end of the run is dropped (and given back to a
// seekable input).
//
// Every answer is written before a read that may wait, so that a person at
// a terminal sees each answer as soon as the line is entered. A failed
// write stops the reader, and the workers end after the job in their hands;
// what was written is a prefix of what one job writes.
#ifndef JOBS_H
#define JOBS_H

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <new>
#include <poll.h>

#include "blocks.h"
#include "meet.h"

// A block holds at most a buffer of input (64 KiB: 4,600 pairs to 1e6,
// 0.4 ms of tabmeet's work here), and is cut to take about BLOCK_NS of
// work, by the time the jobs before it took a byte: a block of markmeet's
// holds a few pairs. The first blocks, before any time is known, hold
// BLOCK_FIRST bytes. BLOCK_PAD bytes of white space follow each block, so
// that the quick reads of its last pair find what they look for past a
// token (room for 20 digits, and 32 bytes to copy a start's text from).
// A millisecond is short enough that the last blocks end together and long
// enough that handing one over costs next to nothing: 0.25 and 4 ms did as
// well (10,000,000 pairs to 1e6 with -j6 on 6 CPUs: 165, 162 and 160 ms at
// 0.25, 1 and 4 ms; markmeet's 20,000: 499, 478 and 475 ms).
static const size_t BLOCK_MOST = IBUFSZ, BLOCK_FIRST = 1 << 10, BLOCK_PAD = 64;
static const double BLOCK_NS = 1e6;

// A worker that finds no job waits this many spins (pause_a_little, some
// 80 us) for one before it sleeps: a sleep and the wake that ends it are
// system calls, and the next block is mostly a read away.
enum { JOB_SPINS = 1 << 11 };

// A block of input and its answers.
struct job {
    char *in;  // the block, in[0, n), in BLOCK_MOST + BLOCK_PAD + 32 bytes
    size_t n;
    long long lines;  // newlines in it
    int then;         // what follows it: FEED_PAUSE, or the input's end (input.h)
    int error;        // the read error after it, for FEED_ERROR
    // The answers: out[0, outlen) of room outroom (grown as they come).
    char *out;
    size_t outlen, outroom;
    size_t rest;   // where the job stopped taking pairs: the reader answers in[rest, n)
    bool failed;   // memory ran out while it was answered
    bool done;     // answered: out and rest are ready (under jobs_mutex)
    double ns;     // the time it took
};

// Job k, for written <= k < queued, is in ring[k % ring_size]; those below
// taken are answered or being answered. no_more ends the workers. queued
// and no_more are read without the lock by a worker that waits for a job.
static job *ring;
static size_t ring_size, taken, written;
static std::atomic<size_t> queued;
static std::atomic<bool> no_more;
static int sleeping;  // workers asleep on job_queued
static int idle;      // workers started and not answering a job
static std::mutex jobs_mutex;
static std::condition_variable job_queued, job_done;

// How a batch in hand is answered (tabmeet's walks, markmeet's marks), and
// a pair of values below 2^64 for a big pair (answer_big).
static void (*answer_in_hand)(int n);
static void (*answer_small)(uint64_t x, uint64_t y, meeting *m);

// The reader's reading: input read but in no job yet (pending[0, pending_n)),
// the bytes of the block being filled (filling) and of the jobs not written
// yet (unwritten), the newlines before the first of those, what ended the
// input (input_then, input_error), and the time a byte of the blocks took.
static char *pending;
static size_t pending_n, filling, unwritten;
static long long lines_before;
static int input_then = FEED_PAUSE, input_error;
static double byte_ns;
static bool over;  // the run ended in the rest of a block

static double now_ns(void)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

// Makes room at ob for more of a job's answers: twice as much.
static void grow_answers(void)
{
    char *p = static_cast<char *>(realloc(ob, 2 * oz));
    if (!p)
        out_of_memory();
    ob = p;
    oz *= 2;
}

// Answers the pairs of job j that it takes itself (take_pairs) into its
// answers, and marks where it stopped.
static void answer_job(job &j)
{
    char *reader_ob = ob;  // the reader's, when it helps
    size_t own_length = ol, own_room = oz;
    double began = now_ns();
    in_job = true;
    ob = j.out;
    ol = 0;
    oz = j.outroom;
    grow = grow_answers;
    big_pair = false;  // (the reader's may be left from the rest of a block)
    j.failed = memory_ran_out([&] {
        pairs &p = own<pairs>();
        hold(p, j.in);
        // The last block is taken to its end alone: past it, white space
        // would end a token that the input's end, or a read error, ends.
        size_t q = 0, end = j.then == FEED_PAUSE ? j.n + BLOCK_PAD : j.n;
        for (int n; (n = take_pairs(j.in, end, &q, p)) > 0;) {
            answer_in_hand(n);
            report_batch(n);
        }
        while (q < j.n && space(j.in[q]))
            q++;
        j.rest = q < j.n ? q : j.n;
    });
    j.out = ob;
    j.outroom = oz;
    j.outlen = ol;
    grow = nullptr;
    in_job = false;
    ob = reader_ob;
    ol = own_length;
    oz = own_room;
    j.ns = now_ns() - began;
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

// A worker: takes the jobs in turn with the others. Where there is none, it
// spins a while before it sleeps.
static void worker(void)
{
    for (auto &m : qbig)
        mpz_init(m.m);
    std::unique_lock<std::mutex> lock(jobs_mutex);
    for (;;) {
        if (!no_more && taken == queued) {
            size_t seen = taken;
            lock.unlock();
            for (unsigned s = 0; s < JOB_SPINS && !no_more.load(std::memory_order_relaxed) &&
                                 queued.load(std::memory_order_relaxed) == seen;
                 s++)
                pause_a_little(s);
            lock.lock();
            sleeping++;
            job_queued.wait(lock, [] { return no_more || taken < queued; });
            sleeping--;
        }
        if (no_more)
            break;
        idle--;
        answer_next(lock);
        idle++;
    }
    for (auto &m : qbig)
        mpz_clear(m.m);
    expr_release();
    short_value_release();
    thread_ends();
}

// Answers the batch of n pairs the reader read (next_batch), a big pair's
// too, and writes it, as a run of one job does.
static void answer_read(int n)
{
    if (big_pair) {
        answer_big(answer_small);
        report_batch(1);
        flush();  // (its answer may be long: not held behind the next)
        return;
    }
    answer_in_hand(n);
    report_batch(n);
}

// Answers in[from, n) of job j, in the reader, as a run of one job answers
// it: through the reader's buffer, fed from the block, its lines counted
// on from the block's start. Returns whether the run goes on after it.
static bool answer_rest(const job &j, size_t from)
{
    void (*own_drain)(void) = drain;
    drain = nullptr;  // every job before it is written, and none after it may be yet
    input_ready = nullptr;
    feed_from(j.in + from, j.n - from, j.then, j.error, lines_before + newlines(j.in, from));
    read_ahead = unwritten - j.n + filling + pending_n;
    hold(read_pairs, ib);
    for (int n; (n = next_batch()) > 0;)
        answer_read(n);
    flush();
    drain = own_drain;
    bool on = paused && between_pairs && !stopped;
    feed_n = 0;
    feed_then = FEED_READ;
    paused = false;
    return on;
}

// Writes the jobs answered, in input order: on to job upto at least, and
// further while they are answered already; with the rest of each block
// that its job left (answer_rest). Where it would wait, and help is set,
// the reader answers the next job no one has taken, as a worker would, if
// no worker is free to: so --jobs=N runs N threads, the reader one of
// them, and a short input is answered where it would be if the reader had
// more to do. Once a write has failed,
// or the run has ended, nothing more is written and the workers end.
static void write_jobs(size_t upto, bool help)
{
    std::unique_lock<std::mutex> lock(jobs_mutex);
    while (written < queued && !stopped && !over) {
        job &j = ring[written % ring_size];
        if (!j.done) {
            if (written >= upto)
                return;
            if (help && taken < queued && idle == 0) {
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
        write_out(j.out, j.outlen);
        if (j.n > 0)
            byte_ns = byte_ns > 0 ? (3 * byte_ns + j.ns / (double)j.n) / 4 : j.ns / (double)j.n;
        if (!stopped && (j.rest < j.n || j.then != FEED_PAUSE))
            over = !answer_rest(j, j.rest);
        lines_before += j.lines;
        unwritten -= j.n;
        lock.lock();
        j.done = false;
        written++;
    }
    if (stopped || over) {
        written = queued;  // dropped: the reader queues no more
        no_more = true;
        job_queued.notify_all();
    }
}

static void write_all(void)
{
    write_jobs(queued, true);
}

// Whether a read now would find input, or its end, without waiting.
static bool input_at_hand(void)
{
    pollfd p = {0, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// What fill_block found.
enum { BLOCK_PAIRS, BLOCK_LAST, BLOCK_LONG };

// Reads more input into b[n, n + room), as a run of one job reads it;
// the bytes read, or 0 where the input has ended (input_then says how).
static size_t read_more(char *b, size_t n, size_t room)
{
    for (;;) {
        ssize_t r = read(0, b + n, room);
        if (r > 0)
            return (size_t)r;
        if (r < 0 && errno == EINTR)
            continue;
        input_then = r < 0 ? FEED_ERROR : FEED_END;
        input_error = r < 0 ? errno : 0;
        return 0;
    }
}

// Fills the block b: the input pending first, then input as it comes,
// until it holds whole pairs of about want bytes (BLOCK_PAIRS), or all
// that is left of the input (BLOCK_LAST); *n is its length and *lines its
// newlines, and the bytes read past it are pending. A block that is full
// with no pair boundary in it holds a token too long for it (BLOCK_LONG):
// its bytes go back to pending.
static int fill_block(char *b, size_t want, size_t *n, long long *lines)
{
    size_t got = pending_n < BLOCK_MOST ? pending_n : BLOCK_MOST;
    memcpy(b, pending, got);
    memmove(pending, pending + got, pending_n - got);
    pending_n -= got;
    filling = got;
    block_scan s;
    size_t cut;
    bool last;
    for (;;) {
        last = input_then != FEED_PAUSE && pending_n == 0;  // the input ends at b[got]
        scan_block(b, got < want ? got : want, &s);
        cut = pair_cut(&s, s.at < got && space(b[s.at]));
        if (!cut && s.at < got) {
            scan_block(b, got, &s);
            cut = pair_cut(&s, false);
        }
        if (last) {
            cut = got;
            break;
        }
        bool more = input_at_hand();
        if (cut && (got >= want || !more))
            break;
        if (got == BLOCK_MOST) {
            cut = 0;
            break;
        }
        if (!more)
            write_all();  // every answer before we wait for more
        if (stopped || over)
            return BLOCK_LAST;
        size_t room = (want > got ? want : BLOCK_MOST) - got;
        got += read_more(b, got, room);
        filling = got;
    }
    // The bytes past the cut go back to the front of pending.
    memmove(pending + (got - cut), pending, pending_n);
    memcpy(pending, b + cut, got - cut);
    pending_n += got - cut;
    filling = 0;
    if (cut == 0 && !last)
        return BLOCK_LONG;
    scan_block(b, got, &s);  // (s.at is at least cut)
    *lines = s.lines - newlines(b + cut, got - cut);
    *n = cut;
    memset(b + cut, ' ', BLOCK_PAD);
    return last ? BLOCK_LAST : BLOCK_PAIRS;
}

// Answers what the input pending begins with, a token longer than a
// block, as a run of one job does, from the reader's buffer fed from
// pending and on from the input, after every job before it is written: one
// batch. What is left in the reader's buffer, and of pending, is pending
// after it. Returns whether the run goes on.
static bool answer_long(void)
{
    write_all();
    if (stopped || over)
        return false;
    feed_from(pending, pending_n, FEED_READ, 0, lines_before);
    read_ahead = 0;
    pending_n = 0;
    input_ready = input_at_hand;
    hold(read_pairs, ib);
    int k = next_batch();
    if (k > 0)
        answer_read(k);
    flush();
    input_ready = nullptr;
    if (k == 0 || stopped) {
        over = true;
        return false;
    }
    // What is left: the buffer's bytes past the batch, then the feed's.
    // Those of the buffer came from the part of pending fed already, or
    // from a read once all of it was: they fit before what is left of it.
    lines_before = line_at(ip) - 1;
    size_t left = il - ip;
    memmove(pending + left, feed, feed_n);
    memcpy(pending, ib + ip, left);
    pending_n = left + feed_n;
    feed_n = 0;
    if (ended)
        input_then = FEED_END;  // (a read error was said where it was met)
    ip = il = 0;
    return true;
}

// Answers the input with jobs threads: answer(n) answers a batch of n pairs
// in hand, small a pair below 2^64 for answer_big. Returns the exit status.
static int run_jobs(void (*answer)(int n), void (*small)(uint64_t, uint64_t, meeting *))
{
    answer_in_hand = answer;
    answer_small = small;
    ring_size = 2 * (size_t)jobs + 2;  // a block in hand for each, and as many waiting
    // By malloc: new, even new (std::nothrow), throws inside where memory
    // runs out, and where the room for the exception cannot be had either,
    // that ends in std::terminate. The blocks are had as they are first
    // used, so that a short input takes little.
    ring = static_cast<job *>(calloc(ring_size, sizeof(job)));
    pthread_t *workers = static_cast<pthread_t *>(malloc((size_t)jobs * sizeof(pthread_t)));
    pending = static_cast<char *>(malloc(BLOCK_MOST + IBUFSZ));
    if (!ring || !workers || !pending)
        out_of_memory();
    queued = taken = written = 0;
    sleeping = idle = 0;
    pending_n = filling = unwritten = 0;
    lines_before = 0;
    input_then = FEED_PAUSE;
    byte_ns = 0;
    over = no_more = false;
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
    {
        // A worker that has yet to come to its first job is free for it.
        std::lock_guard<std::mutex> lock(jobs_mutex);
        idle = started;
    }
    drain = write_all;
    for (;;) {
        // Room for one more block, before the next is filled. (A reader
        // that helps holds the block of the job it answers: the slot for
        // the next is taken after.)
        if (queued - written == ring_size)
            write_jobs(queued + 1 - ring_size, true);
        if (stopped || over)
            break;
        job &j = ring[queued % ring_size];
        if (!j.in) {
            j.in = static_cast<char *>(malloc(BLOCK_MOST + BLOCK_PAD + 32));  // (32 readable past the pad)
            j.out = static_cast<char *>(malloc(OBUFSZ));
            j.outroom = OBUFSZ;
            if (!j.in || !j.out)
                out_of_memory();
        }
        double w = byte_ns > 0 ? BLOCK_NS / byte_ns : BLOCK_FIRST;
        size_t want = w < 1 ? 1 : w < BLOCK_MOST ? (size_t)w : BLOCK_MOST;
        int got = fill_block(j.in, want, &j.n, &j.lines);
        if (stopped || over)
            break;
        if (got == BLOCK_LONG) {
            if (!answer_long())
                break;
            continue;
        }
        j.then = got == BLOCK_LAST ? input_then : FEED_PAUSE;
        j.error = input_error;
        j.done = false;
        {
            std::lock_guard<std::mutex> lock(jobs_mutex);
            unwritten += j.n;
            queued++;
            if (sleeping)
                job_queued.notify_one();
        }
        if (got == BLOCK_LAST)
            break;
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
    for (size_t i = 0; i < ring_size; i++) {
        free(ring[i].in);
        free(ring[i].out);
    }
    free(ring);
    free(workers);
    free(pending);
    return s;
}

#endif
