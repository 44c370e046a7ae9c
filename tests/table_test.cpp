// The step-count table as tabmeet's start-up fill leaves it.
#include <algorithm>

#include <gtest/gtest.h>

#define main tabmeet_main
#include "../tabled/tabmeet.cpp"
#undef main

namespace {

// Steps from n to 1, counted the slow way.
int distance(long long n)
{
    int d = 0;
    for (; n != 1; d++)
        n = n % 2 ? 3 * n + 1 : n / 2;
    return d;
}

class filled : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        memset(v, 0xFF, sizeof v);
        for (int i = 1; i <= 1000000; i++)
            go(i);
    }
};

TEST_F(filled, holds_known_distances)
{
    const int known[][2] = {{1, 0}, {2, 1}, {3, 7}, {7, 16}, {10, 6}, {22, 15}, {23, 15}, {27, 111}, {30, 18}};
    for (auto [n, d] : known)
        EXPECT_EQ(v[n], d) << n;
}

TEST_F(filled, covers_every_start_and_no_more)
{
    EXPECT_EQ(v[0], -1);
    for (int n = 1; n <= 1000000; n++)
        ASSERT_GE(v[n], 0) << n;
    EXPECT_EQ(*std::max_element(v, v + N + 11), 524);
    EXPECT_GE(v[N], 0);
    EXPECT_EQ(std::count(v + 1000001, v + N + 1, -1), 432);
    for (int n = N + 1; n < N + 11; n++)
        EXPECT_EQ(v[n], -1) << n;
}

TEST_F(filled, entries_are_true_distances)
{
    for (int n = 1; n <= N; n += 997) {
        if (v[n] >= 0) {
            ASSERT_EQ(v[n], distance(n)) << n;
        }
    }
    for (int n = 1000001; n <= N; n++) {
        if (v[n] >= 0) {
            ASSERT_EQ(v[n], distance(n)) << n;
        }
    }
}

TEST_F(filled, go_beyond_the_bound)
{
    EXPECT_EQ(go(1), 0);
    EXPECT_EQ(v[1], 0);
    // Values above the bound are walked, never tabled.
    for (long long n : {2147483647LL, 1001001LL, 3000000001LL})
        EXPECT_EQ(go(n), distance(n)) << n;
    EXPECT_EQ(v[N + 1], -1);
}

}  // namespace
