// The yardstick for markmeet: the same clear-mark-walk per pair, written
// the straightforward way, with formatted stdio and a branching step rule.
// Only for the benchmarks; it trusts its input.
#include <cstdio>
#include <cstring>

enum { M = 2001000 };
static int v[M + 1];

static long long step(long long n)
{
    if (n % 2 == 1)
        return 3 * n + 1;
    return n / 2;
}

int main()
{
    int a, b;
    while (scanf("%d%d", &a, &b) == 2 && a + b != 0) {
        memset(v, 0xFF, sizeof v);
        long long c = a;
        int k = 0;
        for (; c != 1; c = step(c), k++)
            if (c <= M)
                v[c] = k;
        v[1] = k;
        long long e = b;
        int sb = 0;
        for (; e > M || v[e] < 0; sb++)
            e = step(e);
        printf("%d needs %d steps, %d needs %d steps, they meet at %lld\n", a, v[e], b, sb, e);
    }
    return 0;
}
