// Both programs against the independent reference and against each other,
// on random pairs drawn with fixed seeds and on pairs chosen for their
// trouble.
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "reference.h"
#include "run.h"

namespace {

using pairs = std::vector<std::pair<long long, long long>>;

pairs draw(unsigned seed, int count, long long lo, long long hi)
{
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<long long> start(lo, hi);
    pairs ps;
    for (int i = 0; i < count; i++) {
        long long x = start(rng);
        ps.emplace_back(x, start(rng));
    }
    return ps;
}

std::string input_of(const pairs &ps)
{
    std::string s;
    for (auto [x, y] : ps)
        s += std::to_string(x) + " " + std::to_string(y) + "\n";
    return s + "0 0\n";
}

std::string expected_of(const pairs &ps)
{
    std::string s;
    for (auto [x, y] : ps)
        s += reference(x, y);
    return s;
}

// Compares line by line, so that a failure names the pair.
void expect_lines(const std::string &got, const std::string &want)
{
    size_t i = 0, j = 0, shown = 0;
    while (i < got.size() && j < want.size() && shown < 10) {
        size_t gi = got.find('\n', i), wj = want.find('\n', j);
        std::string g = got.substr(i, gi - i), w = want.substr(j, wj - j);
        if (g != w) {
            ADD_FAILURE() << "got  " << g << "\nwant " << w;
            shown++;
        }
        if (gi == std::string::npos || wj == std::string::npos)
            break;
        i = gi + 1;
        j = wj + 1;
    }
    EXPECT_EQ(got.size(), want.size());
}

const long long MAX = 2147483647;

// Pairs that catch the faults a plain solver has: meeting values above the
// marking bound, and pairs whose longer trajectory reaches the shorter one's
// distance from 1 only above the table bound; trajectories that climb past
// 32 bits, and the three that climb highest, past 4e18, where 3n + 1 on an
// even value would overflow 63 bits; starts equal or on each other's
// trajectory above both bounds; starts on each bound and one either side;
// starts of every length from 1 to 10 digits.
const pairs hard = {
    {4255, 16383},     {16383, 4255},     {113383, 1},       {1, 113383},       {77671, 77671},     {2147483647, 1},
    {2147483647, 2147483646},             {1000000, 999999},  {1000001, 1000001},
    {2001001, 2001001}, {3000000, 6000000}, {6000000, 3000000}, {2147483646, 1073741823},
    {1410123943, 1},   {1, 1880165257},   {2115185915, 1410123943},             {1880165257, 2115185915},
    {1000999, 1000999}, {1001000, 1001000}, {1001001, 1001000}, {1001000, 7},   {999999, 1001000},
    {2000999, 2000999}, {2001000, 2001000}, {2001001, 2001000}, {2001000, 27},  {27, 2001000},
    {1, 22},           {333, 4444},       {55555, 666666},   {7777777, 88888888}, {999999999, 1000000000},
};

TEST(programs, agree_with_the_reference_on_hard_pairs)
{
    std::string in = input_of(hard), want = expected_of(hard);
    for (const char *p : {TABMEET, MARKMEET}) {
        SCOPED_TRACE(p);
        outcome o = run(p, in);
        expect_lines(o.out, want);
        EXPECT_EQ(o.status, 0);
    }
}

// The same large random input to both: byte for byte the same output, and
// the reference's. markmeet clears 8 MB for every pair, which bounds how
// many pairs a test can afford.
TEST(programs, agree_with_each_other_and_the_reference)
{
    pairs ps = draw(1, 4000, 1, MAX), small = draw(2, 4000, 1, 1000000);
    ps.insert(ps.end(), small.begin(), small.end());
    std::string in = input_of(ps), want = expected_of(ps);
    outcome t = run(TABMEET, in), m = run(MARKMEET, in);
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(m.status, 0);
    EXPECT_TRUE(t.out == m.out) << "tabmeet and markmeet differ";
    expect_lines(t.out, want);
    expect_lines(m.out, want);
}

TEST(tabmeet, agrees_with_the_reference_on_many_pairs)
{
    pairs ps = draw(3, 100000, 1, 1000000), wide = draw(4, 30000, 1, MAX);
    ps.insert(ps.end(), wide.begin(), wide.end());
    outcome o = run(TABMEET, input_of(ps));
    EXPECT_EQ(o.status, 0);
    expect_lines(o.out, expected_of(ps));
}

}  // namespace
