// Writes COUNT random pairs of starts from LO to HI, then the terminating
// pair "0 0". The same seed gives the same pairs on every machine.
//
//   gen COUNT [LO [HI [SEED]]]     (LO 1, HI 1000000, SEED 1 by default)
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: gen COUNT [LO [HI [SEED]]]\n");
        return 2;
    }
    long long count = atoll(argv[1]);
    long long lo = argc > 2 ? atoll(argv[2]) : 1, hi = argc > 3 ? atoll(argv[3]) : 1000000;
    std::mt19937_64 rng(argc > 4 ? strtoull(argv[4], nullptr, 10) : 1);
    std::uniform_int_distribution<long long> start(lo, hi);
    for (long long i = 0; i < count; i++) {
        long long x = start(rng);
        printf("%lld %lld\n", x, start(rng));
    }
    printf("0 0\n");
    return ferror(stdout) || fclose(stdout) ? 1 : 0;
}
