// The jumps and the batch walk against single steps of the map.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "../common/walk.h"

namespace {

uint64_t steps(uint64_t n, unsigned j)
{
    while (j-- > 0)
        n = step(n);
    return n;
}

// Steps from n to 1.
int distance(uint64_t n)
{
    int d = 0;
    for (; n != 1; d++)
        n = step(n);
    return d;
}

class walks : public ::testing::Test {
protected:
    static void SetUpTestSuite() { build_jumps(); }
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
    EXPECT_EQ(jump(7125885122794452160u, K), steps(7125885122794452160u, K));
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
                << x[at + i] << " " << y[at + i] << ": got " << got[i].sa << " " << got[i].sb << " "
                << got[i].m << ", want " << want.sa << " " << want.sb << " " << want.m;
        }
    }
}

}  // namespace
