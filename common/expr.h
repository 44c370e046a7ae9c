// Starts written as integer expressions: a token of the bytes 0-9 + - * / ^
// ( ) is evaluated exactly, in GMP.
//
// The contract of expr_value(p, n, max_digits, value, shift, fault), for any
// bytes p[0, n) (the callers pass n >= 1 bytes for which expr_byte holds):
//  - Decimal literals (leading zeros allowed), binary + - * / ^ and
//    parentheses; no unary operator ("-5", "2^-1", "2*+3" are malformed).
//    ^ binds tightest and groups from the right (2^2^5 = 2^32); then * and /
//    from the left; then + and - from the left.
//  - / divides exactly or fails; values on the way may be negative; a
//    negative exponent fails; 0^0 = 1.
//  - The value is m 2^k, m odd: a start's power of two is only k halvings
//    on its way down, so it is held as the count k and never written out.
//    * / and ^ carry the count (2^(5*10^11) costs nothing); + and - need
//    the values themselves, and make them within the bounds below.
//  - The value must be positive; its odd part m of at most max_digits
//    decimal digits (exactly: max_digits nines pass, 10^max_digits does
//    not, while 2^max_digits 10^max_digits has max_digits digits of 5s);
//    k at most EXPR_MOST_SHIFT, on the way too.
//  - True: value (mpz_init'ed by the caller) holds m, *shift k. False: fault
//    says why, at the 1-based byte of the fault: the offending byte of a
//    syntax fault (n + 1 where the token ends too early), the outermost
//    '(' left open, the operator of a failing operation, the first digit of
//    a literal too long; a final value past the digit limit at the operator
//    that made it; 0 for a value not positive. The reason is a static
//    string (the digit limit's is rebuilt when max_digits changes).
//  - Syntax is checked over the whole token before any arithmetic, so a
//    malformed token costs no arithmetic and gets a syntax fault.
//  - Sizes are bounded before GMP is called, from the operands' actual bit
//    lengths: an operation whose result could pass B = ceil(max_digits
//    log2 10) + 64 bits (a value on the way may go a little past the limit)
//    is refused without computing it, so 2^(10^100) costs nothing. So is
//    the power, product or sum that makes the final value where its odd
//    part surely has more than max_digits digits: 3^2095903275 at 10^9
//    digits costs nothing either. (A quotient past the limit is made: its
//    dividend is within B, so its divisor has a limb or two, and the
//    division is a pass.) After each operation the value's twos are in its
//    count, so a count past EXPR_MOST_SHIFT is refused at the operator
//    that makes it (a literal keeps its twos until an operation). The bits
//    held at once stay within 4 B ("needs too much memory"), and the work of
//    all operations adds up to at most 64 B, the work of 64 products at the
//    limit ("takes too much work"): a power, or a product of long values,
//    counts as a product of its size, a sum or a product by one limb as a
//    pass over its operands, 1/256 of one (expr_product_work). So a long
//    token of huge products cannot hang the program or exhaust its memory.
//  - No recursion: the nesting depth is bounded by the token's length alone.
//    Scratch (the stacks, a copy of a long literal) is static, kept between
//    calls and grown to the longest token seen; values of more than
//    EXPR_KEEP_LIMBS limbs are given back after each call. Each thread has
//    its own, given back by expr_release where a thread ends.
//  - Memory that cannot be had is not a fault: the scratch is taken by GMP's
//    memory functions, which end the programs' run (memory.h) as they would
//    inside GMP. "Needs too much memory" is only the bound above.
#ifndef EXPR_H
#define EXPR_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gmp.h>

struct expr_fault {
    size_t at;  // 1-based byte of the token; 0: the final value
    const char *reason;
};

static const char expr_operand_expected[] = "a number or '(' is expected";
static const char expr_operator_expected[] = "an operator or ')' is expected";
static const char expr_unclosed[] = "'(' is not closed";
static const char expr_stray[] = "')' has no '('";
static const char expr_by_zero[] = "division by zero";
static const char expr_remainder[] = "the division leaves a remainder";
static const char expr_negative_exponent[] = "a negative exponent";
static const char expr_not_positive[] = "the value is not positive";
static const char expr_too_much_memory[] = "the expression needs too much memory";
static const char expr_too_much_work[] = "the expression takes too much work";
static const char expr_too_many_halvings[] = "the value's factor 2^k has k above 2^62";

// The most halvings a value may hold as a count: 2^62 leaves room below
// 2^63 for the steps of the odd part that follows, far more than any odd
// part within the digit limit takes.
#define EXPR_MOST_SHIFT ((uint64_t)1 << 62)

// GMP counts limbs in an int: 2^36 bits leaves room for its temporaries.
// Only a limit of over 20 billion digits meets this cap.
#define EXPR_MOST_BITS ((uint64_t)1 << 36)
// Larger scratch values are given back after each call: a program that met
// one huge expression does not hold its memory for the rest of the run.
#define EXPR_KEEP_LIMBS 1024

static inline bool expr_byte(char c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '*' || c == '/' || c == '^' || c == '(' ||
           c == ')';
}

struct expr_op {
    char op;  // + - * / ^ or (
    size_t at;
};

// Scratch kept between calls, each thread's own: the threaded run's
// workers work out the short expressions of their blocks.
static thread_local struct {
    __mpz_struct *v;  // value stack: cap slots, the first `ready` initialised
    uint64_t *k;      // each value's count of twos: v[i] 2^k[i]
    expr_op *o;       // operator stack: cap entries
    size_t cap, ready;
    char *text;  // a long literal, NUL-terminated for mpz_set_str
    size_t text_cap;
    size_t shown;  // the limit written in too_many (0: none yet)
    char too_many[64];
} expr_s;

// Gives back this thread's scratch.
static inline void expr_release(void)
{
    void (*give)(void *, size_t);
    mp_get_memory_functions(nullptr, nullptr, &give);
    for (size_t i = 0; i < expr_s.ready; i++)
        mpz_clear(&expr_s.v[i]);
    if (expr_s.cap) {
        give(expr_s.v, expr_s.cap * sizeof *expr_s.v);
        give(expr_s.o, expr_s.cap * sizeof *expr_s.o);
        give(expr_s.k, expr_s.cap * sizeof *expr_s.k);
    }
    if (expr_s.text_cap)
        give(expr_s.text, expr_s.text_cap);
    expr_s.v = nullptr;
    expr_s.o = nullptr;
    expr_s.k = nullptr;
    expr_s.text = nullptr;
    expr_s.cap = expr_s.ready = expr_s.text_cap = 0;
}

// One evaluation.
struct expr_run {
    size_t nv, no, high;  // values and operators on the stacks; most values
    size_t max_digits;
    uint64_t limit;        // B: the bits a value on the way may have
    bool capped;           // B is EXPR_MOST_BITS, below what max_digits allows
    uint64_t held, work;   // bits on the stack; bounds of the operations so far
    bool tail;             // no literal is left to read: the last operation makes the final value
    size_t last;           // byte of the last operation or literal: the final value's
    expr_fault *fault;
};

// Scratch taken as GMP's values are, by its memory functions, which do not
// return where memory cannot be had: the programs' functions end the run
// (memory.h), GMP's own abort.
static inline void *expr_grow(void *p, size_t old, size_t n)
{
    void *(*take)(size_t);
    void *(*retake)(void *, size_t, size_t);
    mp_get_memory_functions(&take, &retake, nullptr);
    return p ? retake(p, old, n) : take(n);
}

static inline bool expr_fail(expr_run *r, size_t at, const char *reason)
{
    r->fault->at = at;
    r->fault->reason = reason;
    return false;
}

static inline const char *expr_too_many(size_t max_digits)
{
    if (expr_s.shown != max_digits || expr_s.shown == 0) {
        snprintf(expr_s.too_many, sizeof expr_s.too_many, "the value has more than %zu digits", max_digits);
        expr_s.shown = max_digits;
    }
    return expr_s.too_many;
}

// A result that could pass B: past the digit limit, or past what GMP can
// hold where B was capped below it.
static inline bool expr_too_big(expr_run *r, size_t at)
{
    return expr_fail(r, at, r->capped ? expr_too_much_memory : expr_too_many(r->max_digits));
}

// log2 d for 0.5 <= d < 1, to far better than the bit to spare that its
// callers keep: ln d = 2 atanh((d - 1) / (d + 1)), whose series in
// z = (d - 1) / (d + 1), |z| <= 1/3, gains a digit a term. (Written here
// rather than taken from the maths library, whose loading cost every run of
// the programs a tenth of a millisecond.)
static inline double expr_log2_mantissa(double d)
{
    double z = (d - 1) / (d + 1), z2 = z * z, term = z, sum = 0;
    for (int k = 1; k < 60; k += 2, term *= z2)
        sum += term / k;
    return 2 * sum * 1.4426950408889634;  // 1 / ln 2
}

static inline uint64_t expr_bits(const mpz_t x)
{
    return mpz_sizeinbase(x, 2);  // 1 for 0
}

// ceil(d log2 10) from above: 3.321928095 > log2 10 = 3.3219280948873...
static inline unsigned __int128 expr_digit_bits(size_t d)
{
    return ((unsigned __int128)d * 3321928095u + 999999999u) / 1000000000u;
}

// Whether 2^bits surely has more than d digits: bits > d log2 10, as
// 3.32192809488736235 is above log2 10 = 3.321928094887362347... (So the
// bound refuses 2^3321928095 at 10^9 digits, 0.113 bits past the limit.)
static inline bool expr_past_digits(uint64_t bits, size_t d)
{
    return (unsigned __int128)bits * 100000000000000000u >= (unsigned __int128)d * 332192809488736235u;
}

// How much cheaper a pass over a value (a sum, a product by one limb) is
// than a product of two values of its size: measured here with GMP, about
// 150 to 550 times for values of 10^7 to 2.5 * 10^8 bits; 256 passes count
// as one product.
#define EXPR_PASSES 256

// The work of a product of values of ba and bb bits, counted as the bits of
// a product of two halves (what a power or a product at the limit costs):
// a pass over both for each limb of the shorter, at most a product's worth.
// So 3^200000000*1 costs a pass, not a product at the limit.
static inline uint64_t expr_product_work(uint64_t ba, uint64_t bb)
{
    uint64_t shorter = ba < bb ? ba : bb, limbs = (shorter + 63) / 64;
    limbs = limbs < EXPR_PASSES ? limbs : EXPR_PASSES;
    return (uint64_t)((unsigned __int128)(ba + bb) * limbs / EXPR_PASSES) + 1;
}

// Room for a new value of at most `bound` bits, where making it takes `more`
// bits beside those the stack holds (all of a new value; a sum grows its
// first operand in place), and for `work` more work (literals do none: the
// token's length bounds them).
static inline bool expr_room(expr_run *r, size_t at, uint64_t bound, uint64_t more, uint64_t work)
{
    if (bound > r->limit)
        return expr_too_big(r, at);
    if (r->held + more > 4 * r->limit)
        return expr_fail(r, at, expr_too_much_memory);
    if (r->work + work > 64 * r->limit)
        return expr_fail(r, at, expr_too_much_work);
    r->work += work;
    return true;
}

static inline mpz_ptr expr_slot(expr_run *r)
{
    if (r->nv == expr_s.ready)
        mpz_init(&expr_s.v[expr_s.ready++]);
    expr_s.k[r->nv] = 0;
    mpz_ptr x = &expr_s.v[r->nv++];
    if (r->nv > r->high)
        r->high = r->nv;
    return x;
}

// Pushes the literal of the k digits q[0, k); at is its first byte.
static inline bool expr_literal(expr_run *r, const char *q, size_t k, size_t at)
{
    while (k > 1 && q[0] == '0')  // leading zeros
        q++, k--;
    if (k > r->max_digits)
        return expr_fail(r, at, expr_too_many(r->max_digits));
    unsigned __int128 bound = expr_digit_bits(k);
    uint64_t b = bound > r->limit ? r->limit + 1 : (uint64_t)bound;
    if (!expr_room(r, at, b, b, 0))
        return false;
    mpz_ptr x = expr_slot(r);
    r->last = at;
    if (k <= 19) {  // below 10^19 < 2^64
        uint64_t v = 0;
        for (size_t i = 0; i < k; i++)
            v = 10 * v + (uint64_t)(q[i] - '0');
        mpz_set_ui(x, v);
    } else {
        if (k + 1 > expr_s.text_cap) {
            expr_s.text = (char *)expr_grow(expr_s.text, expr_s.text_cap, k + 1);
            expr_s.text_cap = k + 1;
        }
        for (size_t i = 0; i < k; i++)
            expr_s.text[i] = q[i];
        expr_s.text[k] = 0;
        mpz_set_str(x, expr_s.text, 10);  // digits only: cannot fail
    }
    r->held += expr_bits(x);
    return true;
}

// Moves the twos of x into its count *k: x becomes odd (or stays 0).
static inline void expr_odd(mpz_ptr x, uint64_t *k)
{
    if (mpz_sgn(x) == 0 || mpz_odd_p(x))
        return;
    uint64_t t = mpz_scan1(x, 0);
    mpz_tdiv_q_2exp(x, x, t);
    *k += t;
}

// The operator on top of the stack on the two values on top; the result
// takes the place of the first. Each value is v 2^k (expr_s.k); a result
// leaves the operation odd, or 0 with k = 0.
static inline bool expr_apply(expr_run *r)
{
    expr_op op = expr_s.o[--r->no];
    mpz_ptr a = &expr_s.v[r->nv - 2], b = &expr_s.v[r->nv - 1];
    uint64_t *ka = &expr_s.k[r->nv - 2], kb = expr_s.k[r->nv - 1];
    uint64_t ba = expr_bits(a), bb = expr_bits(b), bound;
    // The result is the final value: the digit limit holds its odd part, not
    // B, and an odd part surely past it is refused before it is made.
    bool root = r->tail && r->nv == 2;
    size_t m = r->max_digits;
    r->last = op.at;
    switch (op.op) {
    case '+':
    case '-': {
        // The values themselves, the one with more twos shifted to the
        // other's count (0 has none to give: it takes the other's). Bounded
        // as they come; the twos of both to their counts then shift less.
        uint64_t k = mpz_sgn(a) == 0 ? kb : mpz_sgn(b) == 0 ? *ka : *ka < kb ? *ka : kb;
        uint64_t ea = mpz_sgn(a) ? *ka - k : 0, eb = mpz_sgn(b) ? kb - k : 0;
        bound = (ba + ea > bb + eb ? ba + ea : bb + eb) + 1;
        if (!expr_room(r, op.at, bound, bound - ba + eb, (bound + eb) / EXPR_PASSES + 1))
            return false;
        expr_odd(a, ka);
        expr_odd(b, &kb);
        k = mpz_sgn(a) == 0 ? kb : mpz_sgn(b) == 0 ? *ka : *ka < kb ? *ka : kb;
        ea = mpz_sgn(a) ? *ka - k : 0;
        eb = mpz_sgn(b) ? kb - k : 0;
        if (root && mpz_sgn(a) && mpz_sgn(b) && ea != eb) {
            // a 2^ea +- b 2^eb, a and b odd, one shift 0 and one not: odd,
            // its own odd part. With L and S bits to the longer and the
            // shorter, it is above 2^(L-1) - 2^S; that is past 10^m where
            // 2^(L-1) is and S <= m (2^(L-1) - 10^m is a multiple of 2^m),
            // and at least 2^(L-2) where S <= L - 2.
            uint64_t la = expr_bits(a) + ea, lb = expr_bits(b) + eb;
            uint64_t L = la > lb ? la : lb, S = la > lb ? lb : la;
            if ((S <= m && expr_past_digits(L - 1, m)) || (S + 2 <= L && expr_past_digits(L - 2, m)))
                return expr_fail(r, op.at, expr_too_many(m));
        }
        mpz_mul_2exp(a, a, ea);
        mpz_mul_2exp(b, b, eb);
        (op.op == '+' ? mpz_add : mpz_sub)(a, a, b);
        if (mpz_sgn(a) == 0)
            k = 0;
        expr_odd(a, &k);  // no wrap: k <= 2^62 and the sum has at most B bits
        if (k > EXPR_MOST_SHIFT)
            return expr_fail(r, op.at, expr_too_many_halvings);
        *ka = k;
        break;
    }
    case '*':
        // Bounded by the operands as they come (a literal keeps its twos);
        // with the twos in the counts, the product is odd and its count
        // theirs. (A 0 has a count of 0.)
        if (!expr_room(r, op.at, ba + bb, ba + bb, expr_product_work(ba, bb)))
            return false;
        expr_odd(a, ka);
        expr_odd(b, &kb);
        if (*ka + kb > EXPR_MOST_SHIFT)  // no wrap: each is at most 2^62
            return expr_fail(r, op.at, expr_too_many_halvings);
        // Of at least 2^(bits - 1) each: the product of at least 2^(ba + bb - 2).
        if (root && mpz_sgn(a) && mpz_sgn(b) && expr_past_digits(expr_bits(a) + expr_bits(b) - 2, m))
            return expr_fail(r, op.at, expr_too_many(m));
        mpz_mul(a, a, b);
        *ka = mpz_sgn(a) ? *ka + kb : 0;
        break;
    case '/':
        if (mpz_sgn(b) == 0)
            return expr_fail(r, op.at, expr_by_zero);
        if (!expr_room(r, op.at, ba, ba, 2 * expr_product_work(ba > bb ? ba - bb : 1, bb)))
            return false;
        if (mpz_sgn(a) == 0)
            break;  // 0 / b = 0
        // Odd by odd, exactly: twos of b that a's count lacks are a remainder.
        expr_odd(a, ka);
        expr_odd(b, &kb);
        if (kb > *ka)
            return expr_fail(r, op.at, expr_remainder);
        if (!mpz_divisible_p(a, b))
            return expr_fail(r, op.at, expr_remainder);
        mpz_divexact(a, a, b);
        *ka -= kb;
        break;
    default:  // '^'
        if (mpz_sgn(b) < 0)
            return expr_fail(r, op.at, expr_negative_exponent);
        if (*ka == 0 && mpz_cmpabs_ui(a, 1) <= 0) {
            // 0, 1 or -1: any exponent, however large, at no cost.
            long v = mpz_sgn(a) == 0 ? (mpz_sgn(b) == 0) : (mpz_sgn(a) > 0 || kb > 0 || mpz_even_p(b)) ? 1 : -1;
            if (!expr_room(r, op.at, 2, 2, 1))
                return false;
            mpz_set_si(a, v);
            break;
        }
        if (mpz_sgn(a) == 0) {  // 0 2^k with k > 0 is 0 all the same
            mpz_set_ui(a, mpz_sgn(b) == 0);
            *ka = 0;
            break;
        }
        expr_odd(a, ka);
        {
            // The exponent as a word, where it is one: 64 bits and no more.
            bool word = bb + kb <= 64;
            unsigned long e = word ? mpz_get_ui(b) << kb : 0;
            if (!word || (*ka > 0 && e > EXPR_MOST_SHIFT / *ka)) {
                // A power of two past the count, or an odd part past the
                // digit limit (|a| = 1 with no twos was answered above).
                if (*ka > 0 && mpz_cmpabs_ui(a, 1) == 0)
                    return expr_fail(r, op.at, expr_too_many_halvings);
                return expr_too_big(r, op.at);
            }
            if (mpz_cmpabs_ui(a, 1) == 0) {  // +-2^k: the count alone
                if (mpz_sgn(a) < 0 && e % 2 == 0)
                    mpz_neg(a, a);
            } else {
                // |a| = d 2^x, 0.5 <= |d| < 1; a^e has floor(e log2|a|) + 1
                // bits. A tight log2, so that 3^200000000 passes a limit of
                // 100,000,000 digits; the 1 to spare covers its rounding.
                long x;
                double d = mpz_get_d_2exp(&x, a);
                double lg = (double)e * ((double)x + expr_log2_mantissa(d < 0 ? -d : d));
                double most = lg + 2;
                if (!(most <= (double)r->limit))
                    return expr_too_big(r, op.at);
                // The final value, odd: past 10^m where e log2|a| passes
                // m log2 10, here by 1/1024 of a bit, far more than the
                // rounding of lg (below 10^-4 bits for any lg within B).
                if (root && lg >= (double)m * 3.321928094887362 + 1.0 / 1024)
                    return expr_fail(r, op.at, expr_too_many(m));
                if (!expr_room(r, op.at, (uint64_t)most, (uint64_t)most, (uint64_t)most))
                    return false;
                mpz_pow_ui(a, a, e);
            }
            *ka *= e;
        }
        break;
    }
    r->nv--;
    r->held = r->held - ba - bb + expr_bits(a);
    return true;
}

// The whole token's syntax, without arithmetic and without a stack.
static inline bool expr_syntax(const char *p, size_t n, expr_fault *fault)
{
    bool operand = true;  // a number or '(' comes next
    size_t depth = 0, outer = 0;
    const char *reason = nullptr;
    size_t i = 0;
    for (; i < n && !reason; i++) {
        char c = p[i];
        if (operand) {
            if (c >= '0' && c <= '9') {
                while (i + 1 < n && p[i + 1] >= '0' && p[i + 1] <= '9')
                    i++;
                operand = false;
            } else if (c == '(') {
                if (depth++ == 0)
                    outer = i + 1;
            } else {
                reason = expr_operand_expected;
            }
        } else if (c == ')') {
            if (depth == 0)
                reason = expr_stray;
            else
                depth--;
        } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '^') {
            operand = true;
        } else {
            reason = expr_operator_expected;
        }
    }
    if (reason) {
        *fault = {i, reason};  // i is one past the offending byte
        return false;
    }
    if (operand) {
        *fault = {n + 1, expr_operand_expected};
        return false;
    }
    if (depth > 0) {
        *fault = {outer, expr_unclosed};
        return false;
    }
    return true;
}

static inline int expr_rank(char op)
{
    return op == '^' ? 3 : op == '*' || op == '/' ? 2 : 1;
}

// Whether x, positive, has at most m digits: x < 10^m. The bit length
// settles it but in a window about one bit wide, where 10^m is made.
static inline bool expr_fits_digits(const mpz_t x, size_t m)
{
    uint64_t bits = expr_bits(x);
    // 2^bits <= 10^m when bits <= m log2 10 (3.321928094 is below it).
    // The sides are equal only where m is a multiple of 500,000,000, and
    // there < would leave the same answer to the exact test below.
    if ((unsigned __int128)bits * 1000000000u <= (unsigned __int128)m * 3321928094u)
        return true;
    // x >= 2^(bits - 1) >= 10^m when bits - 1 >= m log2 10.
    if ((unsigned __int128)(bits - 1) * 1000000000u >= (unsigned __int128)m * 3321928095u)
        return false;
    mpz_t t;
    mpz_init(t);
    mpz_ui_pow_ui(t, 10, m);
    bool fits = mpz_cmp(x, t) < 0;
    mpz_clear(t);
    return fits;
}

static inline bool expr_evaluate(expr_run *r, const char *p, size_t n)
{
    size_t tail = n;  // from here on only ')': no literal is left
    while (p[tail - 1] == ')')
        tail--;
    for (size_t i = 0; i < n;) {
        char c = p[i];
        if (c >= '0' && c <= '9') {
            size_t j = i;
            while (j < n && p[j] >= '0' && p[j] <= '9')
                j++;
            if (!expr_literal(r, p + i, j - i, i + 1))
                return false;
            i = j;
            continue;
        }
        if (c == ')') {
            r->tail = i >= tail;
            while (expr_s.o[r->no - 1].op != '(')
                if (!expr_apply(r))
                    return false;
            r->no--;
        } else if (c != '(') {
            // Reduce what binds at least as tightly, but a ^ before a ^:
            // that one groups from the right.
            int rank = expr_rank(c);
            while (r->no > 0 && expr_s.o[r->no - 1].op != '(' &&
                   (expr_rank(expr_s.o[r->no - 1].op) > rank || (rank < 3 && expr_rank(expr_s.o[r->no - 1].op) == rank)))
                if (!expr_apply(r))
                    return false;
        }
        if (c != ')')
            expr_s.o[r->no++] = {c, i + 1};
        i++;
    }
    r->tail = true;
    while (r->no > 0)
        if (!expr_apply(r))
            return false;
    return true;
}

static inline bool expr_value(const char *p, size_t n, size_t max_digits, mpz_t value, uint64_t *shift,
                              expr_fault *fault)
{
    if (!expr_syntax(p, n, fault))
        return false;
    // A well-formed token holds at most (n + 1) / 2 values and n - 1
    // operators, '(' among them (it has a digit): n slots of each hold them.
    if (n > expr_s.cap) {
        // The initialised slots move as they are: GMP keeps no pointer to them.
        size_t c = expr_s.cap;
        expr_s.v = (__mpz_struct *)expr_grow(expr_s.v, c * sizeof *expr_s.v, n * sizeof *expr_s.v);
        expr_s.o = (expr_op *)expr_grow(expr_s.o, c * sizeof *expr_s.o, n * sizeof *expr_s.o);
        expr_s.k = (uint64_t *)expr_grow(expr_s.k, c * sizeof *expr_s.k, n * sizeof *expr_s.k);
        expr_s.cap = n;
    }
    unsigned __int128 limit = expr_digit_bits(max_digits) + 64;
    expr_run r = {0, 0, 0, max_digits, 0, false, 0, 0, false, 0, fault};
    r.capped = limit > EXPR_MOST_BITS;
    r.limit = r.capped ? EXPR_MOST_BITS : (uint64_t)limit;
    bool ok = expr_evaluate(&r, p, n);
    if (ok && mpz_sgn(&expr_s.v[0]) <= 0)
        ok = expr_fail(&r, 0, expr_not_positive);
    if (ok)
        expr_odd(&expr_s.v[0], &expr_s.k[0]);
    if (ok && expr_s.k[0] > EXPR_MOST_SHIFT)
        ok = expr_fail(&r, r.last, expr_too_many_halvings);
    if (ok && !expr_fits_digits(&expr_s.v[0], max_digits))
        ok = expr_fail(&r, r.last, expr_too_many(max_digits));
    if (ok) {
        mpz_swap(value, &expr_s.v[0]);
        *shift = expr_s.k[0];
    }
    for (size_t i = 0; i < r.high; i++)
        if (expr_s.v[i]._mp_alloc > EXPR_KEEP_LIMBS)
            mpz_realloc2(&expr_s.v[i], GMP_NUMB_BITS);
    return ok;
}

#endif
