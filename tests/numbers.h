// Numbers of any size for the tests that work in GMP beside the programs'
// own walks and expressions: an mpz_t that clears itself, and its decimal
// text, whole or cut short for a message.
#ifndef NUMBERS_H
#define NUMBERS_H

#include <gmp.h>

#include <string>

struct num {
    mpz_t v;
    num() { mpz_init(v); }
    explicit num(const std::string &decimal) { mpz_init_set_str(v, decimal.c_str(), 10); }
    num(const num &o) { mpz_init_set(v, o.v); }
    num &operator=(const num &) = delete;
    ~num() { mpz_clear(v); }
};

inline std::string decimal(const mpz_t n)
{
    char *s = mpz_get_str(nullptr, 10, n);
    std::string t(s);
    void (*release)(void *, size_t);
    mp_get_memory_functions(nullptr, nullptr, &release);
    release(s, t.size() + 1);
    return t;
}

// n for a message, cut short.
inline std::string text(const mpz_t n)
{
    std::string t = decimal(n);
    return t.size() > 60 ? t.substr(0, 25) + "...(" + std::to_string(t.size()) + " digits)" : t;
}

#endif
