// The vector walks (walk_avx512.h) against the scalar walks and single steps
// of the map, on the same batches.
#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../common/walk_choice.h"

namespace {

uint64_t steps(uint64_t n, int j)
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

// The vector walks, where this build has them (the fixture skips the tests
// where it has not).
#ifdef WALK_AVX512
void vector_walk_batch(const uint64_t *x0, const uint64_t *y0, const int *d, const int *oa, const int *ob,
                       int n, meeting *out)
{
    walk_batch_avx512(x0, y0, d, oa, ob, n, out);
}

void vector_prewalk_batch(uint64_t *c, int *far, int *live, int nl, uint64_t top)
{
    prewalk_batch_avx512(c, far, live, nl, top);
}

void vector_prewalk_wide(u128 *w, int *far, int *live, int nl, uint64_t top, uint64_t *c)
{
    prewalk_wide_avx512(w, far, live, nl, top, c);
}
#else
void vector_walk_batch(const uint64_t *, const uint64_t *, const int *, const int *, const int *, int,
                       meeting *)
{
    ADD_FAILURE() << "no vector walk in this build";
}

void vector_prewalk_batch(uint64_t *, int *, int *, int, uint64_t)
{
    ADD_FAILURE() << "no vector walk in this build";
}

void vector_prewalk_wide(u128 *, int *, int *, int, uint64_t, uint64_t *)
{
    ADD_FAILURE() << "no vector walk in this build";
}
#endif

class vector_walk : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        build_jumps();
        choose_walks();
    }
    void SetUp() override
    {
#ifndef WALK_AVX512
        GTEST_SKIP() << "vector walks not tested: this build has none (not x86-64, or no AVX-512 intrinsics)";
#else
        if (!vector_walks)
            GTEST_SKIP() << "vector walks not tested: this CPU lacks AVX-512 F or DQ";
#endif
    }
};

// Starts whose trajectories climb highest among those up to 2147483647; the
// first reaches 7,125,885,122,794,452,160.
const uint64_t high[] = {1410123943, 2147483647, 1880165257, 2115185915};

// Both walks give walk_aligned's answer, plus the offsets, for every pair
// of batches of every size at the edges of a register: walkers equal, on
// each other's trajectories (so on one value as soon as they are aligned),
// near and at the highest values, small and far apart. The batches follow
// one another, so a small one comes after a full one.
TEST_F(vector_walk, walk_agrees_with_scalar_walk_and_single_steps)
{
    std::vector<uint64_t> x, y;
    auto add = [&](uint64_t a, uint64_t b) {
        x.push_back(a);
        y.push_back(b);
    };
    for (uint64_t a = 1; a <= 40; a++)
        for (uint64_t b = 1; b <= 40; b++)
            add(a, b);
    for (uint64_t s : high) {
        for (int k = 0, n = distance(s); k < n; k++) {
            uint64_t p = steps(s, k);
            add(p, step(p));
            add(steps(p, k % 30), p);
            add(p, high[k % 4]);
        }
    }
    std::mt19937_64 rng(11);
    std::uniform_int_distribution<uint64_t> start(1, 2147483647);
    for (int i = 0; i < 3000; i++) {
        uint64_t a = start(rng);
        add(a, start(rng));
        add(a, steps(a, i % 50));
        add(steps(a, i % 50), a);
        add(a, a);
    }
    const int sizes[] = {BATCH, 1, 7, 8, 9, 15, 16, 17, BATCH, 2, 100, BATCH - 1};
    std::uniform_int_distribution<int> offset(1, 600);
    size_t at = 0;
    for (int round = 0; at < x.size(); round++) {
        int n = (int)std::min<size_t>(sizes[round % std::size(sizes)], x.size() - at);
        std::vector<int> d(n), oa(n), ob(n);
        for (int i = 0; i < n; i++) {
            d[i] = distance(x[at + i]) - distance(y[at + i]);
            oa[i] = offset(rng);
            ob[i] = offset(rng);
        }
        for (bool offsets : {false, true}) {
            const int *pa = offsets ? oa.data() : nullptr, *pb = offsets ? ob.data() : nullptr;
            std::vector<meeting> scalar(n), vector(n);
            walk_batch(&x[at], &y[at], d.data(), pa, pb, n, scalar.data());
            vector_walk_batch(&x[at], &y[at], d.data(), pa, pb, n, vector.data());
            for (int i = 0; i < n; i++) {
                meeting want = walk_aligned(x[at + i], y[at + i], d[i]);
                want.sa += pa ? pa[i] : 0;
                want.sb += pb ? pb[i] : 0;
                for (const meeting &got : {scalar[i], vector[i]}) {
                    ASSERT_TRUE(got.sa == want.sa && got.sb == want.sb && got.m == want.m)
                        << (&got == &scalar[i] ? "scalar" : "vector") << " walk of " << x[at + i] << " "
                        << y[at + i] << " (d " << d[i] << ", offsets " << offsets << ", batch of " << n
                        << "): got " << got.sa << " " << got.sb << " " << (uint64_t)got.m << ", want " << want.sa << " "
                        << want.sb << " " << (uint64_t)want.m;
                }
            }
        }
        at += n;
    }
}

// Both pre-walks take each value down to top or below and count the steps
// on top of what far held, for live lists of every size at the edges of a
// register and beyond the vector walk's 2 * BATCH at a time; and their
// result is the first multiple of 12 steps that single steps find at top or
// below.
TEST_F(vector_walk, prewalk_agrees_with_scalar_prewalk_and_single_steps)
{
    enum { SLOTS = 3 * BATCH };
    std::mt19937_64 rng(12);
    std::uniform_int_distribution<uint64_t> start(1000001, 2147483647);
    std::uniform_int_distribution<int> slot(0, SLOTS - 1), before(0, 900);
    // top as tabmeet has it, and one that the walk of 2147483647 lands on
    // exactly: the first value after a jump below the value after its first.
    uint64_t first = steps(2147483647, K), exact = first;
    for (int j = 2 * K; exact >= first; j += K)
        exact = steps(2147483647, j);
    const uint64_t tops[] = {1000000, exact};
    const int counts[] = {1, 7, 8, 9, 15, 16, 17, 2 * BATCH, 2 * BATCH + 9, SLOTS};
    for (uint64_t top : tops)
        for (int nl : counts) {
            std::vector<uint64_t> c0(SLOTS);
            std::vector<int> far0(SLOTS), live0(SLOTS);
            for (int s = 0; s < SLOTS; s++) {
                c0[s] = s < (int)std::size(high) ? high[s] : start(rng);
                far0[s] = before(rng);
                live0[s] = s;
            }
            c0[SLOTS - 1] = top + 1;
            // In random order, but the values above first.
            std::shuffle(live0.begin(), live0.end(), rng);
            for (int s : {0, 1, 2, 3, SLOTS - 1})
                std::swap(*std::find(live0.begin(), live0.end(), s), live0[s < 4 ? s : 4]);
            std::vector<uint64_t> cs = c0, cv = c0;
            std::vector<int> fs = far0, fv = far0, ls = live0, lv = live0;
            prewalk_batch(cs.data(), fs.data(), ls.data(), nl, top);
            vector_prewalk_batch(cv.data(), fv.data(), lv.data(), nl, top);
            ASSERT_EQ(cv, cs) << "top " << top << ", " << nl << " values";
            ASSERT_EQ(fv, fs) << "top " << top << ", " << nl << " values";
            std::vector<bool> walked(SLOTS);
            for (int q = 0; q < nl; q++)
                walked[live0[q]] = true;
            for (int s = 0; s < SLOTS; s++) {
                int went = fs[s] - far0[s];
                if (!walked[s]) {
                    ASSERT_TRUE(went == 0 && cs[s] == c0[s]) << s;
                    continue;
                }
                ASSERT_TRUE(went > 0 && went % K == 0) << c0[s] << " went " << went;
                uint64_t v = c0[s];
                for (int j = 1; j <= went; j++) {
                    v = step(v);
                    if (j % K == 0 && j < went) {
                        ASSERT_GT(v, top) << c0[s] << " after " << j;
                    }
                }
                ASSERT_EQ(cs[s], v) << c0[s];
                ASSERT_LE(cs[s], top) << c0[s];
            }
        }
}

const u128 one = 1;

// u128 in decimal, for the messages (the streams cannot print it).
std::string text(u128 n)
{
    std::string s;
    do
        s.insert(s.begin(), (char)('0' + (int)(n % 10)));
    while ((n /= 10) != 0);
    return s;
}

// Values to walk down with prewalk_wide: the starts and values that the
// wide walk treats apart.
std::vector<u128> wide_values()
{
    std::vector<u128> w;
    // Every value on the trajectory of the start that climbs highest below
    // 2^64 (to about 1.9 * 2^125, past 2^108, in 1475 steps): starts above
    // 2^64, and walks that cross 2^64 and 2^108 up and down.
    for (u128 n = 1980976057694848447u; n != 1; n = step(n))
        w.push_back(n);
    // The ends of the 64-bit range, and values just past it.
    for (uint64_t k = 0; k < 64; k++) {
        w.push_back(~(uint64_t)0 - k);
        w.push_back((uint64_t)1 << 63 | k);
        w.push_back((one << 64) + k);
    }
    // A jump of 4 steps from q * 16 + r stays below 2^64 while q is at most
    // a limit of r's; each side of every limit. (Single steps from r and r +
    // 16 tell the jump's multiplier and addend.)
    for (uint64_t r = 0; r < 16; r++) {
        u128 add = steps(r, 4), mul = steps(16 + r, 4) - add, limit = (~(uint64_t)0 - add) / mul;
        for (u128 q : {limit - 1, limit, limit + 1})
            if (q * 16 + r != 0)
                w.push_back(q * 16 + r);
    }
    // Random starts and values of the upper half of the range.
    std::mt19937_64 rng(13);
    for (int i = 0; i < 600; i++) {
        w.push_back(rng() | (uint64_t)1 << 31);
        w.push_back(rng() | (uint64_t)1 << 63);
    }
    return w;
}

// Both wide pre-walks give the same landing values and steps for every
// start, in live lists of every size from 0 past a few registers, of a
// batch and past what the vector walk takes at a time; and each landing
// value is the first multiple of 12 steps that single steps find at top or
// below. The values cross 2^64 up and down, and pass 2^108.
TEST_F(vector_walk, wide_prewalk_agrees_with_scalar_prewalk_and_single_steps)
{
    enum { SLOTS = 3 * BATCH };
    const std::vector<u128> values = wide_values();
    std::vector<int> counts;
    for (int n = 0; n <= 40; n++)
        counts.push_back(n);
    counts.push_back(BATCH);
    counts.push_back(2 * BATCH + 9);
    std::mt19937_64 rng(14);
    std::uniform_int_distribution<int> before(0, 900);
    size_t next = 0;
    int up_and_back = 0, past_108 = 0;  // how often the walks did each
    for (uint64_t top : {(uint64_t)1000000, (uint64_t)2147483647, (uint64_t)1 << 40})
        for (int nl : counts) {
            std::vector<u128> w0(SLOTS);
            std::vector<int> far0(SLOTS), live0(SLOTS);
            for (int s = 0; s < SLOTS; s++) {
                far0[s] = before(rng);
                live0[s] = s;
            }
            std::shuffle(live0.begin(), live0.end(), rng);
            for (int q = 0; q < nl; q++)
                w0[live0[q]] = values[next++ % values.size()];
            std::vector<u128> ws = w0, wv = w0;
            std::vector<uint64_t> cs(SLOTS, 7), cv(SLOTS, 7);  // 7: not written
            std::vector<int> fs = far0, fv = far0, ls = live0, lv = live0;
            too_high = false;
            prewalk_wide_batch(ws.data(), fs.data(), ls.data(), nl, top, cs.data());
            vector_prewalk_wide(wv.data(), fv.data(), lv.data(), nl, top, cv.data());
            ASSERT_FALSE(too_high);
            ASSERT_EQ(cv, cs) << "top " << top << ", " << nl << " values";
            ASSERT_EQ(fv, fs) << "top " << top << ", " << nl << " values";
            std::vector<bool> walked(SLOTS);
            for (int q = 0; q < nl; q++)
                walked[live0[q]] = true;
            for (int s = 0; s < SLOTS; s++) {
                int went = fs[s] - far0[s];
                if (!walked[s]) {
                    ASSERT_TRUE(went == 0 && cs[s] == 7) << s;
                    continue;
                }
                ASSERT_TRUE(went > 0 && went % K == 0) << text(w0[s]) << " went " << went;
                u128 v = w0[s];
                bool was_wide = v >> 64 != 0, came_up = false;
                for (int j = 1; j <= went; j++) {
                    past_108 += j % K == 1 && v >> 108 != 0;
                    v = step(v);
                    if (j % K == 0 && j < went) {
                        ASSERT_GT(v, top) << text(w0[s]) << " after " << j;
                        bool wide = v >> 64 != 0;
                        came_up |= wide && !was_wide;
                        up_and_back += came_up && !wide;
                        came_up &= wide;
                        was_wide = wide;
                    }
                }
                ASSERT_EQ(text(cs[s]), text(v)) << text(w0[s]);
                ASSERT_LE(cs[s], top) << text(w0[s]);
            }
        }
    // The values above do what they are there for.
    EXPECT_GT(up_and_back, 0) << "no walk went from below 2^64 past it and back";
    EXPECT_GT(past_108, 0) << "no jump began at 2^108 or above";
}

// A walk whose jump would pass 2^128 sets too_high in both pre-walks, and
// stops; the walks beside it land as they would alone.
TEST_F(vector_walk, wide_prewalk_stops_walks_past_128_bits)
{
    const u128 ones = ~(u128)0;  // odd and even in turn: it grows by half each two steps
    const u128 mixed[] = {ones, 1980976057694848447u, ones >> 1, (one << 64) + 7, ones >> 9,
                          ~(uint64_t)0,    (u128)1000001};
    int n = (int)std::size(mixed);
    std::vector<int> far0(n, 3), live0(n);
    for (int s = 0; s < n; s++)
        live0[s] = s;
    for (bool vector : {false, true}) {
        std::vector<u128> w(mixed, mixed + n);
        std::vector<uint64_t> c(n);
        std::vector<int> far = far0, live = live0;
        too_high = false;
        if (vector)
            vector_prewalk_wide(w.data(), far.data(), live.data(), n, 1000000, c.data());
        else
            prewalk_wide_batch(w.data(), far.data(), live.data(), n, 1000000, c.data());
        EXPECT_TRUE(too_high) << (vector ? "vector" : "scalar");
        for (int s = 0; s < n; s++) {
            if (mixed[s] >> 100 != 0)
                continue;  // the walks that pass 2^128
            too_high = false;
            std::vector<u128> w1 = {mixed[s]};
            std::vector<uint64_t> c1(1);
            std::vector<int> far1 = {3}, live1 = {0};
            prewalk_wide_batch(w1.data(), far1.data(), live1.data(), 1, 1000000, c1.data());
            EXPECT_FALSE(too_high) << text(mixed[s]);
            EXPECT_TRUE(c[s] == c1[0] && far[s] == far1[0])
                << (vector ? "vector" : "scalar") << " walk of " << text(mixed[s]) << " beside one past 2^128";
        }
    }
}

}  // namespace
