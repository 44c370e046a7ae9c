// An independent answer for a pair of starts, for the tests to check the
// programs against: every value of A's trajectory goes into a map with its
// index, then B's trajectory is walked until it hits one.
#ifndef REFERENCE_H
#define REFERENCE_H

#include <cstdio>
#include <string>
#include <unordered_map>

inline std::string reference(long long A, long long B)
{
    std::unordered_map<long long, int> index;
    long long n = A;
    for (int i = 0;; i++) {
        index[n] = i;
        if (n == 1)
            break;
        n = n % 2 == 1 ? 3 * n + 1 : n / 2;
    }
    int j = 0;
    for (n = B; index.find(n) == index.end(); j++)
        n = n % 2 == 1 ? 3 * n + 1 : n / 2;
    char line[128];
    snprintf(line, sizeof line, "%lld needs %d steps, %lld needs %d steps, they meet at %lld\n",
             A, index[n], B, j, n);
    return line;
}

#endif
