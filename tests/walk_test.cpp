// The jumps and the batch walk against single steps of the map.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../common/walk.h"

namespace {

template <typename V>
V steps(V n, unsigned j)
{
    while (j-- > 0)
        n = step(n);
    return n;
}

// Steps from n to 1.
template <typename V>
int distance(V n)
{
    int d = 0;
    for (; n != 1; d++)
        n = step(n);
    return d;
}

// u128 in decimal, for the messages (the streams cannot print it).
std::string text(u128 n)
{
    std::string s;
    do
        s.insert(s.begin(), (char)('0' + (int)(n % 10)));
    while ((n /= 10) != 0);
    return s;
}

const u128 one = 1;

class walks : public ::testing::Test {
protected:
    static void SetUpTestSuite() { build_jumps(); }
    void SetUp() override { too_high = false; }
};

// Every residue of every jump length, under high parts from small to large.
TEST_F(walks, jump_is_that_many_steps)
{
    // (q * 6^12 stays below 2^64 for every q here.)
    const uint64_t highs[] = {0, 1, 2, 3, 12345, 1000000007, (uint64_t)1 << 32};
    for (unsigned j = 0; j <= K; j++)
        for (uint64_t r = 0; r < (1u << j); r++)
            for (uint64_t q : highs) {
                uint64_t n = q << j | r;
                if (n == 0)
                    continue;
                ASSERT_EQ(jump(n, j), steps(n, j)) << "n " << n << ", j " << j;
            }
    // From the highest value on any trajectory of a start up to 2^31 - 1.
    EXPECT_EQ(jump(7125885122794452160u, K), steps<uint64_t>(7125885122794452160u, K));
}

// In 128 bits, below and above 2^96 (where the jumps check their
// arithmetic), up to the highest value on the trajectory of any start below
// 2^64, and on from there to 1.
TEST_F(walks, wide_jump_is_that_many_steps)
{
    u128 record = 0;
    for (char c : std::string("64024667322193133530165877294264738020"))
        record = record * 10 + (unsigned)(c - '0');
    const u128 highs[] = {0, 1, 12345, one << 40, (one << 84) - 1, one << 84, one << 100, record >> 20};
    for (unsigned j = 0; j <= K; j++)
        for (uint64_t r = 0; r < (1u << j); r += 1 + r / 7)
            for (u128 q : highs) {
                u128 n = q << j | r;
                if (n == 0)
                    continue;
                ASSERT_EQ(text(jump(n, j)), text(steps(n, j))) << text(n) << ", j " << j;
            }
    // The path record climbs to its peak and comes down to 1 in 1475 steps.
    u128 n = 1980976057694848447u, top = n;
    int d = 0;
    for (; n != 1; d++) {
        top = n > top ? n : top;
        ASSERT_EQ(text(jump(n, K)), text(steps(n, K))) << text(n);
        n = step(n);
    }
    EXPECT_EQ(d, 1475);
    EXPECT_EQ(text(top), text(record));
    EXPECT_FALSE(too_high);
}

// A step or jump that would pass 2^128 is caught, however near the top:
// never a wrapped value.
TEST_F(walks, steps_past_128_bits_are_caught)
{
    const u128 top = ~(u128)0, limit = (top - 1) / 3;  // 3n + 1 fits up to here
    for (u128 n : {limit - 3, limit - 2, limit - 1, limit, limit + 1, limit + 2, limit + 3, top - 1, top}) {
        too_high = false;
        u128 next = step(n);
        bool caught = too_high;
        EXPECT_EQ(caught, (n & 1) && n > limit) << text(n);
        if (!caught) {
            EXPECT_EQ(text(next), text(n & 1 ? 3 * n + 1 : n / 2));
        }
        too_high = false;
        u128 jumped = jump(n, 1);  // one step by the table
        EXPECT_EQ(too_high, caught) << text(n);
        if (!caught) {
            EXPECT_EQ(text(jumped), text(next));
        }
    }
    // From all ones the next twelve steps are odd and even in turn, and the
    // value grows by half at each pair of them: far past 2^128.
    too_high = false;
    jump(top, K);
    EXPECT_TRUE(too_high);
}

// Walks x[i] and y[i] in batches with walk_batch and one pair at a time
// with walk_aligned, and expects the same answers.
template <typename V>
void expect_batches_agree(const std::vector<V> &x, const std::vector<V> &y)
{
    for (size_t at = 0; at < x.size(); at += BATCH) {
        int n = (int)std::min<size_t>(BATCH, x.size() - at);
        std::vector<int> d(n);
        for (int i = 0; i < n; i++)
            d[i] = distance(x[at + i]) - distance(y[at + i]);
        std::vector<meeting> got(n);
        walk_batch(&x[at], &y[at], d.data(), nullptr, nullptr, n, got.data());
        for (int i = 0; i < n; i++) {
            meeting want = walk_aligned(x[at + i], y[at + i], d[i]);
            ASSERT_TRUE(got[i].sa == want.sa && got[i].sb == want.sb && got[i].m == want.m)
                << text(x[at + i]) << " " << text(y[at + i]) << ": got " << got[i].sa << " " << got[i].sb
                << " " << text(got[i].m) << ", want " << want.sa << " " << want.sb << " " << text(want.m);
        }
    }
}

// walk_batch gives walk_aligned's answer for every pair of a batch, however
// its walkers stand: equal, one on the other's trajectory, a meeting just
// before, on, or just after a jump's end, and far apart.
TEST_F(walks, batch_walk_agrees_with_single_steps)
{
    std::vector<uint64_t> x, y;
    for (uint64_t a = 1; a <= 40; a++)
        for (uint64_t b = 1; b <= 40; b++) {
            x.push_back(a);
            y.push_back(b);
        }
    std::mt19937_64 rng(5);
    std::uniform_int_distribution<uint64_t> start(1, 2147483647);
    for (int i = 0; i < 4000; i++) {
        x.push_back(start(rng));
        y.push_back(i % 3 ? start(rng) : steps(x.back(), (unsigned)i % 40));  // some on x's trajectory
    }
    x.push_back(1410123943);  // the trajectory that climbs highest
    y.push_back(1);
    expect_batches_agree(x, y);
}

// The same in 128 bits, from starts over the whole 64-bit range, some of
// them on each other's trajectories, and pairs whose meeting value lies
// above 2^64.
TEST_F(walks, wide_batch_walk_agrees_with_single_steps)
{
    std::vector<u128> x, y;
    std::mt19937_64 rng(6);
    for (int i = 0; i < 1500; i++) {
        x.push_back(rng() | 1);
        y.push_back(i % 3 ? (u128)rng() : steps(x.back(), (unsigned)i % 40));
    }
    // X = 4 (mod 6) from 2^64 on is reached from (X - 1) / 3 and from 2X.
    for (u128 X = one << 64; X < (one << 64) + 400; X += 6) {
        x.push_back((X - 1) / 3);
        y.push_back(2 * X);
    }
    x.push_back(1980976057694848447u);
    y.push_back(~(uint64_t)0);
    expect_batches_agree(x, y);
    EXPECT_FALSE(too_high);
}

// The scalar wide pre-walk (the one every CPU can take) lands each value
// on the first multiple of 12 steps at top or below, at least one jump on,
// from values on the highest trajectory of the starts below 2^64, at the
// ends of that range and random, for tops below, at and above 2147483647
// (where it walks in 128 bits and then 64); the slots not in the live list
// keep their values. A value whose walk passes 2^128 sets too_high, and the
// others still land.
TEST_F(walks, wide_prewalk_lands_on_first_jump_at_or_below_top)
{
    std::vector<u128> w0;
    // Every fifth value of the trajectory, and all of it at 2^108 and above.
    int k = 0;
    for (u128 n = 1980976057694848447u; n != 1; n = step(n), k++)
        if (k % 5 == 0 || n >> 108 != 0)
            w0.push_back(n);
    for (uint64_t k = 0; k < 40; k++)
        w0.push_back(~(uint64_t)0 - k);
    std::mt19937_64 rng(7);
    for (int i = 0; i < 300; i++)
        w0.push_back(rng() | (uint64_t)1 << 31);
    w0.push_back(~(u128)0);  // climbs past 2^128 from its first steps
    int n = (int)w0.size();
    for (uint64_t top : {(uint64_t)1000000, (uint64_t)2147483647, (uint64_t)1 << 40}) {
        std::vector<u128> w = w0;
        std::vector<uint64_t> c(n + 1, 7);  // 7: not written
        std::vector<int> far(n + 1, 5), live(n);
        for (int s = 0; s < n; s++)
            live[s] = n - 1 - s;  // the last slot, n, is not in the list
        too_high = false;
        prewalk_wide_batch(w.data(), far.data(), live.data(), n, top, c.data());
        EXPECT_TRUE(too_high);
        EXPECT_TRUE(c[n] == 7 && far[n] == 5);
        too_high = false;
        for (int s = 0; s < n - 1; s++) {
            int went = far[s] - 5;
            ASSERT_TRUE(went > 0 && went % K == 0) << text(w0[s]) << " went " << went;
            u128 v = w0[s];
            for (int j = 1; j <= went; j++) {
                v = step(v);
                if (j % K == 0 && j < went) {
                    ASSERT_GT(v, top) << text(w0[s]) << " after " << j;
                }
            }
            ASSERT_EQ(text(c[s]), text(v)) << text(w0[s]) << ", top " << top;
            ASSERT_LE(c[s], top);
        }
        EXPECT_FALSE(too_high);
    }
}

}  // namespace
