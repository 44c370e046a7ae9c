// The yardstick for starts of any size: each start walked down to 1 one
// step at a time in GMP. Reads pairs of decimal starts and writes the two
// step counts a line. Only for the benchmarks; it trusts its input.
#include <cstdio>
#include <gmp.h>

static unsigned long distance(mpz_t n)
{
    unsigned long s = 0;
    while (mpz_cmp_ui(n, 1) != 0) {
        if (mpz_odd_p(n)) {
            mpz_mul_ui(n, n, 3);
            mpz_add_ui(n, n, 1);
        } else {
            mpz_tdiv_q_2exp(n, n, 1);
        }
        s++;
    }
    return s;
}

int main()
{
    mpz_t a, b;
    mpz_inits(a, b, nullptr);
    while (gmp_scanf("%Zd%Zd", a, b) == 2) {
        unsigned long sa = distance(a);
        unsigned long sb = distance(b);
        printf("%lu %lu\n", sa, sb);
    }
    mpz_clears(a, b, nullptr);
    return 0;
}
