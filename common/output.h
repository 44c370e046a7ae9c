// What tabmeet and markmeet write: the report line, the diagnostics on
// standard error, and the exit status they add up to.
//
// Answers collect in a buffer that is written out in large blocks, and
// always before the program may wait for input or says anything on standard
// error, so that answers and diagnostics keep their order on one terminal.
// A failed write to standard output is an error: the run stops and ends
// with status 1, quietly when the reader has gone away (| head).
//
// Everything here has internal linkage, so that each program has its own
// even when both are linked into one binary. With --jobs (jobs.h) the
// answer buffer and the stop are each thread's own: a worker's answers go
// to its job's buffer, which grows as they come (grow); only the reader
// writes.
#ifndef OUTPUT_H
#define OUTPUT_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// The widest value a line prints: a meeting value of two starts below 2^64
// can pass 2^64 (walk.h).
typedef unsigned __int128 u128;

static const char *prog = "meet";
static int status;    // 1 once any pair is rejected or anything fails
static thread_local bool stopped;  // a write failed: read and write no more

// 64 KiB: writes stay few, and the buffer stays in cache beside the tables.
enum { OBUFSZ = 1 << 16 };
static char out_buffer[OBUFSZ];
static thread_local char *ob;  // answers not written yet: in out_buffer, or a job's (jobs.h)
static thread_local size_t ol;
static thread_local size_t oz = OBUFSZ;  // the room at ob
// Set while a job is answered (jobs.h): makes room at ob for more answers,
// which are the job's, not to be written yet.
static thread_local void (*grow)(void);
// Set by the threaded driver (jobs.h): writes every answer worked out so
// far, in input order, so that a flush leaves nothing before what follows.
static void (*drain)(void);

static inline void output_begin(const char *name)
{
#ifdef F_SETPIPE_SZ
    // Into a pipe, the writes wait on the reader every 64 KiB (the pipe's
    // default size): a pipe of 1 MiB, the most Linux grants by default, took
    // a million answers through "| cat" from 161 to 120 ms. Where stdout is
    // no pipe, or the size is refused, nothing changes.
    fcntl(1, F_SETPIPE_SZ, 1 << 20);
#endif
    prog = name;
    status = 0;
    stopped = false;
    ob = out_buffer;
    ol = 0;
    oz = OBUFSZ;
    drain = nullptr;
}

// Writes s[0, n) to descriptor fd in full; returns 0 or the errno.
static inline int put(int fd, const char *s, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, s, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return errno;
        s += w;
        n -= (size_t)w;
    }
    return 0;
}

// Decimal digits, two at a time, and every number below 1000 whole: its
// digits, then how many there are.
struct digits_table {
    char pairs[200];
    char small[1000][4];
    constexpr digits_table() : pairs(), small()
    {
        for (int i = 0; i < 100; i++) {
            pairs[2 * i] = (char)('0' + i / 10);
            pairs[2 * i + 1] = (char)('0' + i % 10);
        }
        for (int i = 0; i < 1000; i++) {
            int n = i < 10 ? 1 : i < 100 ? 2 : 3;
            for (int k = n - 1, v = i; k >= 0; k--, v /= 10)
                small[i][k] = (char)('0' + v % 10);
            small[i][3] = (char)n;
        }
    }
};
static constexpr digits_table digits_of{};

// Writes n in decimal at p and returns the end; may write up to 20 bytes
// past the end, so needs 20 + 20 bytes of room. The lines are mostly
// numbers, and this is what writing them costs: counts and meeting values
// are mostly below 1000, starts fit in 32 bits, and the copy is of fixed
// length.
static inline char *decimal(char *p, uint64_t n)
{
    if (n < 1000) {
        memcpy(p, digits_of.small[n], 4);
        return p + digits_of.small[n][3];
    }
    char t[40];  // the digits end at t + 20
    char *e = t + 20, *s = e;
    for (; n > 0xffffffffu; n /= 100) {
        s -= 2;
        memcpy(s, digits_of.pairs + 2 * (n % 100), 2);
    }
    uint32_t m = (uint32_t)n;
    for (; m >= 100; m /= 100) {
        s -= 2;
        memcpy(s, digits_of.pairs + 2 * (m % 100), 2);
    }
    if (m >= 10) {
        s -= 2;
        memcpy(s, digits_of.pairs + 2 * m, 2);
    } else {
        *--s = (char)('0' + m);
    }
    memcpy(p, s, 20);
    return p + (e - s);
}

// Writes n in decimal at p and returns the end, as decimal does, for values
// past 64 bits too (up to 39 digits): 19 digits at a time from the right.
static inline char *decimal(char *p, u128 n)
{
    if ((uint64_t)(n >> 64) == 0)
        return decimal(p, (uint64_t)n);
    const uint64_t e19 = 10000000000000000000u;
    p = decimal(p, n / e19);
    uint64_t low = (uint64_t)(n % e19);
    for (int i = 18; i >= 0; i--, low /= 10)
        p[i] = (char)('0' + low % 10);
    return p + 19;
}

static inline void flush(void);

// One line on stderr: "prog: line N: 'item': reason", where line (when not
// 0) is the input line the item starts on and item is already quoted, or
// "prog: reason" for what is about no item. The status becomes 1.
static inline void say(long long line, const char *item, size_t n, const char *reason, const char *detail = "")
{
    char m[512];
    size_t k = 0;
    auto add = [&](const char *s, size_t len) {
        len = len < sizeof m - k ? len : sizeof m - k;
        memcpy(m + k, s, len);
        k += len;
    };
    add(prog, strlen(prog));
    add(": ", 2);
    if (line > 0) {
        char d[40];
        add("line ", 5);
        add(d, (size_t)(decimal(d, (uint64_t)line) - d));
        add(": ", 2);
    }
    if (item) {
        add("'", 1);
        add(item, n);
        add("': ", 3);
    }
    add(reason, strlen(reason));
    add(detail, strlen(detail));
    add("\n", 1);
    put(2, m, k);
    status = 1;
}

// Called before a diagnostic: a program may erase there a line it shows on
// the terminal (big_pair.h).
static void (*before_saying)(void);

// A diagnostic about the run, written after the answers so far. Once a
// write has failed the run is over: its one diagnostic is the write error,
// and nothing after it is said.
static inline void complain(long long line, const char *item, size_t n, const char *reason,
                            const char *detail = "")
{
    if (before_saying)
        before_saying();
    flush();
    if (!stopped)
        say(line, item, n, reason, detail);
}

// Whether a write failed with e because its reader went away (| head),
// which has had all it wanted: then the run ends quietly. A socket's
// reader that leaves answers unread gives ECONNRESET in place of EPIPE,
// unless the write was waiting for room as it left.
static inline bool reader_gone(int e)
{
    return e == EPIPE || e == ECONNRESET;
}

// Writes s[0, n) to standard output, unless a write has failed already.
// A failed write stops the run.
static inline void write_out(const char *s, size_t n)
{
    if (n == 0 || stopped)
        return;
    int e = put(1, s, n);
    if (e == 0)
        return;
    stopped = true;
    status = 1;
    if (!reader_gone(e))
        say(0, nullptr, 0, "write error: ", strerror(e));
}

// Writes out the answers so far, and the buffer is empty afterwards, even
// when the write fails or failed before: what cannot be written is
// dropped. In a job, makes room for more instead (grow): nothing is
// written there.
static inline void flush(void)
{
    if (grow) {
        grow();
        return;
    }
    if (drain)
        drain();
    size_t n = ol;
    ol = 0;
    write_out(ob, n);
}

// Most of a token a diagnostic shows; a longer one is cut short with "...".
enum { SHOWN = 32 };

// Writes p[0, n) to out as a quotable item: printable bytes as they are,
// others as \xHH, so that no input can drive a terminal. Needs
// 4 * SHOWN + 3 bytes of room; returns the length written.
static inline size_t quote(const char *p, size_t n, char *out)
{
    static const char hex[] = "0123456789abcdef";
    size_t k = 0;
    for (size_t i = 0; i < n && i < SHOWN; i++) {
        unsigned char c = (unsigned char)p[i];
        if (c == '\\' || c == '\'') {
            out[k++] = '\\';
            out[k++] = (char)c;
        } else if (c >= ' ' && c < 0x7f) {
            out[k++] = (char)c;
        } else {
            out[k++] = '\\';
            out[k++] = 'x';
            out[k++] = hex[c >> 4];
            out[k++] = hex[c & 15];
        }
    }
    if (n > SHOWN) {
        memcpy(out + k, "...", 3);
        k += 3;
    }
    return k;
}

// A start as it is to be written: its text where the input held it
// plainly or as a short expression, the n bytes at texts + at (n at most
// START_TEXT_MOST, at least 32 bytes readable), else, where n is 0, its
// value. An offset, not a pointer, so that a batch's texts move to another
// thread with one copy of the stretch of input that holds them (jobs.h).
struct start_text {
    uint32_t at, n;
};
enum { START_TEXT_MOST = 32 };
static thread_local const char *texts;  // the input the texts in hand lie in

// Writes A's text, from the input at tx, or A in decimal when there is
// none.
static inline char *start(char *p, const char *tx, uint64_t A, start_text t)
{
    if (t.n == 0)
        return decimal(p, A);
    const char *s = tx + t.at;
    memcpy(p, s, 16);
    if (t.n > 16)  // a start of 17 to 20 digits, or an expression
        memcpy(p + 16, s + 16, 16);
    return p + t.n;
}

// The longest report line is under 170 bytes, and decimal may write 20
// past its end: a line is begun only with this much room left.
enum { LINE_ROOM = 256 };

// Writes the report line at p, the starts' texts in the input at tx, and
// returns its end: A needs sa steps and B needs sb steps to reach their
// meeting value m. Copying a start's text from the input is cheaper than
// writing its value anew.
static inline char *report_line(char *p, const char *tx, uint64_t A, int sa, uint64_t B, int sb, u128 m,
                                start_text ta, start_text tb)
{
    p = start(p, tx, A, ta);
    memcpy(p, " needs ", 7);
    p = decimal(p + 7, (uint64_t)sa);
    memcpy(p, " steps, ", 8);
    p = start(p + 8, tx, B, tb);
    memcpy(p, " needs ", 7);
    p = decimal(p + 7, (uint64_t)sb);
    memcpy(p, " steps, they meet at ", 21);
    // The 64-bit decimal is inlined here; the wide one is a call, for the
    // rare meeting value past 2^64.
    p = (uint64_t)(m >> 64) ? decimal(p + 21, m) : decimal(p + 21, (uint64_t)m);
    *p++ = '\n';
    return p;
}

// Writes the report line into the answers (report_line).
static inline void report(uint64_t A, int sa, uint64_t B, int sb, u128 m, start_text ta = {0, 0},
                          start_text tb = {0, 0})
{
    if (stopped)  // no answer can be written any more
        return;
    if (oz - ol < LINE_ROOM)
        flush();
    ol = (size_t)(report_line(ob + ol, texts, A, sa, B, sb, m, ta, tb) - ob);
}

// Adds s[0, n) to the answers, however long it is.
static inline void emit(const char *s, size_t n)
{
    while (n > 0 && !stopped) {
        if (ol == oz)
            flush();
        size_t k = n < oz - ol ? n : oz - ol;
        memcpy(ob + ol, s, k);
        ol += k;
        s += k;
        n -= k;
    }
}

// Writes the report line with numbers of any length, given as decimal
// texts: for starts past 2^64 - 1, and meeting values past 2^128.
static inline void report_long(const char *A, uint64_t sa, const char *B, uint64_t sb, const char *m)
{
    char d[48];
    emit(A, strlen(A));
    emit(" needs ", 7);
    emit(d, (size_t)(decimal(d, sa) - d));
    emit(" steps, ", 8);
    emit(B, strlen(B));
    emit(" needs ", 7);
    emit(d, (size_t)(decimal(d, sb) - d));
    emit(" steps, they meet at ", 21);
    emit(m, strlen(m));
    emit("\n", 1);
}

// Ends the run: writes what is left and gives the exit status.
static inline int finish(void)
{
    flush();
    return status;
}

#endif
