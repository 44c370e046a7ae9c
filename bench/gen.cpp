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
    unsigned long long count = strtoull(argv[1], nullptr, 10);
    unsigned long long lo = argc > 2 ? strtoull(argv[2], nullptr, 10) : 1,
                       hi = argc > 3 ? strtoull(argv[3], nullptr, 10) : 1000000;
    std::mt19937_64 rng(argc > 4 ? strtoull(argv[4], nullptr, 10) : 1);
    std::uniform_int_distribution<unsigned long long> start(lo, hi);
    for (unsigned long long i = 0; i < count; i++) {
        unsigned long long x = start(rng);
        printf("%llu %llu\n", x, start(rng));
    }
    printf("0 0\n");
    return ferror(stdout) || fclose(stdout) ? 1 : 0;
}
