// Any bytes in: the query driver (its batches, so both the plain-token
// path and the general one) neither crashes, nor hangs, nor reads
// outside its buffers, and what it answers and rejects is what a plain
// reading of the input contract gives. Built with a small input buffer, so
// that short inputs cross its end in every way, and a limit of 40 digits on
// a start, so that they cross that too.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../../common/meet.h"
#include "redirect.h"

namespace {

enum judged { ANSWER, REJECT, STOP };

// An integer token is an optional sign and digits. *small is whether it
// fits in 32 bits, with its value in *val; *start is the start it is, as
// plain decimal (a positive integer of up to BIG_DIGITS digits), or empty.
// Any other token of an expression's bytes is a start as written when it
// is shorter than the input buffer and its value is a start (expr.h,
// tested on its own), and is refused otherwise.
judged judge(const std::string &t, long long *val, bool *small, std::string *start)
{
    size_t i = t[0] == '+' || t[0] == '-';
    *small = false;
    start->clear();
    bool literal = i < t.size();
    for (size_t j = i; j < t.size(); j++)
        literal = literal && t[j] >= '0' && t[j] <= '9';
    if (!literal) {
        for (char c : t)
            if (!expr_byte(c))
                return STOP;
        static mpz_t v;
        static bool once = (mpz_init(v), true);
        (void)once;
        expr_fault f;
        uint64_t k;
        if (t.size() < INPUT_BUFFER && expr_value(t.data(), t.size(), BIG_DIGITS, v, &k, &f))
            *start = t;
        return ANSWER;
    }
    while (i + 1 < t.size() && t[i] == '0')
        i++;
    std::string digits = t.substr(i);
    bool negative = t[0] == '-';
    if (digits.size() <= 10 && std::stoull(digits) <= (negative ? 2147483648ull : 2147483647ull)) {
        unsigned long long u = std::stoull(digits);
        *small = true;
        *val = negative ? -(long long)u : (long long)u;
    }
    if (!negative && digits != "0" && digits.size() <= BIG_DIGITS)
        *start = digits;
    return ANSWER;
}

struct expected {
    std::string out;
    int status = 0;
    int diagnostics = 0;
};

expected model(const uint8_t *data, size_t size)
{
    std::vector<std::string> tokens;
    std::string t;
    for (size_t i = 0; i <= size; i++) {
        char c = i < size ? (char)data[i] : ' ';
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            if (!t.empty())
                tokens.push_back(t);
            t.clear();
        } else {
            t += c;
        }
    }
    expected e;
    for (size_t i = 0; i < tokens.size(); i += 2) {
        long long x = 0, y = 0;
        bool xsmall = false, ysmall = false;
        std::string xs, ys;
        bool stop = judge(tokens[i], &x, &xsmall, &xs) == STOP || i + 1 == tokens.size() ||
                    judge(tokens[i + 1], &y, &ysmall, &ys) == STOP;
        if (stop) {
            e.status = 1;
            e.diagnostics++;
            break;
        }
        if (xsmall && ysmall && (uint32_t)x + (uint32_t)y == 0)
            break;
        if (!xs.empty() && !ys.empty()) {
            e.out += xs + " needs 0 steps, " + ys + " needs 0 steps, they meet at 0\n";
        } else {
            e.status = 1;
            e.diagnostics++;
        }
    }
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    captured c = redirected(std::string((const char *)data, size), [] {
        begin("fuzz");
        for (int n; (n = next_batch()) > 0; report_batch(n)) {
            for (int i = 0; i < n; i++)
                qm[i] = {0, 0, 0};
            if (big_pair) {  // a start past 2^64 - 1: the answer in GMP's form
                qbig[0].sa = qbig[0].sb = 0;
                mpz_set_ui(qbig[0].m, 0);
                handed[0] = any_handed = true;
            }
        }
        return finish();
    });
    expected e = model(data, size);
    size_t lines = 0;
    for (unsigned char ch : c.err) {
        lines += ch == '\n';
        if (ch != '\n' && (ch < ' ' || ch > '~'))
            abort();  // a diagnostic let a raw byte through
    }
    if (c.out != e.out || c.status != e.status || lines != (size_t)e.diagnostics) {
        fprintf(stderr, "out:\n%s\nwanted:\n%s\nstatus %d, wanted %d; diagnostics %zu, wanted %d\n%s",
                c.out.c_str(), e.out.c_str(), c.status, e.status, lines, e.diagnostics, c.err.c_str());
        abort();
    }
    return 0;
}
