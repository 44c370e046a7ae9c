// Times big.h on random starts of a given number of decimal digits (fixed
// seeds): big_distance of one start, and big_meet of a pair with d from
// big_distance, the distances included; medians in ms of several runs.
// With --plain, single steps in GMP too, for comparison (slow: seconds a
// start at 100,000 digits).
// With --products, the products of a walk instead: big_mul (products.h) on
// THREADS threads against mpz_mul, for two random operands of 2^13 to
// 2^MOST bits each (a walk's products are about balanced), medians of
// runs that take at least 0.2 s in all; and, beside big_mul's own choice,
// the ways it chooses among on as many threads: by pieces (big_mul_grid),
// by points (big_mul_points) and by the transform (big_mul_transform),
// each against mpz_mul too (0 where the way does not take the product).
// The split's thresholds are chosen by these.
//
//   big_bench DIGITS [RUNS] [--plain]
//   big_bench --products THREADS [MOST]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../common/big.h"

// Draws one pair of starts and walks the same pair in every run, so the spread between runs is
// timing alone. Each run takes both distances, passes their signed difference to big_meet and
// stores the elapsed times. The medians are printed after the last run, beside the step counts and
// the size of the meeting value.
static double now_ms(void)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Walks a copy, so the start is left as it was; it must be at least 1, as 0 would halve to 0
// forever. From 3 the walk is 10, 5, 16, 8, 4, 2, 1: 7 steps.
static uint64_t plain_distance(const mpz_t start)
{
    mpz_t n;
    mpz_init_set(n, start);
    uint64_t s = 0;
    for (; mpz_cmp_ui(n, 1) != 0; s++) {
        if (mpz_odd_p(n)) {
            mpz_mul_ui(n, n, 3);
            mpz_add_ui(n, n, 1);
        } else {
            mpz_tdiv_q_2exp(n, n, 1);
        }
    }
    mpz_clear(n);
    return s;
}

// The median ms of f(), run until 0.2 s have passed and at least 3 times.
template <typename F>
static double time_ms(F f)
{
    std::vector<double> t;
    double start = now_ms();
    while (t.size() < 3 || now_ms() - start < 200) {
        double t0 = now_ms();
        f();
        t.push_back(now_ms() - t0);
    }
    return median(t);
}

static int products(int threads, int most)
{
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, 1);
    big_helpers_start_exactly(threads - 1);
    printf("bits, mpz_mul ms, big_mul ms on %d threads (%d helpers), ratio, by pieces, by points, by the transform\n", threads,
           big_started);
    mpz_t x, y, r, ref;
    mpz_inits(x, y, r, ref, nullptr);
    for (int e = 13; e <= most; e++) {
        mpz_urandomb(x, rs, (mp_bitcnt_t)1 << e);
        mpz_urandomb(y, rs, (mp_bitcnt_t)1 << e);
        double plain = time_ms([&] { mpz_mul(ref, x, y); });
        double split = time_ms([&] { big_mul(r, x, y); });
        if (mpz_cmp(r, ref) != 0) {
            fprintf(stderr, "big_bench: products differ at 2^%d bits\n", e);
            return 1;
        }
        // each way's time, or 0 where it does not take the product
        auto way = [&](auto f) {
            bool taken = true;
            double t = time_ms([&] { taken = f(); });
            if (taken && mpz_cmp(r, ref) != 0) {
                fprintf(stderr, "big_bench: products differ at 2^%d bits\n", e);
                exit(1);
            }
            return taken ? t / plain : 0;
        };
        double grid = way([&] {
            big_mul_grid(r, x, y, threads);
            return true;
        });
        double points = way([&] { return big_mul_points(r, x, y, threads); });
        double transform = way([&] { return big_mul_transform(r, x, y, threads); });
        printf("2^%d, %.4f, %.4f, %.3f, %.3f, %.3f, %.3f\n", e, plain, split, split / plain, grid, points, transform);
    }
    big_helpers_stop();
    mpz_clears(x, y, r, ref, nullptr);
    gmp_randclear(rs);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc >= 3 && !strcmp(argv[1], "--products"))
        return products(atoi(argv[2]), argc > 3 ? atoi(argv[3]) : 26);
    if (argc < 2 || atol(argv[1]) < 1) {
        fprintf(stderr, "usage: big_bench DIGITS [RUNS] [--plain]\n");
        return 2;
    }
    unsigned long digits = strtoul(argv[1], nullptr, 10);
    int runs = argc > 2 && argv[2][0] != '-' ? atoi(argv[2]) : 5;
    bool plain = !strcmp(argv[argc - 1], "--plain");
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    gmp_randseed_ui(rs, 1);
    mpz_t low, a, b;
    mpz_inits(low, a, b, nullptr);
    mpz_ui_pow_ui(low, 10, digits - 1);
    mpz_urandomm(a, rs, low);
    mpz_urandomm(b, rs, low);
    mpz_add(a, a, low);
    mpz_add(b, b, low);
    std::vector<double> dist, meet, single;
    big_meeting out;
    mpz_init(out.m);
    uint64_t da = 0, db = 0;
    for (int r = 0; r < runs; r++) {
        double t0 = now_ms();
        da = big_distance(a);
        double t1 = now_ms();
        db = big_distance(b);
        big_meet(a, b, da >= db ? (int64_t)(da - db) : -(int64_t)(db - da), &out);
        double t2 = now_ms();
        dist.push_back(t1 - t0);
        meet.push_back(t2 - t1 + (t1 - t0));
        if (plain && r < 3) {
            double t3 = now_ms();
            uint64_t d = plain_distance(a);
            single.push_back(now_ms() - t3);
            if (d != da)
                fprintf(stderr, "big_bench: distances differ: %llu and %llu\n", (unsigned long long)d,
                        (unsigned long long)da);
        }
    }
    printf("%lu digits: distance %llu steps, meeting after %llu and %llu steps at a value of %zu bits\n", digits,
           (unsigned long long)da, (unsigned long long)out.sa, (unsigned long long)out.sb,
           mpz_sizeinbase(out.m, 2));
    printf("big_distance, one start: %.2f ms (median of %d)\n", median(dist), runs);
    printf("two big_distance and big_meet, one pair: %.2f ms (median of %d)\n", median(meet), runs);
    if (plain)
        printf("single steps, one start: %.1f ms (median of %zu)\n", median(single), single.size());
    mpz_clears(low, a, b, out.m, nullptr);
    gmp_randclear(rs);
    return 0;
}
