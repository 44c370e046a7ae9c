// How the threaded run cuts its input into blocks (blocks.h), against a
// byte-at-a-time reading of the same rule: for inputs of tokens and every
// kind of white space, scanned to every length in one pass and in pieces,
// the counts of tokens and newlines agree, and every cut falls after a
// whole number of pairs, at white space, at the last such place it may.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The reading that blocks.h stands on comes with it, most of it unused here.
#pragma GCC diagnostic ignored "-Wunused-function"
#include "../common/blocks.h"

namespace {

// The rule, a byte at a time: the tokens that begin in b[0, to), and the
// newlines there.
struct counted_by_bytes {
    std::vector<size_t> starts;
    long long lines = 0;
};

counted_by_bytes count_bytes(const std::string &b, size_t to)
{
    counted_by_bytes c;
    for (size_t i = 0; i < to; i++) {
        bool white = space(b[i]);
        if (!white && (i == 0 || space(b[i - 1])))
            c.starts.push_back(i);
        c.lines += b[i] == '\n';
    }
    return c;
}

// Inputs of short and long tokens (past the 64 bytes scanned at a time)
// and runs of each kind of white space, at random.
std::string random_input(std::mt19937_64 &rng, size_t size)
{
    static const char white[] = {' ', '\t', '\n', '\v', '\f', '\r'};
    std::string s;
    while (s.size() < size) {
        size_t n = rng() % 8 == 0 ? 1 + rng() % 100 : 1 + rng() % 6;
        for (size_t i = 0; i < n; i++)
            s += (char)(rng() % 4 ? '0' + rng() % 10 : "+-*^()x\x80"[rng() % 8]);
        for (size_t i = 1 + rng() % (rng() % 10 == 0 ? 80 : 3); i > 0; i--)
            s += white[rng() % 6];
    }
    return s.substr(0, size);
}

TEST(blocks, scans_and_cuts_as_the_bytes_say)
{
    std::mt19937_64 rng(7);
    for (int round = 0; round < 300; round++) {
        std::string b = random_input(rng, 1 + rng() % 700);
        b.resize(b.size() + 64, ' ');  // room to read past, as a block has
        const size_t n = b.size() - 64;
        for (size_t to = 1; to <= n; to++) {
            block_scan s;
            // In two pieces as the reader scans (to what it wants, then
            // on, then to what it wants again), and the same in one.
            size_t part = rng() % (to + 1);
            scan_block(b.data(), part, &s);
            scan_block(b.data(), to, &s);
            scan_block(b.data(), part, &s);  // (as far as it was: no change)
            block_scan whole;
            scan_block(b.data(), to, &whole);
            const counted_by_bytes c = count_bytes(b, to);
            ASSERT_EQ(s.at, to);
            ASSERT_EQ(s.tokens, c.starts.size()) << "to " << to << " of '" << b.substr(0, n) << "'";
            ASSERT_EQ(whole.tokens, s.tokens);
            ASSERT_EQ(s.lines, c.lines);
            ASSERT_EQ(whole.lines, s.lines);
            ASSERT_EQ(s.in_token, !space(b[to - 1]));
            // The cut, where b[to] is read or not.
            const bool blank = to < n && space(b[to]);
            const size_t cut = pair_cut(&s, blank);
            ASSERT_EQ(pair_cut(&whole, blank), cut);
            // What it must be: past the last whole pair before to, with
            // the white space after that pair's last token.
            const bool last_whole = !s.in_token || blank;
            size_t tokens = c.starts.size(), paired = (last_whole ? tokens : tokens - (tokens > 0)) & ~(size_t)1;
            size_t want = 0;
            if (tokens == 0)
                want = to;
            else if (paired == tokens)
                want = s.in_token ? to + 1 : to;
            else if (paired > 0)
                want = c.starts[paired];
            ASSERT_EQ(cut, want) << "to " << to << " of '" << b.substr(0, n) << "'";
            if (cut > 0 && tokens > 0) {
                EXPECT_TRUE(space(b[cut - 1]));  // a block ends with white space
                EXPECT_EQ(count_bytes(b, cut).starts.size() % 2, 0u);
            }
        }
    }
}

}  // namespace
