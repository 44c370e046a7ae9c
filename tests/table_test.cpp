// tabmeet compiled in: its table as embedded in the binary (table_fill makes
// it when tabmeet is built, table.S embeds it), against a fill of the test's
// own; and the walks it chooses to run.
#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#define main tabmeet_main
#include "../tabled/tabmeet.cpp"
#undef main

namespace {

const size_t entries = 1001011;  // the bound 1,001,000, and ten spare entries

// Steps from n to 1, counted the slow way.
int distance(long long n)
{
    int d = 0;
    for (; n != 1; d++)
        n = n % 2 ? 3 * n + 1 : n / 2;
    return d;
}

// The table made another way than table_fill's recursion: each start's
// trajectory is walked forward, its values kept, until a value whose
// distance is known (1 at least); the distances are then given out backwards
// along the values kept, to those up to the bound.
std::vector<int32_t> own_fill()
{
    std::vector<int32_t> t(entries, -1);
    t[1] = 0;
    std::vector<unsigned long long> path;
    for (unsigned long long start = 1; start <= 1000000; start++) {
        path.clear();
        unsigned long long n = start;
        for (; n > 1001000 || t[n] < 0; n = n % 2 ? 3 * n + 1 : n / 2)
            path.push_back(n);
        int d = t[n];
        for (size_t k = path.size(); k-- > 0;) {
            d++;
            if (path[k] <= 1001000)
                t[path[k]] = d;
        }
    }
    return t;
}

TEST(table, matches_a_fill_of_its_own)
{
    ASSERT_EQ(sizeof v, 4 * entries);
    const std::vector<int32_t> t = own_fill();
    size_t wrong = 0, first = 0;
    for (size_t n = 0; n < entries; n++) {
        if (v[n] != t[n] && wrong++ == 0)
            first = n;
    }
    EXPECT_EQ(wrong, 0u) << "first at " << first << ": embedded " << v[first] << ", here " << t[first];
}

TEST(table, holds_known_distances)
{
    const int known[][2] = {{1, 0}, {2, 1}, {3, 7}, {7, 16}, {10, 6}, {22, 15}, {23, 15}, {27, 111}, {30, 18}};
    for (auto [n, d] : known)
        EXPECT_EQ(v[n], d) << n;
}

TEST(table, covers_every_start_and_no_more)
{
    EXPECT_EQ(v[0], -1);
    for (int n = 1; n <= 1000000; n++)
        ASSERT_GE(v[n], 0) << n;
    EXPECT_EQ(*std::max_element(v, v + entries), 524);
    EXPECT_GE(v[1001000], 0);
    EXPECT_EQ(std::count(v + 1000001, v + 1001001, -1), 432);
    for (size_t n = 1001001; n < entries; n++)
        EXPECT_EQ(v[n], -1) << n;
}

TEST(table, entries_are_true_distances)
{
    for (int n = 1; n <= 1001000; n += 997) {
        if (v[n] >= 0) {
            ASSERT_EQ(v[n], distance(n)) << n;
        }
    }
    for (int n = 1000001; n <= 1001000; n++) {
        if (v[n] >= 0) {
            ASSERT_EQ(v[n], distance(n)) << n;
        }
    }
}

// The table lies on pages of its own that the process cannot write.
TEST(table, is_page_aligned_and_read_only)
{
    const uintptr_t from = reinterpret_cast<uintptr_t>(v), to = from + sizeof v;
    EXPECT_EQ(from % 4096, 0u);
    std::ifstream maps("/proc/self/maps");
    if (!maps)
        GTEST_SKIP() << "no /proc/self/maps";
    uintptr_t seen = 0;  // bytes of the table in the mappings read
    for (std::string line; std::getline(maps, line);) {
        std::istringstream in(line);
        uintptr_t lo, hi;
        char dash;
        std::string perms;
        in >> std::hex >> lo >> dash >> hi >> perms;
        if (hi <= from || lo >= to)
            continue;
        EXPECT_EQ(perms[1], '-') << line;
        seen += std::min(hi, to) - std::max(lo, from);
    }
    EXPECT_EQ(seen, sizeof v);
}

// Where the CPU can run the vector walks, tabmeet runs them: a run of its
// main leaves the choice it made.
TEST(tabmeet, takes_the_vector_walks_where_the_cpu_has_them)
{
#ifdef WALK_AVX512
    if (!avx512_walks_run())
        GTEST_SKIP() << "this CPU lacks AVX-512 F or DQ: tabmeet takes the scalar walks";
    FILE *in = tmpfile(), *out = tmpfile();
    fputs("7 23\n0 0\n", in);
    fflush(in);
    rewind(in);
    int keep[2] = {dup(0), dup(1)};
    dup2(fileno(in), 0);
    dup2(fileno(out), 1);
    char name[] = "tabmeet", *argv[] = {name, nullptr};
    int status = tabmeet_main(1, argv);
    for (int fd = 0; fd < 2; fd++) {
        dup2(keep[fd], fd);
        close(keep[fd]);
    }
    fclose(in);
    fclose(out);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(vector_walks) << "tabmeet took the scalar walks on a CPU that runs the vector ones";
#else
    GTEST_SKIP() << "this build has no vector walks";
#endif
}

}  // namespace
