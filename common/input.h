// How tabmeet and markmeet read: standard input through one buffer, cut
// into white-space separated tokens, each judged an integer that fits in
// 32 bits (INT), a larger start that fits in 64 (WIDE), a start above
// 2^64 - 1 of up to BIG_DIGITS digits (BIG, its value in token_big), a
// longer one (HUGE), any other integer (OUT), an expression whose value is
// a start (EXPR, expr.h) or one refused (REFUSED), or none of these (BAD);
// and the input line each token starts on, for the diagnostics.
//
// An integer is an optional sign and decimal digits ("+7" and "007" are 7).
// White space is space, \t, \n, \v, \f and \r. A token longer than the
// buffer is still judged whole when it could be an integer (leading zeros
// are dropped as they come, and the digits of a start stream into a number
// of any size); one whose first 64 KiB already rule that out is judged at
// once, without reading the rest of it, so that endless input such as
// /dev/zero ends the run.
#ifndef INPUT_H
#define INPUT_H

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gmp.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "expr.h"
#include "memory.h"
#include "output.h"

// 64 KiB: reads stay few, and the buffer stays in cache beside the tables.
// (The input fuzzer shrinks it to a few dozen bytes, so that short inputs
// cross its end in every way.)
#ifndef INPUT_BUFFER
#define INPUT_BUFFER (1 << 16)
#endif
enum { IBUFSZ = INPUT_BUFFER };
static_assert(IBUFSZ > SHOWN + 1, "the input buffer holds what a diagnostic shows");

// Input; bytes [ip, il) are not taken yet. 32 spare bytes, so that the text
// of a start can be copied 16 bytes at a time, the 17th to 20th digits too.
static char ib[IBUFSZ + 32];
static size_t ip, il;
static bool ended;  // no more input will come

// Lines are counted only when bytes leave the buffer or a diagnostic asks:
// one pass over the input, 16 bytes at a time, and no test as each token is
// read. lines is the number of newlines before ib[counted].
static long long lines;
static size_t counted;
// A position whose line is still wanted after it leaves the buffer (the
// first start of a pair while the second is read), and its line once it has.
static size_t held = SIZE_MAX;
static long long held_line;

// Set by the threaded driver (jobs.h): whether a read now would find input
// (or its end) at once; then the answers still being worked out need not be
// written before it.
static bool (*input_ready)(void);

// The value of the last start read that is above 2^64 - 1 (next_token).
static mpz_t token_big;
// Called with a token's line before it is worked out (an expression) or
// made a number (a literal above 2^64 - 1), which may take long: a program
// may show there how far the pair has come (big_pair.h).
static void (*token_work)(long long line);
static uint64_t token_shift;  // an EXPR's value is token_big 2^token_shift

// The value of a short expression taken in a batch (buffered_start), each
// thread's own: the threaded run's workers take the pairs of their blocks
// (jobs.h) while the reader reads. Made where it is first used, and given
// back by short_value_release where a thread ends: a thread_local with a
// destructor is registered with glibc at its first use, and where that
// takes memory that cannot be had, glibc aborts.
static thread_local mpz_t short_v;
static thread_local bool short_made;

static mpz_ptr short_value(void)
{
    if (!short_made)
        mpz_init(short_v);  // (takes no memory until it is used)
    short_made = true;
    return short_v;
}

static inline void short_value_release(void)
{
    if (short_made)
        mpz_clear(short_v);
    short_made = false;
}

// Where the input comes from before standard input, in the threaded run
// (jobs.h): the bytes feed[0, feed_n), and after them, by feed_then, the
// standard input (FEED_READ, and always in a run of one job), the end of
// the input (FEED_END), a read error, errno feed_errno (FEED_ERROR), or a
// pause (FEED_PAUSE): refill finds nothing more for now and sets paused,
// with the bytes before it taken to the last token, and the input goes on
// by a feed anew. read_ahead counts the bytes read from standard input
// beyond the feed, that a terminating pair gives back.
enum { FEED_READ, FEED_END, FEED_ERROR, FEED_PAUSE };
static const char *feed;
static size_t feed_n, read_ahead;
static int feed_then, feed_errno;
static bool paused;

// Begins the reading anew from a feed: the bytes p[0, n), then as then
// says (errno error for FEED_ERROR), with lines_before newlines before p.
// Nothing read before is kept.
static inline void feed_from(const char *p, size_t n, int then, int error, long long lines_before)
{
    ip = il = counted = 0;
    held = SIZE_MAX;
    lines = lines_before;
    feed = p;
    feed_n = n;
    feed_then = then;
    feed_errno = error;
    ended = paused = false;
}

// Why an expression longer than the buffer is refused: its text is not
// kept.
static char long_expression[64];

static void input_begin(void)
{
    static bool once;
    if (!once)
        mpz_init(token_big);
    once = true;
    snprintf(long_expression, sizeof long_expression, "an expression may be at most %d bytes long", (int)IBUFSZ - 1);
    ip = il = counted = 0;
    ended = paused = false;
    input_ready = nullptr;
    feed_n = read_ahead = 0;
    feed_then = FEED_READ;
    lines = 0;
    held = SIZE_MAX;
}

// The number of newlines in p[0, n). It runs over every byte of the input,
// so it has to cost next to nothing: 16 bytes at a time where the CPU has
// SSE2 (every x86-64 has), eight elsewhere.
static long long newlines(const char *p, size_t n)
{
    long long count = 0;
    size_t i = 0;
#ifdef __SSE2__
    const __m128i nl = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        // Each byte of sum counts the newlines in its lane, 255 at most.
        __m128i sum = zero;
        for (size_t end = i + 16 * 255 < n ? i + 16 * 255 : n; i + 16 <= end; i += 16) {
            __m128i w = _mm_loadu_si128((const __m128i *)(p + i));
            sum = _mm_sub_epi8(sum, _mm_cmpeq_epi8(w, nl));
        }
        sum = _mm_sad_epu8(sum, zero);  // two sums of eight lanes
        count += _mm_cvtsi128_si32(sum) + _mm_cvtsi128_si32(_mm_srli_si128(sum, 8));
    }
#else
    const uint64_t ones = 0x0101010101010101u, low7 = 0x7f7f7f7f7f7f7f7fu;
    while (i + 8 <= n) {
        uint64_t sum = 0;  // as above, in the eight bytes of a word
        for (size_t end = i + 8 * 255 < n ? i + 8 * 255 : n; i + 8 <= end; i += 8) {
            uint64_t w;
            memcpy(&w, p + i, 8);
            w ^= '\n' * ones;               // a newline byte becomes 0
            w = ((w & low7) + low7) | w;    // top bit set where the byte is not 0
            sum += (~w >> 7) & ones;
        }
        sum = (sum & 0x00ff00ff00ff00ffu) + ((sum >> 8) & 0x00ff00ff00ff00ffu);
        count += (long long)((sum * 0x0001000100010001u) >> 48);
    }
#endif
    for (; i < n; i++)
        count += p[i] == '\n';
    return count;
}

// The line (from 1) of ib[pos], for pos at or after the last one asked.
static long long line_at(size_t pos)
{
    if (pos > counted) {
        lines += newlines(ib + counted, pos - counted);
        counted = pos;
    }
    return lines + 1;
}

// Reads more input behind the bytes from ib[keep] on, which move to the
// front. Returns false once the input has ended (or failed).
static bool refill(size_t keep)
{
    if (!feed_n && (!input_ready || !input_ready()))
        flush();  // whoever is typing sees the answers before we wait for more
    if (stopped)
        ended = true;  // no answer can be written: read no more
    if (held < keep) {
        held_line = line_at(held);
        held = SIZE_MAX;
    }
    line_at(keep);
    counted = 0;
    if (held != SIZE_MAX)
        held -= keep;
    memmove(ib, ib + keep, il - keep);
    il -= keep;
    ip -= keep;
    while (!ended && il < IBUFSZ) {
        if (feed_n) {
            size_t k = feed_n < IBUFSZ - il ? feed_n : IBUFSZ - il;
            memcpy(ib + il, feed, k);
            feed += k;
            feed_n -= k;
            il += k;
            return true;
        }
        if (feed_then == FEED_PAUSE) {
            paused = true;
            return false;
        }
        if (feed_then == FEED_ERROR)
            complain(0, nullptr, 0, "read error: ", strerror(feed_errno));
        if (feed_then != FEED_READ) {
            ended = true;
            break;
        }
        ssize_t r = read(0, ib + il, IBUFSZ - il);
        if (r > 0) {
            il += (size_t)r;
            return true;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            complain(0, nullptr, 0, "read error: ", strerror(errno));
        ended = true;
    }
    return false;
}

// Puts the read offset of a seekable input back to just after the bytes
// taken, so that whoever reads it next ({ tabmeet; cat; } < file) starts
// there, as POSIX asks of a utility that stops before the end. A pipe or a
// terminal cannot be put back; what was read from it is gone.
static void give_back(void)
{
    size_t ahead = il - ip + feed_n + read_ahead;
    if (ahead > 0)
        lseek(0, -(off_t)ahead, SEEK_CUR);
}

static inline bool space(char c)
{
    return c == ' ' || (unsigned char)(c - '\t') < 5;  // \t \n \v \f \r
}

// What a token is: none; an integer that fits in 32 bits; one above
// 2147483647 that fits in 64 unsigned bits (a start); one above that of at
// most BIG_DIGITS digits (a start too); one of more digits (too long to be
// a start); any other integer (a negative one out of 32 bits); an
// expression (expr.h) whose value is a start; an expression refused
// (malformed, or its value no start); no integer.
enum { END, INT, WIDE, BIG, HUGE, OUT, EXPR, REFUSED, BAD };

// The most digits a start may have, leading zeros not counted: a literal's
// own, an expression's odd part's (its power of two is a count, expr.h).
// 1,300,000,000 digits hold m of 2^32 bits (2^2^32-1 has 1,292,913,987),
// 540 MB as a number; a start whose walk would not fit in the machine's
// memory is refused before it walks (walk_too_big, big_pair.h). Memory
// grows with the largest start read, not with this. (A test build sets
// it lower.)
#ifndef BIG_DIGITS
#define BIG_DIGITS 1300000000
#endif

// The digits of the start being read, when it is above 2^64 - 1, nineteen
// to a word as they come (10^19 - 1 fits in one), so that a start of the
// most digits takes 42 MB here rather than 100: words[0, nwords) are full,
// part holds the npart digits after them. Only the first BIG_DIGITS + 1
// digits are kept, however long the token; nbig counts them all, leading
// zeros not counted. The store grows with the longest start read.
static uint64_t *words;
static size_t nwords, words_room, nbig;
static uint64_t part;
static unsigned npart;

static void keep_digits(const char *p, size_t n)
{
    if (nbig == 0)
        for (; n > 0 && *p == '0'; n--)
            p++;
    size_t keep = nbig > BIG_DIGITS ? 0 : n < BIG_DIGITS + 1 - nbig ? n : BIG_DIGITS + 1 - nbig;
    nbig += n;
    for (size_t i = 0; i < keep; i++) {
        part = part * 10 + (uint64_t)(p[i] - '0');
        if (++npart < 19)
            continue;
        if (nwords == words_room) {
            const size_t most = (BIG_DIGITS + 1) / 19 + 1;  // the digits kept, in words
            size_t room = words_room ? 2 * words_room : 1024;
            room = room < most ? room : most;
            uint64_t *w = (uint64_t *)realloc(words, room * sizeof *w);
            if (!w)
                out_of_memory();
            words = w;
            words_room = room;
        }
        words[nwords++] = part;
        part = 0;
        npart = 0;
    }
}

static void keep_begin(void)
{
    nbig = nwords = 0;
    part = 0;
    npart = 0;
}

// 10^(19 * 2^j), made as they are first needed.
static mpz_t ten_pow[64];
static int ten_pows;

static const mpz_t &ten_to_19_times_2_to(int j)
{
    for (; ten_pows <= j; ten_pows++) {
        mpz_init(ten_pow[ten_pows]);
        if (ten_pows == 0)
            mpz_ui_pow_ui(ten_pow[0], 10, 19);
        else
            mpz_mul(ten_pow[ten_pows], ten_pow[ten_pows - 1], ten_pow[ten_pows - 1]);
    }
    return ten_pow[j];
}

// v = the n >= 1 words w, most significant first, read as digits in base
// 10^19: by halves, the high part times 10^(19 k) plus the low k words, k a
// power of two, so that the cost is that of a few multiplies of the whole
// size (a word at a time would be quadratic). depth bounds the scratch
// numbers: one a level, log2 n + 1 levels.
static void words_value(mpz_t v, const uint64_t *w, size_t n, int depth)
{
    static mpz_t low[64];
    static int lows;
    if (n == 1) {
        mpz_set_ui(v, w[0]);
        return;
    }
    for (; lows <= depth; lows++)
        mpz_init(low[lows]);
    int j = 63 - __builtin_clzll((unsigned long long)(n - 1));  // 2^j < n <= 2^(j + 1)
    size_t k = (size_t)1 << j;
    words_value(v, w, n - k, depth + 1);
    mpz_mul(v, v, ten_to_19_times_2_to(j));
    words_value(low[depth], w + n - k, k, depth + 1);
    mpz_add(v, v, low[depth]);
}

// The kind of a token of nbig digits kept, above 2^64 - 1: BIG, with its
// value in token_big, or HUGE.
static int big_value(void)
{
    if (nbig > BIG_DIGITS)
        return HUGE;
    if (nwords == 0) {
        mpz_set_ui(token_big, part);
        return BIG;
    }
    words_value(token_big, words, nwords, 0);
    mpz_t p10;
    mpz_init(p10);
    mpz_ui_pow_ui(p10, 10, npart);
    mpz_mul(token_big, token_big, p10);
    mpz_add_ui(token_big, token_big, part);
    mpz_clear(p10);
    return BIG;
}

struct token {
    const char *p;    // text, for diagnostics (at least its first SHOWN bytes)
    size_t n;         // its length, as far as it was read
    int kind;
    int val;          // the value of an INT
    uint64_t start;   // the start it is: the value of a positive INT or a
                      // WIDE, else 0
    long long line;   // the line it starts on, or 0 where it is still to be
                      // found at ib[at]
    size_t at;
    size_t digits;    // the digits of a HUGE, leading zeros not counted
    expr_fault fault; // why a REFUSED is refused
};

static int classify(const char *p, size_t n, int *val, uint64_t *start)
{
    const char *s = p + (p[0] == '+'), *e = p + n;
    *start = 0;
    if (s < e && *s == '-') {
        if (s != p)  // "+-5"
            return BAD;
        auto r = std::from_chars(s, e, *val);
        if (r.ptr != e || r.ec == std::errc::invalid_argument)
            return BAD;
        return r.ec == std::errc() ? INT : OUT;
    }
    uint64_t u;
    auto r = std::from_chars(s, e, u);
    if (r.ptr != e || r.ec == std::errc::invalid_argument)
        return BAD;
    if (r.ec != std::errc())
        return BIG;
    *start = u;
    if (u > 2147483647)
        return WIDE;
    *val = (int)u;
    return INT;
}

// Whether p[0, e - p) holds only bytes an expression may hold.
static bool expr_bytes(const char *p, const char *e)
{
    for (; p < e; p++)
        if (!expr_byte(*p))
            return false;
    return true;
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

// The line of t, wherever its text is now.
static long long line_of(const token &t)
{
    return t.line ? t.line : line_at(t.at);
}

// Takes a plain token at once, for the common case: 1 to 10 digits without
// sign or leading zero, with a value up to 2147483647, and white space after
// it already in the buffer. The buffer is b[0, l), the input buffer or a
// block of the threaded run's (jobs.h); the token starts at or after b[*q].
// On success *q moves past it and *text is its text. Anything else is left
// where it is, for next_token.
static inline bool plain_token(const char *b, size_t l, size_t *q, int *val, start_text *text)
{
    size_t i = *q;
    while (i < l && space(b[i]))
        i++;
    if (l - i < 11)  // room for 10 digits and what follows them
        return false;
    const char *p = b + i;
    unsigned d = (unsigned)(unsigned char)p[0] - '1';
    if (d > 8)
        return false;
    uint64_t v = d + 1;
    size_t n = 1;
    for (; n < 11 && (d = (unsigned)(unsigned char)p[n] - '0') <= 9; n++)
        v = v * 10 + d;
    if (n > 10 || v > 2147483647 || !space(p[n]))
        return false;
    *text = {(uint32_t)i, (uint32_t)n};
    *q = i + n;
    *val = (int)v;
    return true;
}

// The value of eight decimal digits, the first in the lowest byte of w (a
// byte of 0 counts as a leading zero): by pairs, then fours, then the
// eight, each a multiply, a shift and a mask.
static inline uint64_t eight_digits(uint64_t w)
{
    w &= 0x0f0f0f0f0f0f0f0fu;
    w = (w * 10 + (w >> 8)) & 0x00ff00ff00ff00ffu;
    w = (w * 100 + (w >> 16)) & 0x0000ffff0000ffffu;
    return (w * 10000 + (w >> 32)) & 0xffffffffu;
}

// Takes a wide start written plainly, at once: 11 to 20 digits without sign
// or leading zero, with a value up to 2^64 - 1, and white space after it
// already in the buffer b[0, l), 32 bytes readable past l. It starts at or
// after b[*q]; on success *q moves past it, and *start and *text are its
// value and text. Anything else is left where it is. Starts over the whole 64-bit range are mostly of 19 and
// 20 digits, and from_chars takes a multiply and a branch a digit: this
// takes the length from two compares of 16 bytes, and the value from three
// words of eight digits. On a million pairs to 2^64 - 1 the reading of the
// input went from 140 to 67 million cycles (phases.h).
static inline bool wide_token(const char *b, size_t l, size_t *q, uint64_t *start, start_text *text)
{
#ifdef __SSE2__
    size_t i = *q;
    while (i < l && space(b[i]))
        i++;
    if (l - i < 21)  // room for 20 digits and what follows them
        return false;
    const char *p = b + i;  // 32 bytes readable past l
    const __m128i below = _mm_set1_epi8('0' - 1), above = _mm_set1_epi8('9' + 1);
    __m128i lo = _mm_loadu_si128((const __m128i *)p), hi = _mm_loadu_si128((const __m128i *)(p + 16));
    uint32_t digit = (uint32_t)_mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(lo, below), _mm_cmplt_epi8(lo, above))) |
                     (uint32_t)_mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(hi, below), _mm_cmplt_epi8(hi, above)))
                         << 16;
    unsigned n = (unsigned)__builtin_ctzll(~(uint64_t)digit);
    if (n < 11 || n > 20 || p[0] == '0' || !space(p[n]))
        return false;
    // Three words: the last eight digits, the mid before them (3 to 8) and
    // the lead before those (0 to 4), each word shifted to keep its own
    // digits alone, at its top.
    unsigned lead = n > 16 ? n - 16 : 0, mid = n - 8 - lead;
    uint64_t first, middle, last;
    memcpy(&first, p, 8);
    memcpy(&middle, p + lead, 8);
    memcpy(&last, p + n - 8, 8);
    first = (first << 32) << (8 * (4 - lead));  // (a shift by 64 would be undefined)
    middle <<= 8 * (8 - mid);
    u128 v = (u128)eight_digits(first) * 10000000000000000u + eight_digits(middle) * 100000000u + eight_digits(last);
    if ((uint64_t)(v >> 64) != 0)
        return false;
    *text = {(uint32_t)i, n};
    *start = (uint64_t)v;
    *q = i + n;
    return true;
#else
    (void)b, (void)l, (void)q, (void)start, (void)text;
    return false;
#endif
}

// Takes the token at or after b[*q] by the general rule (classify) when it
// is a start and the white space after it is in the buffer b[0, l) already, so that
// the pairs the quick path leaves (wide starts, signs, leading zeros, short
// expressions, named by their text) are taken in batches too, without
// waiting for input; *q moves past it. Any other token is left where it is,
// for next_token.
static inline bool buffered_start(const char *b, size_t l, size_t *q, uint64_t *start, start_text *text)
{
    size_t i = *q;
    while (i < l && space(b[i]))
        i++;
    size_t j = i;
    while (j < l && !space(b[j]))
        j++;
    int val;
    if (j == i || j == l)
        return false;
    if (classify(b + i, j - i, &val, start) == BAD) {
        // A short expression whose value is a start below 2^64 is taken in
        // the batch too, and named by its text: a limit of 20 digits refuses
        // any larger value by its size, before it is worked out, and leaves
        // it to next_token.
        expr_fault f;
        uint64_t k;
        mpz_ptr v = short_value();
        if (j - i > START_TEXT_MOST || !expr_bytes(b + i, b + j) || !expr_value(b + i, j - i, 20, v, &k, &f) ||
            mpz_sizeinbase(v, 2) + k > 64)
            return false;
        *start = mpz_get_ui(v) << k;
        *text = {(uint32_t)i, (uint32_t)(j - i)};
        *q = j;
        return true;
    }
    if (*start == 0)
        return false;
    // Written as it would be printed (no sign, no leading zero): the line
    // copies the text rather than write the value anew.
    *text = b[i] >= '1' && b[i] <= '9' ? start_text{(uint32_t)i, (uint32_t)(j - i)} : start_text{0, 0};
    *q = j;
    return true;
}

// Takes the next token. A token longer than the buffer is reported with its
// first bytes in longhead.
static token next_token(void)
{
    for (;;) {
        while (ip < il && space(ib[ip]))
            ip++;
        if (ip < il)
            break;
        if (!refill(il))
            return {nullptr, 0, END, 0, 0, 0, 0, 0, {0, nullptr}};
    }
    size_t j = ip, dropped = 0;
    for (;;) {
        while (j < il && !space(ib[j]))
            j++;
        if (j < il || ended || paused)  // (a pause falls between tokens)
            break;
        if (ip > 0 || il < IBUFSZ) {  // the token to the front; read on
            j -= ip;
            refill(ip);
            continue;
        }
        // The token fills the buffer. Leading zeros change nothing, so they
        // go (but the last) while there are any; a token that still fills
        // the buffer is a start of many digits, a negative integer far out of
        // range, or no integer.
        long long line = line_at(0);
        if (dropped == 0)
            memcpy(longhead, ib, sizeof longhead);
        size_t s = ib[0] == '+' || ib[0] == '-', z = s;
        while (z < il && ib[z] == '0')
            z++;
        bool number = s < il && digits(ib + s, ib + il);
        if (number && z - s >= 2) {
            memmove(ib + s, ib + z - 1, il - (z - 1));
            dropped += z - 1 - s;
            j = il -= z - 1 - s;
            refill(0);
            continue;
        }
        // Read on to the token's end while it could still be a number,
        // keeping a start's digits as they come, or an expression, which is
        // refused: its text is not kept.
        bool start = number && ib[0] != '-', expression = !number && expr_bytes(ib, ib + il);
        keep_begin();
        if (start)
            keep_digits(ib + s, j - s);
        for (;;) {
            dropped += j;
            ip = j = il = 0;
            if (!(number || expression) || !refill(0))
                break;
            while (j < il && !space(ib[j]))
                j++;
            number = number && digits(ib, ib + j);
            expression = !number && expr_bytes(ib, ib + j);
            if (start && number)
                keep_digits(ib, j);
            if (j < il)
                break;
        }
        ip = j;
        if (number && start && nbig <= BIG_DIGITS && token_work)
            token_work(line);
        int kind = number ? (start ? big_value() : OUT) : expression ? REFUSED : BAD;
        return {longhead, dropped + j, kind, 0, 0, line, 0, nbig, {0, long_expression}};
    }
    token t{ib + ip, j - ip, INT, 0, 0, 0, ip, 0, {0, nullptr}};
    t.kind = classify(t.p, t.n, &t.val, &t.start);
    if ((t.kind == BIG || (t.kind == BAD && expr_bytes(t.p, t.p + t.n))) && token_work)
        token_work(line_at(ip));
    if (t.kind == BIG) {
        keep_begin();
        keep_digits(t.p + (t.p[0] == '+'), t.n - (t.p[0] == '+'));
        t.kind = big_value();
        t.digits = nbig;
    } else if (t.kind == BAD && expr_bytes(t.p, t.p + t.n)) {
        // Only a token that holds nothing but an expression's bytes is
        // one; the run goes on past it, whatever its value. One that fills
        // the buffer, or lost leading zeros to a full one, is too long.
        bool fits = !dropped && t.n < IBUFSZ;
        if (!fits)
            t.fault = {0, long_expression};
        t.kind = fits && expr_value(t.p, t.n, BIG_DIGITS, token_big, &token_shift, &t.fault) ? EXPR : REFUSED;
    }
    if (dropped) {
        t.p = longhead;
        t.n += dropped;
    }
    ip = j;
    return t;
}

#endif
