// The yardstick for a start of millions of digits: what GMP itself takes to
// read a number's decimal digits and write them back. Reads one decimal
// number from standard input and writes it to standard output. With an
// argument K it writes 2^K + 1 instead, to make the input. Only for the
// benchmarks; it trusts its input.
#include <cstdio>
#include <cstdlib>
#include <gmp.h>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    mpz_t n;
    mpz_init(n);
    if (argc > 1) {
        mpz_ui_pow_ui(n, 2, strtoul(argv[1], nullptr, 10));
        mpz_add_ui(n, n, 1);
    } else {
        std::string s;
        char buf[1 << 16];
        for (ssize_t r; (r = read(0, buf, sizeof buf)) > 0;)
            s.append(buf, (size_t)r);
        while (!s.empty() && (s.back() < '0' || s.back() > '9'))
            s.pop_back();
        mpz_set_str(n, s.c_str(), 10);
    }
    mpz_out_str(stdout, 10, n);
    putchar('\n');
    mpz_clear(n);
    return 0;
}
