// The yardstick for tabmeet: the same table and the same aligned walk,
// written the straightforward way, with formatted stdio and a branching step
// rule. Only for the benchmarks; it trusts its input.
#include <cstdio>
#include <cstring>

enum { N = 1001000 };
static int v[N + 11];

static long long step(long long n)
{
    if (n % 2 == 1)
        return 3 * n + 1;
    return n / 2;
}

static int go(long long c)
{
    if (c == 1)
        return v[1] = 0;
    if (c <= N && v[c] >= 0)
        return v[c];
    int r = go(step(c)) + 1;
    if (c <= N)
        v[c] = r;
    return r;
}

int main()
{
    memset(v, 0xFF, sizeof v);
    for (int i = 1; i <= 1000000; i++)
        go(i);
    int a, b;
    while (scanf("%d%d", &a, &b) == 2 && a + b != 0) {
        long long x = a, y = b;
        int d = 0;
        for (; x > N || v[x] < 0; d++)
            x = step(x);
        for (; y > N || v[y] < 0; d--)
            y = step(y);
        d += v[x] - v[y];
        int sa = 0, sb = 0;
        x = a;
        y = b;
        for (; sa < d; sa++)
            x = step(x);
        for (; sb < -d; sb++)
            y = step(y);
        for (; x != y; sa++, sb++) {
            x = step(x);
            y = step(y);
        }
        printf("%d needs %d steps, %d needs %d steps, they meet at %lld\n", a, sa, b, sb, x);
    }
    return 0;
}
