// An independent answer for a pair of starts of any size, for the tests to
// check the programs against, by single steps of the map and nothing else.
// Below 2^128 the steps are taken in 128 bits and A's trajectory goes into a
// map with its indexes, then B's is walked until it hits one. Where a value
// would pass 2^128, or a start is past 2^64 - 1, the steps are taken in GMP:
// each start is walked to 1 for its distance, the further one goes ahead by
// the difference, and then both step together until they agree.
#ifndef REFERENCE_H
#define REFERENCE_H

#include <gmp.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>

typedef unsigned __int128 ref_value;

inline std::string decimal_text(ref_value n)
{
    std::string s;
    do
        s.insert(s.begin(), (char)('0' + (int)(n % 10)));
    while ((n /= 10) != 0);
    return s;
}

struct ref_overflow : std::overflow_error {
    ref_overflow() : std::overflow_error("past 2^128") {}
};

inline ref_value next_value(ref_value n)
{
    if (n % 2 == 0)
        return n / 2;
    if (n > (~(ref_value)0 - 1) / 3)
        throw ref_overflow();
    return 3 * n + 1;
}

struct ref_hash {
    size_t operator()(ref_value n) const { return std::hash<uint64_t>()((uint64_t)n ^ (uint64_t)(n >> 64)); }
};

// A number of any size, for as long as the test needs it.
struct big {
    mpz_t z;
    big() { mpz_init(z); }
    explicit big(const std::string &decimal) { mpz_init_set_str(z, decimal.c_str(), 10); }
    big(const big &o) { mpz_init_set(z, o.z); }
    big &operator=(const big &o)
    {
        mpz_set(z, o.z);
        return *this;
    }
    ~big() { mpz_clear(z); }
    std::string text() const
    {
        std::string s(mpz_sizeinbase(z, 10) + 2, '\0');
        mpz_get_str(&s[0], 10, z);
        s.resize(s.find('\0'));
        return s;
    }
};

inline void ref_step(mpz_t n)
{
    if (mpz_even_p(n)) {
        mpz_tdiv_q_2exp(n, n, 1);
    } else {
        mpz_mul_ui(n, n, 3);
        mpz_add_ui(n, n, 1);
    }
}

inline uint64_t ref_distance(const mpz_t start)
{
    big n;
    mpz_set(n.z, start);
    uint64_t d = 0;
    for (; mpz_cmp_ui(n.z, 1) != 0; d++)
        ref_step(n.z);
    return d;
}

inline std::string ref_line(const std::string &A, uint64_t sa, const std::string &B, uint64_t sb,
                           const std::string &m)
{
    return A + " needs " + std::to_string(sa) + " steps, " + B + " needs " + std::to_string(sb) +
           " steps, they meet at " + m + "\n";
}

// The line for the starts of values a and b, named A and B.
inline std::string ref_named_line(const std::string &A, const mpz_t a, const std::string &B, const mpz_t b)
{
    big x, y;
    mpz_set(x.z, a);
    mpz_set(y.z, b);
    uint64_t da = ref_distance(x.z), db = ref_distance(y.z), sa = 0, sb = 0;
    for (; da - sa > db - sb; sa++)
        ref_step(x.z);
    for (; db - sb > da - sa; sb++)
        ref_step(y.z);
    for (; mpz_cmp(x.z, y.z) != 0; sa++, sb++) {
        ref_step(x.z);
        ref_step(y.z);
    }
    return ref_line(A, sa, B, sb, x.text());
}

// The line for starts A and B, given as plain decimal (no sign, no leading
// zero).
inline std::string big_reference(const std::string &A, const std::string &B)
{
    big x(A), y(B);
    return ref_named_line(A, x.z, B, y.z);
}

// Two starts that meet at x, for x = 4 (mod 6): a = (x - 1) / 3, which is
// odd and comes to x in one step, and u, walked back steps times from 2x,
// which comes to x by 2x. A value v comes from 2v, and from (v - 1) / 3
// when v = 4 (mod 6): third(i) says whether back step i takes the second
// where it can.
template <typename F>
inline void meeting_at(const mpz_t x, unsigned steps, F third, mpz_t a, mpz_t u)
{
    mpz_mul_2exp(u, x, 1);
    for (unsigned i = 0; i < steps; i++) {
        if (mpz_fdiv_ui(u, 6) == 4 && third(i)) {
            mpz_sub_ui(u, u, 1);
            mpz_divexact_ui(u, u, 3);
        } else {
            mpz_mul_2exp(u, u, 1);
        }
    }
    mpz_sub_ui(a, x, 1);
    mpz_divexact_ui(a, a, 3);
}

inline std::string reference(uint64_t A, uint64_t B)
{
    try {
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
        return ref_line(decimal_text(A), (uint64_t)index[n], decimal_text(B), (uint64_t)j, decimal_text(n));
    } catch (const ref_overflow &) {
        return big_reference(decimal_text(A), decimal_text(B));
    }
}

#endif
