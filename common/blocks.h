// How the threaded run (jobs.h) cuts its input into blocks that its
// threads read on their own: each block holds a whole number of pairs of
// tokens, so that no token and no pair crosses from one block to the next,
// and the count of its newlines, so that the line of anything in it is
// known where a diagnostic asks.
//
// The reader passes over every byte of the input once here, so this has to
// cost next to nothing beside reading the tokens: 64 bytes at a time where
// the CPU has SSE2 (every x86-64 has), a byte at a time elsewhere.
#ifndef BLOCKS_H
#define BLOCKS_H

#include <cstddef>
#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "input.h"

// What a pass over b[0, at) found: how many tokens begin there and where
// the last two begin, how many newlines there are, and whether the last
// byte is inside a token.
struct block_scan {
    size_t at = 0;
    uint64_t tokens = 0;
    size_t last = 0, before_last = 0;  // where tokens - 1 and tokens - 2 begin
    long long lines = 0;
    bool in_token = false;
};

// Takes the token starts at b + base whose bits are set in starts.
static inline void scan_starts(block_scan *s, size_t base, uint64_t starts)
{
    if (!starts)
        return;
    int k = __builtin_popcountll(starts), top = 63 - __builtin_clzll(starts);
    uint64_t below = starts & ~(1ull << top);
    s->before_last = k >= 2 ? base + (size_t)(63 - __builtin_clzll(below)) : s->last;
    s->last = base + (size_t)top;
    s->tokens += (uint64_t)k;
}

// Carries the scan s on over b[s->at, to), where to is past s->at.
static void scan_block(const char *b, size_t to, block_scan *s)
{
    if (to <= s->at)
        return;
    size_t i = s->at;
#ifdef __SSE2__
    const __m128i nine = _mm_set1_epi8(9), four = _mm_set1_epi8(4), blank = _mm_set1_epi8(' '),
                  nl = _mm_set1_epi8('\n');
    for (; i + 64 <= to; i += 64) {
        uint64_t white = 0, lines = 0;
        for (int k = 0; k < 4; k++) {
            __m128i v = _mm_loadu_si128((const __m128i *)(b + i + 16 * k)), t = _mm_sub_epi8(v, nine);
            // \t to \r are 9 to 13: v - 9 is at most 4, unsigned, where min(v - 9, 4) is v - 9.
            __m128i w = _mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(_mm_min_epu8(t, four), t));
            white |= (uint64_t)(uint32_t)_mm_movemask_epi8(w) << (16 * k);
            lines |= (uint64_t)(uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(v, nl)) << (16 * k);
        }
        // A token begins at a byte that is not white space after one that is.
        uint64_t before = (white << 1) | (s->in_token ? 0 : 1);
        scan_starts(s, i, ~white & before);
        s->in_token = !(white >> 63);
        s->lines += __builtin_popcountll(lines);
    }
#endif
    for (; i < to; i++) {
        bool white = space(b[i]);
        if (!white && !s->in_token)
            scan_starts(s, i, 1);
        s->in_token = !white;
        s->lines += b[i] == '\n';
    }
    s->at = to;
}

// Where a block of the bytes b scanned to s->at may end: after the last
// whole pair of tokens before s->at, at the white space that ends it, so
// that a block never ends inside a pair nor right after a token, and its
// tokens can be read to the last without a look past its end. That is
// where the next token begins; or s->at itself, where the tokens there
// pair off and b[s->at - 1] is white space; or s->at + 1, where they pair
// off and b[s->at] is white space (blank). At s->at where no token is
// there; 0 where there is a token but no whole pair.
static size_t pair_cut(const block_scan *s, bool blank)
{
    if (s->tokens == 0)  // white space alone: nothing to keep together
        return s->at;
    uint64_t whole = s->in_token && !blank ? s->tokens - 1 : s->tokens;  // tokens known to have ended
    uint64_t paired = whole & ~(uint64_t)1;
    if (paired == 0)
        return 0;
    if (paired == s->tokens)
        return s->in_token ? s->at + 1 : s->at;
    return paired == s->tokens - 1 ? s->last : s->before_last;
}

#endif
