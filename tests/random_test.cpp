// Both programs against the independent reference and against each other,
// on random pairs drawn with fixed seeds and on pairs chosen for their
// trouble.
#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "reference.h"
#include "run.h"

namespace {

using pairs = std::vector<std::pair<uint64_t, uint64_t>>;

pairs draw(unsigned seed, int count, uint64_t lo, uint64_t hi)
{
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<uint64_t> start(lo, hi);
    pairs ps;
    for (int i = 0; i < count; i++) {
        uint64_t x = start(rng);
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

const uint64_t MAX = 2147483647, WIDEST = ~(uint64_t)0;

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

// Both programs on in write the lines of want, and nothing on standard
// error, and exit with status 0.
void expect_answers(const std::string &in, const std::string &want)
{
    for (const char *p : {TABMEET, MARKMEET}) {
        SCOPED_TRACE(p);
        outcome o = run(p, in);
        expect_lines(o.out, want);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
    }
}

TEST(programs, agree_with_the_reference_on_hard_pairs)
{
    expect_answers(input_of(hard), expected_of(hard));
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

// Starts past 32 bits, whose trajectories climb past 64: the extremes and
// their neighbours, the start below 2^64 that climbs highest (to a 126-bit
// value, 1475 steps from 1), wide against small starts.
const pairs wide_hard = {
    {WIDEST, WIDEST},         {WIDEST, WIDEST - 1},     {WIDEST - 1, WIDEST - 2}, {WIDEST, 1},
    {1, WIDEST},              {1ull << 63, (1ull << 63) - 1}, {(1ull << 63) + 1, 1ull << 63},
    {1ull << 32, (1ull << 32) - 1}, {(1ull << 32) + 1, 1ull << 32}, {4294967295, 4294967296},
    {1ull << 31, (1ull << 31) - 1}, {(1ull << 31) + 1, 1ull << 31}, {2147483648, 1},
    {1980976057694848447, 1}, {1, 1980976057694848447}, {1980976057694848447, WIDEST},
    {1980976057694848447, 1980976057694848447}, {1980976057694848447, 27}, {7, 1980976057694848447},
    {WIDEST, 27},             {27, 1ull << 40 | 1},    {1000000, 1000001ull << 20}, {1410123943, WIDEST},
};

// Pairs whose trajectories meet above 2^64. X = 4 (mod 6) comes from
// (X - 1) / 3 and from 2X; walking back from 2X (the predecessors of u are
// 2u, and (u - 1) / 3 when u = 4 (mod 6)) finds a second start below 2^64.
pairs meeting_above_64_bits()
{
    typedef unsigned __int128 u128;
    const u128 two64 = (u128)1 << 64;
    pairs ps;
    for (u128 X = two64; ps.size() < 40 && X < two64 + 100000; X += 6) {  // 2^64 = 4 (mod 6)
        // The smallest start found within a few steps back from 2X.
        u128 best = 0;
        std::vector<std::pair<u128, int>> todo = {{2 * X, 0}};
        while (!todo.empty()) {
            auto [u, depth] = todo.back();
            todo.pop_back();
            if (u < two64 && (best == 0 || u < best))
                best = u;
            if (depth == 16)
                continue;
            if (u < two64 << 4)
                todo.push_back({2 * u, depth + 1});
            if (u % 6 == 4)
                todo.push_back({(u - 1) / 3, depth + 1});
        }
        if (best != 0)
            ps.emplace_back((uint64_t)((X - 1) / 3), (uint64_t)best);
    }
    return ps;
}

TEST(programs, agree_with_the_reference_past_32_bits)
{
    pairs ps = wide_hard, above = meeting_above_64_bits(), random = draw(7, 300, 1, WIDEST),
          mixed = draw(8, 300, 1, 1000);
    ASSERT_GE(above.size(), 20u);
    for (auto [x, y] : above) {
        std::string line = reference(x, y), m = line.substr(line.rfind(' ') + 1);
        m.pop_back();  // the newline
        ASSERT_TRUE(m.size() > 20 || (m.size() == 20 && m > "18446744073709551615")) << "meets below 2^64: " << line;
    }
    ps.insert(ps.end(), above.begin(), above.end());
    ps.insert(ps.end(), random.begin(), random.end());
    for (size_t i = 0; i < mixed.size(); i++)  // a wide start against a small one
        ps.emplace_back(i % 2 ? mixed[i].first : random[i].first, i % 2 ? random[i].second : mixed[i].second);
    expect_answers(input_of(ps), expected_of(ps));
}

// Runs prog with input written to a pipe in pieces of size bytes, each read
// before the next is sent, so that tokens are cut by reads and pairs come
// one by one through the general path; returns what it wrote.
std::string run_in_pieces(const char *prog, const std::string &input, size_t size)
{
    FILE *out = tmpfile();
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        abort();
    pid_t pid = spawn(prog, in[0], fileno(out), 2);
    close(in[0]);
    for (size_t at = 0; at < input.size(); at += size) {
        size_t n = std::min(size, input.size() - at);
        if (write(in[1], input.data() + at, n) != (ssize_t)n)
            break;
        usleep(2000);
    }
    close(in[1]);
    EXPECT_EQ(status_of(pid), 0);
    return slurp(out);
}

// The same pairs by every way in: plain starts, which the quick path takes
// in batches; starts with signs and leading zeros, which the general rule
// takes in batches; and starts cut by reads, which come one pair at a time.
TEST(programs, every_way_in_gives_the_same_answers)
{
    pairs ps = draw(10, 60, 1, 1000000), wide = draw(11, 60, 1, MAX), widest = draw(12, 60, 1, WIDEST);
    ps.insert(ps.end(), wide.begin(), wide.end());
    ps.insert(ps.end(), widest.begin(), widest.end());
    std::string plain = input_of(ps), dressed, want = expected_of(ps);
    for (auto [x, y] : ps)
        dressed += "+" + std::to_string(x) + "\t00" + std::to_string(y) + "\r\n";
    dressed += "0 0\n";
    for (const char *p : {TABMEET, MARKMEET}) {
        SCOPED_TRACE(p);
        expect_lines(run(p, plain).out, want);
        expect_lines(run(p, dressed).out, want);
        expect_lines(run_in_pieces(p, plain, 97), want);
        expect_lines(run_in_pieces(p, dressed, 89), want);
    }
}

// Starts of 11 to 20 digits, which a quick path takes when they are written
// plainly with white space after them in the buffer, and the general rule
// otherwise: the same pairs written plainly, dressed with signs and leading
// zeros, spread with white space so that tokens fall across the ends of the
// input buffer, and cut by reads, give the reference's lines; and integers
// just past 2^64 - 1, which the quick path must leave, among them.
TEST(programs, wide_starts_by_every_path)
{
    pairs ps = draw(30, 3000, 1, WIDEST);
    // Every length from 11 to 20 digits.
    for (uint64_t lo = 10000000000, k = 0; k < 10; k++, lo *= 10) {
        pairs some = draw(31 + (unsigned)k, 100, lo, k < 9 ? lo * 10 - 1 : WIDEST);
        ps.insert(ps.end(), some.begin(), some.end());
    }
    const uint64_t edges[] = {10000000000, 99999999999, 4294967296, 2147483648, 9999999999999999999u,
                              10000000000000000000u, WIDEST, WIDEST - 1, 12345678901234567890u};
    for (size_t i = 0; i < ps.size(); i += 97)
        ps[i].second = edges[i / 97 % 9];
    std::mt19937_64 rng(32);
    // Each pair's line of input, three ways, and its answer.
    std::vector<std::string> plain, dressed, spread, want;
    auto add = [&](const std::string &x, const std::string &y, const std::string &dx, const std::string &dy,
                   const std::string &line) {
        plain.push_back(x + " " + y + "\n");
        dressed.push_back(dx + x + " " + dy + y + "\n");
        spread.push_back(std::string(rng() % 40 + 1, ' ') + x + std::string(rng() % 3 + 1, '\t') + y + "\n");
        want.push_back(line);
    };
    const char *dress[] = {"", "+", "0", "+00"};
    for (size_t i = 0; i < ps.size(); i++) {
        auto [x, y] = ps[i];
        add(std::to_string(x), std::to_string(y), dress[i % 4], dress[i / 4 % 4], reference(x, y));
        if (i % 500 == 0)  // just past 2^64 - 1: the general rule, and GMP
            add("18446744073709551616", "99999999999999999999", "+", "0",
                big_reference("18446744073709551616", "99999999999999999999"));
    }
    auto joined = [](const std::vector<std::string> &lines, size_t n) {
        std::string s;
        for (size_t i = 0; i < n && i < lines.size(); i++)
            s += lines[i];
        return s;
    };
    const size_t all = want.size();
    for (const char *p : {TABMEET, MARKMEET}) {
        SCOPED_TRACE(p);
        for (const auto *in : {&plain, &dressed, &spread}) {
            outcome o = run(p, joined(*in, all));
            expect_lines(o.out, joined(want, all));
            EXPECT_EQ(o.status, 0);
        }
        expect_lines(run_in_pieces(p, joined(spread, 100), 7), joined(want, 100));
    }
}

// Starts of any size, as decimal text.
using text_pairs = std::vector<std::pair<std::string, std::string>>;

std::string text_input(const text_pairs &ps)
{
    std::string s;
    for (const auto &[x, y] : ps)
        s += x + " " + y + "\n";
    return s;
}

std::string text_expected(const text_pairs &ps)
{
    std::string s;
    for (const auto &[x, y] : ps)
        s += big_reference(x, y);
    return s;
}

// A random start of exactly bits bits.
std::string random_start(gmp_randstate_t r, unsigned long bits)
{
    big n;
    mpz_urandomb(n.z, r, bits - 1);
    mpz_setbit(n.z, bits - 1);
    return n.text();
}

std::string power(unsigned long base, unsigned long k, long add)
{
    big n;
    mpz_ui_pow_ui(n.z, base, k);
    if (add < 0)
        mpz_sub_ui(n.z, n.z, (unsigned long)-add);
    else
        mpz_add_ui(n.z, n.z, (unsigned long)add);
    return n.text();
}

// Pairs that meet above 2^128, at X = 2^128 + 6j, which is 4 (mod 6)
// (meeting_at).
text_pairs meeting_above_128_bits(int count)
{
    text_pairs ps;
    for (int j = 0; j < count; j++) {
        big x, u, t;
        mpz_ui_pow_ui(x.z, 2, 128);
        mpz_add_ui(x.z, x.z, 6ul * (unsigned long)j);
        meeting_at(x.z, 8 + j % 5, [](unsigned back) { return back % 3 != 2; }, t.z, u.z);
        if (j % 2)
            ps.emplace_back(t.text(), u.text());
        else
            ps.emplace_back(u.text(), t.text());
    }
    return ps;
}

// Starts past 2^64: random ones of 65 to 4,096 bits against each other,
// against small starts and against 64-bit ones; 2^k - 1, 2^k, 2^k + 1 and
// 3^k around the widths and beyond; pairs that meet above 2^128; all in one
// input with pairs of every width between them, so that the batches of
// small pairs are cut by the big ones.
TEST(programs, agree_with_the_reference_past_64_bits)
{
    gmp_randstate_t r;
    gmp_randinit_mt(r);
    gmp_randseed_ui(r, 19);
    std::vector<std::string> bigs;
    for (int i = 0; i < 30; i++)
        bigs.push_back(random_start(r, 65 + gmp_urandomm_ui(r, 4096 - 65 + 1)));
    std::vector<std::string> edges;
    for (unsigned long k : {63, 64, 65, 127, 128, 129, 200, 1000})
        for (std::string e : {power(2, k, -1), power(2, k, 0), power(2, k, 1), power(3, k, 0)})
            edges.push_back(e);
    const std::string small[] = {"1", "2", "7", "27", "1000000", "2147483647", "18446744073709551615",
                                 "1980976057694848447"};
    text_pairs ps, above = meeting_above_128_bits(12);
    for (const auto &[x, y] : above) {
        std::string line = big_reference(x, y), m = line.substr(line.rfind(' ') + 1);
        m.pop_back();
        ASSERT_GE(m.size(), 39u) << "meets below 2^128: " << line;
    }
    pairs mixed = draw(20, 200, 1, WIDEST), narrow = draw(21, 200, 1, 1000000);
    for (size_t i = 0; i < bigs.size(); i++) {
        ps.emplace_back(bigs[i], bigs[(i + 1) % bigs.size()]);
        ps.emplace_back(bigs[i], small[i % 8]);
        ps.emplace_back(small[(i + 3) % 8], bigs[i]);
        ps.emplace_back(bigs[i], std::to_string(mixed[i].first));
        ps.emplace_back(std::to_string(narrow[i].first), std::to_string(narrow[i].second));
        ps.emplace_back(std::to_string(mixed[i].first), std::to_string(mixed[i].second));
    }
    for (size_t i = 0; i < edges.size(); i++) {
        ps.emplace_back(edges[i], edges[(i + 1) % edges.size()]);
        ps.emplace_back(edges[i], small[i % 8]);
        ps.emplace_back(edges[i], edges[i]);
    }
    ps.insert(ps.end(), above.begin(), above.end());
    // Pairs whose walks from above 2^64 come below it on one value, so
    // that they are walked again from their starts: each way round, and
    // the one whose walk together passes (2^128 - 1) / 3, where 3n + 1 is
    // 2^128, with either walker.
    big third, beside;
    mpz_ui_pow_ui(third.z, 2, 128);
    mpz_sub_ui(third.z, third.z, 1);
    mpz_divexact_ui(third.z, third.z, 3);  // 128 steps from 2^128: meets beside at 2^64
    mpz_ui_pow_ui(beside.z, 2, 64);
    mpz_sub_ui(beside.z, beside.z, 1);
    mpz_divexact_ui(beside.z, beside.z, 3);
    mpz_mul_2exp(beside.z, beside.z, 64);  // 64 halvings and one step from 2^64
    for (const auto &[x, y] : text_pairs{{"1980976057694848447", "40114765168320681068"},
                                         {third.text(), beside.text()}}) {
        ps.emplace_back(x, y);
        ps.emplace_back(y, x);
    }
    ps.emplace_back(bigs[0], bigs[0]);
    ps.emplace_back(power(2, 300, 0), power(2, 290, 0));  // one on the other's trajectory
    // A start below 2^64 on the trajectory of one above it, and one off it:
    // the smaller start is the meeting value, or is not, as it stands.
    big on;
    mpz_set_ui(on.z, 27);
    mpz_mul_2exp(on.z, on.z, 70);
    for (const auto &[x, y] : text_pairs{{on.text(), "27"}, {on.text(), "82"}, {on.text(), "31"},
                                         {power(2, 100, 0), "1"}, {power(2, 100, 0), "1024"},
                                         {power(2, 100, 0), "1000"}}) {
        ps.emplace_back(x, y);
        ps.emplace_back(y, x);
    }
    expect_answers(text_input(ps) + "0 0\n", text_expected(ps));
    // Dressed with signs and leading zeros, and cut by reads.
    text_pairs some(ps.begin(), ps.begin() + 40);
    std::string dressed, plain = text_input(some) + "0 0\n", want = text_expected(some);
    for (const auto &[x, y] : some)
        dressed += "+" + x + "\t000" + y + "\r\n";
    for (const char *p : {TABMEET, MARKMEET}) {
        SCOPED_TRACE(p);
        expect_lines(run(p, dressed).out, want);
        expect_lines(run_in_pieces(p, plain, 97), want);
    }
    gmp_randclear(r);
}

// One pair of starts of 10,000 digits.
// A batch whose starts above 2147483647 are all first of their pair, or all
// second: the batch walks in 128 bits all the same.
TEST(programs, wide_starts_on_one_side_of_a_batch)
{
    const pairs second = {{7, 23}, {1, 1980976057694848447}, {27, WIDEST}},
                first = {{23, 7}, {1980976057694848447, 1}, {WIDEST, 27}};
    for (const pairs *ps : {&second, &first}) {
        std::string in;  // no terminator: the pairs make one batch
        for (auto [x, y] : *ps)
            in += std::to_string(x) + " " + std::to_string(y) + "\n";
        expect_answers(in, expected_of(*ps));
    }
}

TEST(programs, agree_with_the_reference_on_ten_thousand_digits)
{
    gmp_randstate_t r;
    gmp_randinit_mt(r);
    gmp_randseed_ui(r, 23);
    big lo, x, y;
    mpz_ui_pow_ui(lo.z, 10, 9999);
    mpz_urandomm(x.z, r, lo.z);  // below 10^9999, then 10^9999 added: 10,000 digits
    mpz_urandomm(y.z, r, lo.z);
    mpz_add(x.z, x.z, lo.z);
    mpz_add(y.z, y.z, lo.z);
    text_pairs ps = {{x.text(), y.text()}};
    ASSERT_EQ(ps[0].first.size(), 10000u);
    std::string want = text_expected(ps);
    for (const char *p : {TABMEET, MARKMEET}) {
        SCOPED_TRACE(p);
        outcome o = run(p, text_input(ps));
        EXPECT_TRUE(o.out == want) << o.out.substr(0, 200);
        EXPECT_EQ(o.status, 0);
    }
    gmp_randclear(r);
}

// A start written as an expression, and its value, worked out here.
struct written {
    std::string text, value;
};

// Ways to write n as an expression, each worked out here in GMP: every
// operator, precedence and grouping (^ tightest and from the right, then *
// and / from the left, then + and - from the left), and nesting.
std::vector<written> written_ways(const std::string &decimal)
{
    big n(decimal), t;
    auto dec = [&](const mpz_t x) {
        big b;
        mpz_set(b.z, x);
        return b.text();
    };
    std::vector<std::string> ways;
    ways.push_back("(" + decimal + ")");
    mpz_add_ui(t.z, n.z, 5);
    ways.push_back(dec(t.z) + "-5");
    mpz_mul_ui(t.z, n.z, 3);
    ways.push_back(dec(t.z) + "/3");
    big q, r;
    mpz_fdiv_qr_ui(q.z, r.z, n.z, 7);
    ways.push_back("7*" + q.text() + "+" + r.text());
    size_t k = mpz_sizeinbase(n.z, 2) - 1;
    mpz_ui_pow_ui(t.z, 2, k);
    mpz_sub(t.z, n.z, t.z);
    ways.push_back("2^" + std::to_string(k) + "+" + dec(t.z));
    mpz_add_ui(t.z, n.z, 512);
    ways.push_back(dec(t.z) + "-2^3^2");  // 2^9, not 8^2
    mpz_add_ui(t.z, n.z, 6);
    ways.push_back(dec(t.z) + "-2*3");  // not (n + 6 - 2) * 3
    ways.push_back(decimal + "*100/10/5/2");  // ((n * 100 / 10) / 5) / 2
    mpz_add_ui(t.z, n.z, 1);
    ways.push_back("(" + dec(t.z) + "-(3-2))*(2-1)^(2+1)");
    ways.push_back(std::string(300, '(') + "00" + decimal + std::string(300, ')'));
    std::vector<written> w;
    for (const auto &text : ways)
        w.push_back({text, decimal});
    return w;
}

// The reference's line for the starts x and y, named as written.
std::string named_line(const written &x, const written &y)
{
    std::string line = big_reference(x.value, y.value);
    size_t b = line.find(" steps, ") + 8;
    return x.text + line.substr(x.value.size(), b - x.value.size()) + y.text + line.substr(b + y.value.size());
}

// Starts written as expressions, of every width, against partners of every
// width written plainly or as expressions too, in both programs: the line
// names each start as it was written, with the reference's answer.
TEST(programs, starts_written_as_expressions)
{
    gmp_randstate_t r;
    gmp_randinit_mt(r);
    gmp_randseed_ui(r, 29);
    std::vector<std::string> values = {"1", "2", "7", "27", "1000000", "2147483647", "2147483648",
                                       "18446744073709551615", "1980976057694848447", "18446744073709551616"};
    for (unsigned long bits : {40, 63, 100, 128, 129, 500, 3000})
        values.push_back(random_start(r, bits));
    gmp_randclear(r);
    std::vector<written> ways, plain;
    for (const auto &v : values) {
        plain.push_back({v, v});
        for (const auto &w : written_ways(v))
            ways.push_back(w);
    }
    std::string in, want;
    for (size_t i = 0; i < ways.size(); i++) {
        const written &partner = i % 3 == 0 ? ways[(i * 7 + 3) % ways.size()] : plain[i % plain.size()];
        const written &x = i % 2 ? ways[i] : partner, &y = i % 2 ? partner : ways[i];
        in += x.text + " " + y.text + "\n";
        want += named_line(x, y);
    }
    // The same value written both ways, between pairs that come in batches.
    in += "7 23\n2^3-1 23\n7 23\n";
    want += reference(7, 23) + named_line({"2^3-1", "7"}, {"23", "23"}) + reference(7, 23);
    expect_answers(in, want);
    // Short expressions below 2^64 are taken in batches; cut by reads, each
    // pair comes alone, by the general path.
    for (const char *p : {TABMEET, MARKMEET}) {
        SCOPED_TRACE(p);
        expect_lines(run_in_pieces(p, in, 61), want);
    }
}

// A start of 602,060 digits, written as it is usually given, against the
// figure people publish for it.
TEST(programs, two_to_the_two_millionth_plus_one)
{
    expect_answers("2^2000000+1 1\n", "2^2000000+1 needs 14420758 steps, 1 needs 0 steps, they meet at 1\n");
}

TEST(tabmeet, agrees_with_the_reference_on_many_pairs)
{
    pairs ps = draw(3, 100000, 1, 1000000), wide = draw(4, 30000, 1, MAX), widest = draw(9, 20000, 1, WIDEST);
    ps.insert(ps.end(), wide.begin(), wide.end());
    ps.insert(ps.end(), widest.begin(), widest.end());
    outcome o = run(TABMEET, input_of(ps));
    EXPECT_EQ(o.status, 0);
    expect_lines(o.out, expected_of(ps));
}

}  // namespace
