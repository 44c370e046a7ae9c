// The query driver shared by tabmeet and markmeet: the pair variables, the
// input contract, the step rule and the report line.
//
// Input: white-space separated decimal integers (an optional sign and
// digits; "+7" and "007" are 7), taken two at a time as a pair of starts
// A and B.
//   - A pair whose sum in 32-bit two's-complement arithmetic is 0 (0 0,
//     5 -5) ends the run; nothing after it is read. So does the end of input
//     after a whole number of pairs.
//   - A pair of starts from 1 to 2147483647 is handed to the solver.
//   - Any other pair is rejected with a diagnostic, and the run goes on.
//   - A token that is not an integer, or input that ends inside a pair,
//     stops the run with a diagnostic.
// Output: one report line per answered pair, "A needs SA steps, B needs SB
// steps, they meet at M". Answers are flushed before every read that may
// block, so a person at a terminal sees each answer as soon as the line is
// entered.
// Exit status (from finish): 0 when every pair was answered, 1 when a pair
// was rejected, the input was malformed, or reading or writing failed.
//
// Everything here has internal linkage, so that each program has a driver of
// its own even when both are linked into one test binary.
#ifndef MEET_H
#define MEET_H

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

// The current pair, as read.
static int a, b;

// One application of the 3n + 1 map. Every value on a trajectory of a
// positive start is positive, so halving is a shift.
static inline long long step(long long n)
{
    long long up = 3 * n + 1, down = n >> 1;
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    // The parity of the next value is a coin toss, so a branch mispredicts
    // on every other step, and GCC makes the conditional below a branch.
    // A conditional move costs a cycle.
    asm("test $1, %[n]\n\tcmovnz %[up], %[down]"
        : [down] "+r"(down)
        : [n] "r"(n), [up] "r"(up)
        : "cc");
    return down;
#else
    return (n & 1) ? up : down;
#endif
}

// Each program keeps a static table of several MB and touches every page of
// it from the first pair on. On 4 KiB pages the page faults alone cost about
// as much as tabmeet's whole fill, and they are most of what markmeet spends
// on a single pair. A table aligned to 2 MiB can be backed by huge pages:
// ask for them. Where the kernel gives none, nothing changes.
#define HUGE_ALIGNED alignas(1 << 21)
static inline void want_huge_pages(void *table, size_t size)
{
    madvise(table, size, MADV_HUGEPAGE);
}

// 64 KiB each: reads and writes stay few, and the buffers stay in cache
// beside the tables. (The input fuzzer shrinks the input buffer to a few
// dozen bytes, so that short inputs cross its end in every way.)
#ifndef INPUT_BUFFER
#define INPUT_BUFFER (1 << 16)
#endif
enum { IBUFSZ = INPUT_BUFFER, OBUFSZ = 1 << 16 };

static const char *prog = "meet";
static int status;      // 1 once any pair is rejected or anything fails
static bool stopped;    // a write failed: read and write no more

static char ib[IBUFSZ];  // input; bytes [ip, il) are not read yet
static size_t ip, il;
static bool ended;      // no more input will come

static char ob[OBUFSZ];  // answers not written yet
static size_t ol;

// Prepares the driver for a run of the program called name.
static void begin(const char *name)
{
    prog = name;
    status = 0;
    stopped = ended = false;
    ip = il = ol = 0;
}

// Writes s[0, n) to descriptor fd in full; returns 0 or the errno.
static int put(int fd, const char *s, size_t n)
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

static void flush(void);

// One line on stderr, "prog: 'item': reason" or "prog: reason", written after
// the answers so far so that the two keep their order on a shared terminal.
// item is already quoted.
static void complain(const char *item, size_t n, const char *reason,
                     const char *detail = "")
{
    flush();
    char m[512];
    size_t k = 0;
    auto add = [&](const char *s, size_t len) {
        len = len < sizeof m - k ? len : sizeof m - k;
        memcpy(m + k, s, len);
        k += len;
    };
    add(prog, strlen(prog));
    add(": ", 2);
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

static void flush(void)
{
    if (ol == 0 || stopped)
        return;
    int e = put(1, ob, ol);
    ol = 0;
    if (e == 0)
        return;
    stopped = true;
    status = 1;
    // A reader that went away (| head) has had all it wanted: end quietly.
    if (e != EPIPE)
        complain(nullptr, 0, "write error: ", strerror(e));
}

// Most of a token a diagnostic shows; a longer one is cut short with "...".
enum { SHOWN = 32 };

// Writes p[0, n) to out as a quotable item: printable bytes as they are,
// others as \xHH, so that no input can drive a terminal. Needs
// 4 * SHOWN + 3 bytes of room; returns the length written.
static size_t quote(const char *p, size_t n, char *out)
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

// Reads more input behind the unread bytes from ib[keep] on, which move to
// the front. Returns false once the input has ended (or failed).
static bool refill(size_t keep)
{
    flush();  // whoever is typing sees the answers before we wait for more
    if (stopped)
        ended = true;  // no answer can be written: read no more
    memmove(ib, ib + keep, il - keep);
    il -= keep;
    ip -= keep;
    while (!ended && il < IBUFSZ) {
        ssize_t r = read(0, ib + il, IBUFSZ - il);
        if (r > 0) {
            il += (size_t)r;
            return true;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            complain(nullptr, 0, "read error: ", strerror(errno));
        ended = true;
    }
    return false;
}

static bool space(char c)
{
    return c == ' ' || (unsigned char)(c - '\t') < 5;  // \t \n \v \f \r
}

enum { END, INT, BIG, BAD };  // what a token is: none, int, out of range, other

struct token {
    const char *p;  // text, for diagnostics (at least its first SHOWN bytes)
    size_t n;       // its whole length
    int kind;
    int val;        // the value of an INT
};

static int classify(const char *p, size_t n, int *val)
{
    const char *s = p + (p[0] == '+'), *e = p + n;
    if (s != p && s < e && *s == '-')  // "+-5"
        return BAD;
    auto r = std::from_chars(s, e, *val);
    if (r.ptr != e || r.ec == std::errc::invalid_argument)
        return BAD;
    return r.ec == std::errc() ? INT : BIG;
}

static bool digits(const char *p, const char *e)
{
    for (; p < e; p++)
        if ((unsigned char)(*p - '0') > 9)
            return false;
    return true;
}

// The first bytes of a token longer than the buffer, kept for diagnostics.
static char longhead[SHOWN + 1];
static_assert(IBUFSZ > SHOWN + 1, "the input buffer holds what a diagnostic shows");

static token next_token(void)
{
    for (;;) {
        while (ip < il && space(ib[ip]))
            ip++;
        if (ip < il)
            break;
        if (!refill(il))
            return {nullptr, 0, END, 0};
    }
    size_t j = ip, dropped = 0;
    for (;;) {
        while (j < il && !space(ib[j]))
            j++;
        if (j < il || ended)
            break;
        if (ip > 0 || il < IBUFSZ) {  // the token to the front; read on
            j -= ip;
            refill(ip);
            continue;
        }
        // The token fills the buffer. Leading zeros change nothing, so they
        // go (but the last) while there are any; a token that still fills
        // the buffer has far too many digits to fit, or is no integer.
        if (dropped == 0)
            memcpy(longhead, ib, sizeof longhead);
        size_t s = ib[0] == '+' || ib[0] == '-', z = s;
        while (z < il && ib[z] == '0')
            z++;
        if (z - s >= 2) {
            memmove(ib + s, ib + z - 1, il - (z - 1));
            dropped += z - 1 - s;
            j = il -= z - 1 - s;
            refill(0);
            continue;
        }
        bool number = s < il && digits(ib + s, ib + il);
        for (;;) {
            dropped += j;
            ip = j = il = 0;
            if (!refill(0))
                break;
            while (j < il && !space(ib[j]))
                j++;
            number = number && digits(ib, ib + j);
            if (j < il)
                break;
        }
        ip = j;
        return {longhead, dropped + j, number ? BIG : BAD, 0};
    }
    token t{ib + ip, j - ip, INT, 0};
    t.kind = classify(t.p, t.n, &t.val);
    if (dropped) {
        t.p = longhead;
        t.n += dropped;
    }
    ip = j;
    return t;
}

// Writes how a diagnostic names a start: an INT by its value, anything else
// quoted as written. Needs 4 * SHOWN + 3 bytes of room.
static size_t show(const token &t, char *out)
{
    if (t.kind == INT)
        return (size_t)(std::to_chars(out, out + 12, t.val).ptr - out);
    return quote(t.p, t.n, out);
}

// Reads the next pair to answer into a and b. Returns false when the run
// ends: at a terminating pair, at the end of input, on malformed input, or
// after a failed write.
static bool next_pair(void)
{
    char q[2 * (4 * SHOWN + 3) + 1];
    while (!stopped) {
        token x = next_token();
        if (x.kind == END || stopped)
            return false;
        if (x.kind == BAD) {
            complain(q, quote(x.p, x.n, q), "not an integer");
            return false;
        }
        // Reading the next token may move x's text away; keep what shows it.
        size_t n = x.kind == INT ? 0 : show(x, q);
        token y = next_token();
        if (stopped)
            return false;
        if (n == 0)
            n = show(x, q);
        if (y.kind == END) {
            complain(q, n, "input ends inside a pair");
            return false;
        }
        if (y.kind == BAD) {
            complain(q, quote(y.p, y.n, q), "not an integer");
            return false;
        }
        if (x.kind == INT && y.kind == INT) {
            if ((uint32_t)x.val + (uint32_t)y.val == 0)
                return false;
            if (x.val > 0 && y.val > 0) {
                a = x.val;
                b = y.val;
                return true;
            }
        }
        q[n++] = ' ';
        n += show(y, q + n);
        complain(q, n, "starts must be from 1 to 2147483647");
    }
    return false;
}

// Parses ahead, without consuming anything or waiting for input, what look
// like the next two starts, so that a solver can fetch what it will need for
// them while it works on this pair. Only a hint: what is not plainly a
// number in the buffer gives 0.
static inline void peek(unsigned long long out[2])
{
    const char *p = ib + ip, *e = ib + il;
    for (int k = 0; k < 2; k++) {
        while (p < e && space(*p))
            p++;
        out[k] = 0;
        p = std::from_chars(p, e, out[k]).ptr;
    }
}

// Writes the report line for the pair in a and b: A needs sa steps and B
// needs sb steps to reach their meeting value m.
static void report(int sa, int sb, long long m)
{
    if (OBUFSZ - ol < 128)  // the longest line is under 100 bytes
        flush();
    char *p = ob + ol, *e = ob + OBUFSZ;
    auto text = [&](const char *s, size_t n) {
        memcpy(p, s, n);
        p += n;
    };
    p = std::to_chars(p, e, a).ptr;
    text(" needs ", 7);
    p = std::to_chars(p, e, sa).ptr;
    text(" steps, ", 8);
    p = std::to_chars(p, e, b).ptr;
    text(" needs ", 7);
    p = std::to_chars(p, e, sb).ptr;
    text(" steps, they meet at ", 21);
    p = std::to_chars(p, e, m).ptr;
    *p++ = '\n';
    ol = (size_t)(p - ob);
}

// Finds where the trajectories of a and b meet, given that a stands d steps
// further from that value than b (d < 0: b stands further), and reports it:
// the further walker goes ahead by the difference, then both step together
// until they agree. Walkers at equal distance from the meeting value hold the
// same value only from there on.
static inline void walk_aligned(int d)
{
    long long x = a, y = b;
    int sa = 0, sb = 0;
    for (; sa < d; sa++)
        x = step(x);
    for (; sb < -d; sb++)
        y = step(y);
    int k = 0;
    for (; x != y; k++) {
        x = step(x);
        y = step(y);
    }
    report(sa + k, sb + k, x);
}

// Ends the run: writes what is left and gives the exit status.
static int finish(void)
{
    flush();
    return status;
}

#endif
