// An independent answer for a pair of starts, for the tests to check the
// programs against: every value of A's trajectory goes into a map with its
// index, then B's trajectory is walked until it hits one. Values are held in
// 128 bits; a step that would pass 2^128 throws.
#ifndef REFERENCE_H
#define REFERENCE_H

#include <cstdint>
#include <unordered_map>
#include <stdexcept>
#include <string>

typedef unsigned __int128 ref_value;

inline std::string decimal_text(ref_value n)
{
    std::string s;
    do
        s.insert(s.begin(), (char)('0' + (int)(n % 10)));
    while ((n /= 10) != 0);
    return s;
}

inline ref_value next_value(ref_value n)
{
    if (n % 2 == 0)
        return n / 2;
    if (n > (~(ref_value)0 - 1) / 3)
        throw std::overflow_error("past 2^128 from " + decimal_text(n));
    return 3 * n + 1;
}

struct ref_hash {
    size_t operator()(ref_value n) const { return std::hash<uint64_t>()((uint64_t)n ^ (uint64_t)(n >> 64)); }
};

inline std::string reference(uint64_t A, uint64_t B)
{
    std::unordered_map<ref_value, int, ref_hash> index;
    ref_value n = A;
    for (int i = 0;; i++) {
        index[n] = i;
        if (n == 1)
            break;
        n = next_value(n);
    }
    int j = 0;
    for (n = B; index.find(n) == index.end(); j++)
        n = next_value(n);
    return decimal_text(A) + " needs " + std::to_string(index[n]) + " steps, " + decimal_text(B) + " needs " +
           std::to_string(j) + " steps, they meet at " + decimal_text(n) + "\n";
}

#endif
