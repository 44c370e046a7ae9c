// expr.h against an evaluation that never reads text: random expression
// trees, printed with the parentheses they need (and some they do not),
// valued from the tree in GMP. Short random tokens, mostly malformed,
// against a second reading by recursive descent into such a tree. Then
// chosen cases for precedence, grouping, every fault and its position, the
// digit limit exactly, and the sizes, memory and work that are refused
// before GMP is called.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../common/expr.h"
#include "numbers.h"

namespace {

struct result {
    bool ok;
    num value;    // the whole value, where its power of two is made
    num odd;      // its odd part, as given
    uint64_t shift;  // its power of two's exponent, as given
    expr_fault fault;
};

// Values with up to 2^32 twos are made whole, for the cases that compare
// them: the odd part and its count are checked to be the value's.
void evaluate(const std::string &t, size_t max_digits, result *r)
{
    r->fault = {12345, "untouched"};
    r->shift = 12345;
    r->ok = expr_value(t.data(), t.size(), max_digits, r->odd.v, &r->shift, &r->fault);
    if (r->ok) {
        EXPECT_TRUE(mpz_odd_p(r->odd.v)) << t;
        if (r->shift <= (uint64_t)1 << 32)
            mpz_mul_2exp(r->value.v, r->odd.v, r->shift);
    }
}

// What a result reads as in a message.
std::string shown(const result &r)
{
    if (r.ok)
        return "value " + text(r.value.v);
    return "fault at " + std::to_string(r.fault.at) + ": " + r.fault.reason;
}

const size_t LIMIT = 100000000;  // the programs' limit

std::string too_many(size_t max_digits)
{
    return "the value has more than " + std::to_string(max_digits) + " digits";
}

// A tree of literals and binary operators.
struct node {
    char op;  // 0: a literal
    std::string literal;  // as printed, leading zeros and all
    int left, right;
};

struct tree {
    std::vector<node> nodes;
    std::vector<size_t> at;  // 1-based byte of each operator in the text
};

struct maker {
    std::mt19937_64 rng;
    tree t;

    explicit maker(uint64_t seed) : rng(seed) {}
    unsigned roll(unsigned n) { return (unsigned)(rng() % n); }

    int literal(unsigned digits)
    {
        std::string s(roll(6) == 0 ? 1 + roll(3) : 0, '0');
        for (unsigned i = 0; i < digits; i++)
            s += (char)('0' + roll(10));
        t.nodes.push_back({0, s, -1, -1});
        return (int)t.nodes.size() - 1;
    }

    int op(char c, int l, int r)
    {
        t.nodes.push_back({c, "", l, r});
        return (int)t.nodes.size() - 1;
    }

    int copy(int i)
    {
        node n = t.nodes[(size_t)i];
        if (n.op) {
            n.left = copy(n.left);
            n.right = copy(n.right);
        }
        t.nodes.push_back(n);
        return (int)t.nodes.size() - 1;
    }

    // An exponent: mostly small, at times negative or of any value (the
    // reference drops trees whose exponents are large).
    int exponent(int depth)
    {
        switch (roll(6)) {
        case 0: {
            int a = literal(1);
            return op('-', a, literal(1));
        }
        case 1:
            return make(depth < 2 ? depth : 1);
        default:
            return literal(1);
        }
    }

    int make(int depth)
    {
        static const unsigned sizes[] = {1, 1, 1, 1, 1, 2, 3, 5, 8, 13, 20, 30, 45};
        if (depth == 0 || roll(5) == 0)
            return literal(sizes[roll(sizeof sizes / sizeof *sizes)]);
        char c = "+-*/^"[roll(5)];
        if (c == '^') {
            int l = make(depth - 1);
            return op(c, l, exponent(depth - 1));
        }
        if (c == '/' && roll(2) == 0) {
            // An exact division, often: (q * d) / d.
            int d = make(depth - 1);
            int q = make(depth > 1 ? depth - 2 : 0);
            int l = op('*', q, copy(d));
            return op(c, l, d);
        }
        int l = make(depth - 1);
        int r = make(depth - 1);
        return op(c, l, r);
    }

    static int rank(char c) { return c == '^' ? 3 : c == '*' || c == '/' ? 2 : 1; }

    // Parentheses that precedence and grouping require; at times redundant
    // ones, a few levels or hundreds deep.
    void print(int i, std::string &out, bool needed)
    {
        const node &n = t.nodes[(size_t)i];
        size_t extra = roll(10) == 0 ? 1 + roll(3) : roll(60) == 0 ? 100 + roll(400) : 0;
        size_t wrap = extra + needed;
        out.append(wrap, '(');
        if (n.op == 0) {
            out += n.literal;
        } else {
            int r = rank(n.op);
            const node &l = t.nodes[(size_t)n.left], &rt = t.nodes[(size_t)n.right];
            bool left = l.op && (rank(l.op) < r || (rank(l.op) == r && n.op == '^'));
            bool right = rt.op && (rank(rt.op) < r || (rank(rt.op) == r && n.op != '^'));
            print(n.left, out, left);
            out += n.op;
            t.at[(size_t)i] = out.size();
            print(n.right, out, right);
        }
        out.append(wrap, ')');
    }
};

enum verdict { VALUE, FAULT, DROPPED };

// The tree's value, valued from the tree alone, in the order of evaluation
// (left operand, right operand, operator): the first fault met wins.
struct reference {
    const tree &t;
    size_t most_digits = 0;  // of any literal or value below the root
    uint64_t bits = 0;       // of all of those, each with 2 to spare
    uint64_t widest = 0;     // bits of the widest of them
    expr_fault fault{0, nullptr};

    explicit reference(const tree &tr) : t(tr) {}

    void note(const mpz_t x)
    {
        size_t d = mpz_sgn(x) == 0 ? 0 : mpz_sizeinbase(x, 10);
        if (d > 1) {  // mpz_sizeinbase may be one too high: count them
            num a;
            mpz_abs(a.v, x);
            d = decimal(a.v).size();
        }
        uint64_t b = mpz_sizeinbase(x, 2);
        most_digits = std::max(most_digits, d);
        bits += b + 2;
        widest = std::max(widest, b);
    }

    verdict value(int i, mpz_t out, bool root)
    {
        const node &n = t.nodes[(size_t)i];
        if (n.op == 0) {
            mpz_set_str(out, n.literal.c_str(), 10);
            note(out);
            return VALUE;
        }
        num a, b;
        verdict v = value(n.left, a.v, false);
        if (v == VALUE)
            v = value(n.right, b.v, false);
        if (v != VALUE)
            return v;
        size_t at = t.at[(size_t)i];
        switch (n.op) {
        case '+':
            mpz_add(out, a.v, b.v);
            break;
        case '-':
            mpz_sub(out, a.v, b.v);
            break;
        case '*':
            mpz_mul(out, a.v, b.v);
            break;
        case '/':
            if (mpz_sgn(b.v) == 0) {
                fault = {at, "division by zero"};
                return FAULT;
            }
            if (!mpz_divisible_p(a.v, b.v)) {
                fault = {at, "the division leaves a remainder"};
                return FAULT;
            }
            mpz_divexact(out, a.v, b.v);
            break;
        default:
            if (mpz_sgn(b.v) < 0) {
                fault = {at, "a negative exponent"};
                return FAULT;
            }
            if (mpz_cmp_ui(b.v, 12) > 0)
                return DROPPED;
            mpz_pow_ui(out, a.v, mpz_get_ui(b.v));
        }
        if (mpz_sizeinbase(out, 2) > 20000)
            return DROPPED;
        if (!root)
            note(out);
        return VALUE;
    }
};

// Counts of what the random trees came to.
struct tally {
    int values = 0, not_positive = 0, by_zero = 0, remainder = 0, negative = 0, too_many = 0, deep = 0;
};

// Each tree twice: with a limit far above its values, and with one just
// above the values below its root, so that the root's value falls on
// either side of it (the bits held at once are kept within the limit).
void check_tree(maker &m, tally *n)
{
    m.t.nodes.clear();
    int root = m.make(1 + (int)m.roll(5));
    m.t.at.assign(m.t.nodes.size(), 0);
    std::string s;
    m.print(root, s, false);
    if (s.find("((((((((((") != std::string::npos)
        n->deep++;
    reference ref(m.t);
    num want;
    verdict v = ref.value(root, want.v, true);
    if (v == DROPPED)
        return;
    size_t tight = std::max(ref.most_digits, (size_t)(2 * ref.widest + ref.bits) / 9 + 1) + m.roll(4);
    for (size_t max_digits : {(size_t)1000000, tight}) {
        SCOPED_TRACE(s + " with at most " + std::to_string(max_digits) + " digits");
        result r;
        evaluate(s, max_digits, &r);
        if (v == FAULT) {
            ASSERT_FALSE(r.ok) << shown(r);
            EXPECT_EQ(r.fault.at, ref.fault.at);
            EXPECT_STREQ(r.fault.reason, ref.fault.reason);
            if (max_digits == tight)
                (std::strcmp(ref.fault.reason, "division by zero") == 0 ? n->by_zero
                 : std::strcmp(ref.fault.reason, "a negative exponent") == 0 ? n->negative
                                                                             : n->remainder)++;
            continue;
        }
        // The digit limit holds the odd part; a sum at the root is made
        // whole, and may pass the bound on the way where the value's odd
        // part would not pass the limit.
        num a;
        mpz_abs(a.v, want.v);
        size_t digits = mpz_sgn(want.v) == 0 ? 0 : decimal(a.v).size();
        if (mpz_sgn(a.v))
            mpz_tdiv_q_2exp(a.v, a.v, mpz_scan1(a.v, 0));
        size_t odd_digits = mpz_sgn(want.v) == 0 ? 0 : decimal(a.v).size();
        char root_op = m.t.nodes[(size_t)root].op;
        size_t op_at = root_op ? m.t.at[(size_t)root] : SIZE_MAX;
        if (odd_digits <= max_digits && mpz_sgn(want.v) > 0) {
            if (!r.ok && (root_op == '+' || root_op == '-') && digits > max_digits) {
                EXPECT_EQ(r.fault.at, op_at);
                EXPECT_EQ(r.fault.reason, too_many(max_digits));
                continue;
            }
            ASSERT_TRUE(r.ok) << shown(r) << ", not " << text(want.v);
            EXPECT_EQ(mpz_cmp(r.value.v, want.v), 0) << text(r.value.v) << ", not " << text(want.v);
            n->values += max_digits == tight;
        } else if (mpz_sgn(want.v) <= 0) {
            // Past the limit and not positive: refused either way, by the
            // bound of the root's operation or once computed.
            ASSERT_FALSE(r.ok) << shown(r);
            bool computed = r.fault.at == 0 && r.fault.reason == std::string("the value is not positive");
            bool bounded = r.fault.at == op_at && r.fault.reason == too_many(max_digits);
            EXPECT_TRUE(computed || bounded) << shown(r) << " for " << text(want.v);
            n->not_positive += max_digits == tight;
        } else {
            // Positive, past the limit: by the bound of the root's operation
            // or once computed, always for its digits and at its operator.
            ASSERT_FALSE(r.ok) << shown(r);
            EXPECT_EQ(r.fault.reason, too_many(max_digits));
            EXPECT_EQ(r.fault.at, op_at) << shown(r);
            n->too_many++;
        }
    }
}

TEST(Expr, RandomTreesAgreeWithTheirValues)
{
    tally n;
    for (uint64_t seed : {1u, 2u, 3u}) {
        maker m(seed);
        for (int i = 0; i < 4000; i++) {
            check_tree(m, &n);
            if (HasFatalFailure())
                return;
        }
    }
    // Every outcome was met often enough to matter.
    EXPECT_GE(n.values, 1000);
    EXPECT_GE(n.not_positive, 300);
    EXPECT_GE(n.by_zero, 50);
    EXPECT_GE(n.remainder, 300);
    EXPECT_GE(n.negative, 50);
    EXPECT_GE(n.too_many, 100);
    EXPECT_GE(n.deep, 50);
}

// A second reading of the text, by recursive descent, into a tree for the
// reference: for short tokens of any bytes of the alphabet, most of them
// malformed. A syntax fault is the first byte that cannot go on a valid
// token (n + 1 at its end), but for a '(' never closed: the outermost one.
struct descent {
    const std::string &s;
    size_t i = 0;
    tree t;
    std::vector<size_t> open;  // the '(' not closed yet
    expr_fault fault{0, nullptr};

    explicit descent(const std::string &text) : s(text) {}

    int fail(size_t at, const char *reason)
    {
        fault = {at, reason};
        return -1;
    }
    bool next(const char *set) { return i < s.size() && std::strchr(set, s[i]) && s[i]; }
    int op(char c, int l, int r, size_t at)
    {
        t.nodes.push_back({c, "", l, r});
        t.at.push_back(at);
        return (int)t.nodes.size() - 1;
    }

    int primary()
    {
        if (next("0123456789")) {
            size_t j = i;
            while (next("0123456789"))
                i++;
            t.nodes.push_back({0, s.substr(j, i - j), -1, -1});
            t.at.push_back(0);
            return (int)t.nodes.size() - 1;
        }
        if (!next("("))
            return fail(i + 1, "a number or '(' is expected");
        open.push_back(++i);
        int e = sum();
        if (e < 0)
            return e;
        if (i == s.size())
            return fail(open.front(), "'(' is not closed");
        if (!next(")"))
            return fail(i + 1, "an operator or ')' is expected");
        open.pop_back();
        i++;
        return e;
    }
    int power()
    {
        int b = primary();
        if (b < 0 || !next("^"))
            return b;
        size_t at = ++i;
        int e = power();
        return e < 0 ? e : op('^', b, e, at);
    }
    int product()
    {
        int a = power();
        while (a >= 0 && next("*/")) {
            char c = s[i];
            size_t at = ++i;
            int b = power();
            a = b < 0 ? b : op(c, a, b, at);
        }
        return a;
    }
    int sum()
    {
        int a = product();
        while (a >= 0 && next("+-")) {
            char c = s[i];
            size_t at = ++i;
            int b = product();
            a = b < 0 ? b : op(c, a, b, at);
        }
        return a;
    }
    int whole()
    {
        int e = sum();
        if (e < 0 || i == s.size())
            return e;
        return fail(i + 1, next(")") ? "')' has no '('" : "an operator or ')' is expected");
    }
};

TEST(Expr, ShortTokensAgreeWithARecursiveReading)
{
    std::mt19937_64 rng(7);
    const char *alphabet = "0123456789012345+-*/^()()";  // digits weigh more
    int values = 0, faults = 0;
    std::map<std::string, int> syntax;
    for (int k = 0; k < 200000; k++) {
        std::string s;
        for (size_t n = 1 + rng() % 14; s.size() < n;)
            s += alphabet[rng() % std::strlen(alphabet)];
        SCOPED_TRACE(s);
        result r;
        evaluate(s, 10000, &r);  // far above the values kept, and huge powers refused at once
        descent d(s);
        int root = d.whole();
        if (root < 0) {
            ASSERT_FALSE(r.ok) << shown(r);
            ASSERT_EQ(r.fault.at, d.fault.at) << r.fault.reason;
            ASSERT_STREQ(r.fault.reason, d.fault.reason);
            syntax[d.fault.reason]++;
            continue;
        }
        reference ref(d.t);
        num want;
        verdict v = ref.value(root, want.v, true);
        if (v == DROPPED)
            continue;
        if (v == FAULT) {
            ASSERT_FALSE(r.ok) << shown(r);
            ASSERT_EQ(r.fault.at, ref.fault.at) << r.fault.reason;
            ASSERT_STREQ(r.fault.reason, ref.fault.reason);
            faults++;
        } else if (mpz_sgn(want.v) <= 0) {
            ASSERT_FALSE(r.ok) << shown(r);
            ASSERT_EQ(r.fault.at, 0u);
            ASSERT_STREQ(r.fault.reason, "the value is not positive");
            faults++;
        } else {
            ASSERT_TRUE(r.ok) << shown(r);
            ASSERT_EQ(mpz_cmp(r.value.v, want.v), 0) << text(r.value.v) << ", not " << text(want.v);
            values++;
        }
    }
    EXPECT_GE(values, 10000);
    EXPECT_GE(faults, 2000);
    for (const char *reason : {"a number or '(' is expected", "an operator or ')' is expected", "'(' is not closed",
                               "')' has no '('"})
        EXPECT_GE(syntax[reason], 2000) << reason;
}

struct chosen {
    const char *text;
    size_t max_digits;
    const char *value;  // nullptr: a fault
    size_t at;
    const char *reason;
};

const chosen cases[] = {
    // Precedence and grouping.
    {"2^2^5", LIMIT, "4294967296", 0, nullptr},
    {"2^3^2", LIMIT, "512", 0, nullptr},
    {"(2^3)^2", LIMIT, "64", 0, nullptr},
    {"2^(1+1)^3", LIMIT, "256", 0, nullptr},
    {"100/10/5", LIMIT, "2", 0, nullptr},
    {"8/2*4", LIMIT, "16", 0, nullptr},
    {"8/(2*4)", LIMIT, "1", 0, nullptr},
    {"10-2-3", LIMIT, "5", 0, nullptr},
    {"10-(2-3)", LIMIT, "11", 0, nullptr},
    {"7-2*3", LIMIT, "1", 0, nullptr},
    {"2+3*4^2", LIMIT, "50", 0, nullptr},
    {"2*3^2", LIMIT, "18", 0, nullptr},
    {"(2+3)*4", LIMIT, "20", 0, nullptr},
    {"(1-3)^2", LIMIT, "4", 0, nullptr},
    {"(0-2)^3+9", LIMIT, "1", 0, nullptr},
    {"(2^100-1)/3", LIMIT, "422550200076076467165567735125", 0, nullptr},
    {"007", LIMIT, "7", 0, nullptr},
    {"(00012)", LIMIT, "12", 0, nullptr},
    {"18446744073709551616*18446744073709551616", LIMIT, "340282366920938463463374607431768211456", 0, nullptr},
    {"0^0", LIMIT, "1", 0, nullptr},
    {"1^(10^100)", LIMIT, "1", 0, nullptr},
    {"(0-1)^(10^100)+2", LIMIT, "3", 0, nullptr},
    {"(0-1)^(10^100+1)+2", LIMIT, "1", 0, nullptr},
    {"0^(10^100)+1", LIMIT, "1", 0, nullptr},
    // The final value.
    {"2-1-1", LIMIT, nullptr, 0, "the value is not positive"},
    {"3-5", LIMIT, nullptr, 0, "the value is not positive"},
    {"0", LIMIT, nullptr, 0, "the value is not positive"},
    {"000", LIMIT, nullptr, 0, "the value is not positive"},
    {"1-1", LIMIT, nullptr, 0, "the value is not positive"},
    // Syntax, at the offending byte.
    {"2^^3", LIMIT, nullptr, 3, "a number or '(' is expected"},
    {"2^-1", LIMIT, nullptr, 3, "a number or '(' is expected"},
    {"-5", LIMIT, nullptr, 1, "a number or '(' is expected"},
    {"+5", LIMIT, nullptr, 1, "a number or '(' is expected"},
    {"2*+3", LIMIT, nullptr, 3, "a number or '(' is expected"},
    {"()", LIMIT, nullptr, 2, "a number or '(' is expected"},
    {"5+", LIMIT, nullptr, 3, "a number or '(' is expected"},
    {"(", LIMIT, nullptr, 2, "a number or '(' is expected"},
    {"2(3)", LIMIT, nullptr, 2, "an operator or ')' is expected"},
    {"(2)3", LIMIT, nullptr, 4, "an operator or ')' is expected"},
    {"(2)(3)", LIMIT, nullptr, 4, "an operator or ')' is expected"},
    {"(2^10", LIMIT, nullptr, 1, "'(' is not closed"},
    {"((2)", LIMIT, nullptr, 1, "'(' is not closed"},
    {"(1)+((2)", LIMIT, nullptr, 5, "'(' is not closed"},
    {"2^10)", LIMIT, nullptr, 5, "')' has no '('"},
    {"(1))+(2", LIMIT, nullptr, 4, "')' has no '('"},
    {")", LIMIT, nullptr, 1, "a number or '(' is expected"},
    // Syntax is judged before any arithmetic.
    {"(1/0", LIMIT, nullptr, 1, "'(' is not closed"},
    {"1/0)", LIMIT, nullptr, 4, "')' has no '('"},
    {"2^(10^100)+", LIMIT, nullptr, 12, "a number or '(' is expected"},
    // Operations, at the operator; the first one evaluated that fails.
    {"1/0", LIMIT, nullptr, 2, "division by zero"},
    {"1+2*3/0", LIMIT, nullptr, 6, "division by zero"},
    {"(2^100)/3", LIMIT, nullptr, 8, "the division leaves a remainder"},
    {"7/2", LIMIT, nullptr, 2, "the division leaves a remainder"},
    {"8/3*3", LIMIT, nullptr, 2, "the division leaves a remainder"},
    {"0/0", LIMIT, nullptr, 2, "division by zero"},
    {"2^(0-1)", LIMIT, nullptr, 2, "a negative exponent"},
    {"2^3^(0-1)", LIMIT, nullptr, 4, "a negative exponent"},
    {"(1-1)^(0-1)", LIMIT, nullptr, 6, "a negative exponent"},
    {"1/0+2^(0-1)", LIMIT, nullptr, 2, "division by zero"},
    {"2^(0-1)+1/0", LIMIT, nullptr, 2, "a negative exponent"},
    // Refused by their size, before GMP is called.
    {"2^(10^100)", LIMIT, nullptr, 2, "the value's factor 2^k has k above 2^62"},
    {"2^(2^70)", LIMIT, nullptr, 2, "the value's factor 2^k has k above 2^62"},
    {"10^99999999999", LIMIT, nullptr, 3, "the value has more than 100000000 digits"},
    {"(3^150000000)*(3^150000000)", LIMIT, nullptr, 14, "the value has more than 100000000 digits"},
    {"3-(10^(10^100))", LIMIT, nullptr, 6, "the value has more than 100000000 digits"},
    // The limit exactly: 50 digits pass, 51 do not; a value on the way may
    // go a little past it, not far.
    {"10^50-1", 50, "99999999999999999999999999999999999999999999999999", 0, nullptr},
    {"10^50+1", 50, nullptr, 6, "the value has more than 50 digits"},
    // The limit holds the odd part: 10^50 = 5^50 2^50, 35 digits and a count.
    {"10^50", 50, "100000000000000000000000000000000000000000000000000", 0, nullptr},
    {"2^167", 50, "187072209578355573530071658587684226515959365500928", 0, nullptr},
    {"10^51/10", 50, "100000000000000000000000000000000000000000000000000", 0, nullptr},
    {"10^49", 50, "10000000000000000000000000000000000000000000000000", 0, nullptr},
    {"10^51/100", 50, "10000000000000000000000000000000000000000000000000", 0, nullptr},
    {"(10^51+10)/10", 50, nullptr, 11, "the value has more than 50 digits"},
    {"10^200/10^150", 50, nullptr, 3, "the value has more than 50 digits"},
    // A power is refused before it is made where e log2|a| passes B - 2,
    // one bit to spare for the estimate's rounding (B = 231 bits at 50
    // digits): 83944^14 lies 0.00005 bits below 229 and is made, 39421^15
    // 0.00015 bits above it and is not, though it would have 230 bits.
    {"83944^14/83944^13", 50, "83944", 0, nullptr},
    {"39421^15/39421^14", 50, nullptr, 6, "the value has more than 50 digits"},
    // The final value's odd part past the limit, at the operator that made
    // it, whether its operands' sizes refuse it or it is made: 3^104 has 50
    // digits, 3^105 51; (2^83+1)^2 = 2^166 + 2^84 + 1 has 50, a product of
    // 84 and 85 bits at least 2^167, 51. A sum of a long odd value and a
    // short one shifted is odd and past where the long one is; one that
    // cancels is not.
    {"3^104", 50, "41745579179292917813953351511015323088870709282081", 0, nullptr},
    {"3^105", 50, nullptr, 2, "the value has more than 50 digits"},
    {"(3^52)^2", 50, "41745579179292917813953351511015323088870709282081", 0, nullptr},
    {"(3^35)^3", 50, nullptr, 7, "the value has more than 50 digits"},
    {"(2^83+1)*(2^83+1)", 50, "93536104789177786765035848636655227092046478049281", 0, nullptr},
    {"(2^83+1)*(2^84+1)", 50, nullptr, 9, "the value has more than 50 digits"},
    {"2^166+1", 50, "93536104789177786765035829293842113257979682750465", 0, nullptr},
    {"2^167+1", 50, nullptr, 6, "the value has more than 50 digits"},
    {"2^167-(2^167-1)", 50, "1", 0, nullptr},
    {"1+2^167-2^167", 50, "1", 0, nullptr},
    {"(3^105-1)/2", 50, "62618368768939376720930027266522984633306063923121", 0, nullptr},
    {"3^105/3", 50, "41745579179292917813953351511015323088870709282081", 0, nullptr},
    {"3^106/3", 50, nullptr, 6, "the value has more than 50 digits"},
    {"2^166", 50, "93536104789177786765035829293842113257979682750464", 0, nullptr},
    {"99999999999999999999999999999999999999999999999999", 50,
     "99999999999999999999999999999999999999999999999999", 0, nullptr},
    {"00099999999999999999999999999999999999999999999999999", 50,
     "99999999999999999999999999999999999999999999999999", 0, nullptr},
    {"2+(100000000000000000000000000000000000000000000000000)", 50, nullptr, 4,
     "the value has more than 50 digits"},
    // By a product, and on the way, where B = ceil(50 log2 10) + 64 = 231
    // bits: a product is bounded by the sum of its operands' bits, one more
    // than it may have, and a sum by the longer operand's and one, so each
    // is refused one bit before its value would pass B. (A power's bound,
    // a logarithm with bits to spare, is held at its edge above.)
    {"(2^83-1)*(2^83-1)", 50, "93536104789177786765035809951028999423912887451649", 0, nullptr},
    {"(2^83-1)*(2^84-1)", 50, nullptr, 9, "the value has more than 50 digits"},
    {"(2^114+1)*(2^115+1)/(2^114+1)", 50, "41538374868278621028243970633760769", 0, nullptr},
    {"(2^115+1)*(2^115+1)/(2^115+1)", 50, nullptr, 10, "the value has more than 50 digits"},
    // A product of 230 and of 231 bits, and a sum of each.
    {"(2^115-1)*(2^115-1)-(2^115-1)*(2^115-1)+7", 50, "7", 0, nullptr},
    {"(2^115-1)*(2^116-1)-(2^115-1)*(2^116-1)+7", 50, nullptr, 20, "the value has more than 50 digits"},
    {"9", 1, "9", 0, nullptr},
    {"3^2", 1, "9", 0, nullptr},
    {"10", 1, nullptr, 1, "the value has more than 1 digits"},
    {"5+6", 1, nullptr, 2, "the value has more than 1 digits"},
    {"5+5", 1, "10", 0, nullptr},
};

TEST(Expr, ChosenCases)
{
    for (const chosen &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " with at most " + std::to_string(c.max_digits) + " digits");
        result r;
        evaluate(c.text, c.max_digits, &r);
        if (c.value) {
            ASSERT_TRUE(r.ok) << shown(r);
            EXPECT_EQ(decimal(r.value.v), c.value);
        } else {
            ASSERT_FALSE(r.ok) << shown(r);
            EXPECT_EQ(r.fault.at, c.at);
            EXPECT_STREQ(r.fault.reason, c.reason);
        }
    }
}

std::string times(const std::string &s, size_t k)
{
    std::string t;
    for (size_t i = 0; i < k; i++)
        t += s;
    return t;
}

// Tokens too long to write out: deep nesting, long chains, parentheses
// left open by the tens of thousands.
TEST(Expr, DeepAndLong)
{
    struct built {
        std::string text;
        const char *value;
        size_t at;
        const char *reason;
    };
    const std::string open(30000, '('), close(30000, ')');
    const built tokens[] = {
        {open + "1" + close, "1", 0, nullptr},
        {open + "2" + close + "^" + open + "3" + close, "8", 0, nullptr},
        {times("(1+", 20000) + "1" + std::string(20000, ')'), "20001", 0, nullptr},
        {"2^" + times("1^", 29999) + "5", "2", 0, nullptr},
        {times("1^", 30000) + "0", "1", 0, nullptr},
        {"1" + times("+1", 29999), "30000", 0, nullptr},
        {times("2*", 1000) + "1" + times("/2", 999), "2", 0, nullptr},
        {std::string(40000, '(') + "1", nullptr, 1, "'(' is not closed"},
        {std::string(40000, '('), nullptr, 40001, "a number or '(' is expected"},
        {"1" + std::string(40000, ')'), nullptr, 2, "')' has no '('"},
        {open + "1" + close + ")", nullptr, 60002, "')' has no '('"},
        {open + "1" + close.substr(1), nullptr, 1, "'(' is not closed"},
        {"(1)+" + open + "1" + close.substr(1), nullptr, 5, "'(' is not closed"},
        {open + "1/0" + close, nullptr, 30002, "division by zero"},
        // A literal one digit longer than the one before it, whose copy set
        // the room for a literal's text (both longer than any literal the
        // other tests hold): the room grows by the byte its end takes.
        // A room one byte short shows only under AddressSanitizer.
        {"10*1" + std::string(999, '0') + "/1" + std::string(1000, '0'), "1", 0, nullptr},
    };
    for (const built &b : tokens) {
        SCOPED_TRACE(b.text.substr(0, 40) + "... (" + std::to_string(b.text.size()) + " bytes)");
        result r;
        evaluate(b.text, LIMIT, &r);
        if (b.value) {
            ASSERT_TRUE(r.ok) << shown(r);
            EXPECT_EQ(decimal(r.value.v), b.value);
        } else {
            ASSERT_FALSE(r.ok) << shown(r);
            EXPECT_EQ(r.fault.at, b.at);
            EXPECT_STREQ(r.fault.reason, b.reason);
        }
    }
}

// Large values, checked by their bits rather than printed.
TEST(Expr, LargeValues)
{
    result r;
    evaluate("2^10000000+1", LIMIT, &r);
    ASSERT_TRUE(r.ok) << shown(r);
    EXPECT_EQ(mpz_sizeinbase(r.value.v, 2), 10000001u);
    EXPECT_EQ(mpz_popcount(r.value.v), 2u);
    EXPECT_EQ(mpz_tstbit(r.value.v, 0), 1);

    // About 90 million digits: a loose bound on 2^300000000 would refuse it.
    evaluate("2^300000000", LIMIT, &r);
    ASSERT_TRUE(r.ok) << shown(r);
    EXPECT_EQ(mpz_sizeinbase(r.value.v, 2), 300000001u);
    EXPECT_EQ(mpz_popcount(r.value.v), 1u);

    // The programs' limit exactly: 10^100000000 - 1 passes, on the way
    // through a value of one digit more.
    evaluate("10^100000000-1", LIMIT, &r);
    ASSERT_TRUE(r.ok) << shown(r);
    EXPECT_EQ(mpz_sizeinbase(r.value.v, 2), 332192810u);
    mpz_add_ui(r.value.v, r.value.v, 1);
    EXPECT_EQ(mpz_scan1(r.value.v, 0), 100000000u);  // 10^k = 2^k 5^k
    EXPECT_TRUE(mpz_divisible_ui_p(r.value.v, 1220703125u));  // 5^13
}

// The bits held at once and the work of a token, with 50 digits allowed: a
// value on the way may have B = ceil(50 log2 10) + 64 = 231 bits, the stack
// 4 B = 924 bits, the work adds up to 64 B = 14784 bits. A power costs its
// bound, a product a pass over both operands for each limb of the shorter
// (at most a product's worth), a sum one pass: 1/256 of a product.
TEST(Expr, MemoryAndWork)
{
    const std::string x = "1" + std::string(49, '0');  // 10^49: 163 bits, 50 digits
    result r;

    // Five of them held at once, 815 bits: a sum grows its first operand
    // in place, so the sums take a bit more each.
    std::string five = x + "+(" + x + "+(" + x + "+(" + x + "+" + x + ")))";
    evaluate(five, 50, &r);
    ASSERT_TRUE(r.ok) << shown(r);
    EXPECT_EQ(decimal(r.value.v), "5" + std::string(49, '0'));

    // Six: 978 bits, refused at the literal that would make it.
    std::string six = x + "+(" + five + ")";
    evaluate(six, 50, &r);
    ASSERT_FALSE(r.ok) << shown(r);
    EXPECT_EQ(r.fault.at, six.rfind(x) + 1);
    EXPECT_STREQ(r.fault.reason, "the expression needs too much memory");

    // At the edge: four of them, 2^164 or 2^165 (165 or 166 bits) and a
    // literal of 32 digits (room for 107 bits): 924 bits in all, or 925.
    const std::string d = "1" + std::string(31, '0');
    for (int k : {164, 165}) {
        num y;
        mpz_ui_pow_ui(y.v, 2, (unsigned long)k);
        std::string edge = x + "+(" + x + "+(" + x + "+(" + x + "+(" + decimal(y.v) + "+" + d + "))))";
        evaluate(edge, 50, &r);
        if (k == 164) {
            ASSERT_TRUE(r.ok) << shown(r);
            num want;
            mpz_set_str(want.v, ("4" + std::string(49, '0')).c_str(), 10);
            mpz_add(want.v, want.v, y.v);
            mpz_set_str(y.v, d.c_str(), 10);
            mpz_add(want.v, want.v, y.v);
            EXPECT_EQ(mpz_cmp(r.value.v, want.v), 0) << text(r.value.v);
        } else {
            ASSERT_FALSE(r.ok) << shown(r);
            EXPECT_EQ(r.fault.at, edge.rfind(d) + 1);
            EXPECT_STREQ(r.fault.reason, "the expression needs too much memory");
        }
    }

    // A product is made beside its operands: with three values held (489
    // bits), a product of 2^108 and 2^107 (217 bits, held with its
    // operands: 923) fits, of 2^108 and 2^108 (925) not.
    for (int k : {107, 108}) {
        num y, z;
        mpz_ui_pow_ui(y.v, 2, 108);
        mpz_ui_pow_ui(z.v, 2, (unsigned long)k);
        const std::string xo = x.substr(0, 49) + "1";  // odd, so the value's odd part is all of it
        std::string edge = xo + "+(" + xo + "+(" + xo + "+" + decimal(y.v) + "*" + decimal(z.v) + "))";
        evaluate(edge, 50, &r);
        if (k == 107) {  // made: only the value, of 65 digits, is refused, at the sum that made it
            ASSERT_FALSE(r.ok) << shown(r);
            EXPECT_EQ(r.fault.at, edge.find('+') + 1);
            EXPECT_STREQ(r.fault.reason, "the value has more than 50 digits");
        } else {
            ASSERT_FALSE(r.ok) << shown(r);
            EXPECT_EQ(r.fault.at, edge.rfind('*') + 1);
            EXPECT_STREQ(r.fault.reason, "the expression needs too much memory");
        }
    }

    // 3^60 + 3^60 - 3^60 + ...: each power costs its bound, 97 bits (60
    // log2 3 = 95.1, and 2 to spare), each sum a pass, 1; so 150 terms take
    // 14699 of 14784, and the power of the 151st does not fit.
    std::string chain = "3^60";
    size_t last = 0;
    for (int k = 2; k <= 151; k++) {
        chain += k % 2 ? "-" : "+";
        last = chain.size();
        chain += "3^60";
    }
    evaluate(chain.substr(0, last - 1), 50, &r);
    ASSERT_TRUE(r.ok) << shown(r);
    EXPECT_EQ(decimal(r.value.v), "84782316550432407028588866402");  // 2 3^60
    evaluate(chain, 50, &r);
    ASSERT_FALSE(r.ok) << shown(r);
    EXPECT_EQ(r.fault.at, last + 2);  // its '^'
    EXPECT_STREQ(r.fault.reason, "the expression takes too much work");

    // The limit exactly: 150 terms and 3^52 (84) with its sum (1) take
    // 14784; 3^53 (86) takes two more.
    std::string fill = chain.substr(0, last - 1);
    evaluate(fill + "+3^52", 50, &r);
    ASSERT_TRUE(r.ok) << shown(r);
    evaluate(fill + "+3^53", 50, &r);
    ASSERT_FALSE(r.ok) << shown(r);
    EXPECT_EQ(r.fault.at, fill.size() + 3);
    EXPECT_STREQ(r.fault.reason, "the expression takes too much work");

    // A product by 1 is a pass, not a product: a thousand of them cost
    // about what eight products at the limit do.
    std::string ones = x;
    for (int k = 0; k < 1000; k++)
        ones += "*1";
    evaluate(ones, 50, &r);
    ASSERT_TRUE(r.ok) << shown(r);
    EXPECT_EQ(decimal(r.value.v), x);

    // The same under the programs' limit, and sums of values at it, which
    // take a pass and a bit each.
    std::string by_ones = "2^300000000";
    for (int k = 0; k < 70; k++)
        by_ones += "*1";
    const struct {
        std::string text, value;
    } at_limit[] = {{by_ones + "/2^299999999", "2"},
                    {"2^300000000-(2^300000000-(2^300000000-(2^300000000-1)))", "1"}};
    for (const auto &c : at_limit) {
        evaluate(c.text, LIMIT, &r);
        ASSERT_TRUE(r.ok) << shown(r);
        EXPECT_EQ(decimal(r.value.v), c.value);
    }

    // A chain too long for a small limit is no work at all under the
    // programs' limit.
    evaluate(chain, LIMIT, &r);
    ASSERT_TRUE(r.ok) << shown(r);
    EXPECT_EQ(decimal(r.value.v), "42391158275216203514294433201");  // 3^60
}

// A value is its odd part and the count of its twos: * / and ^ carry the
// count (a literal keeps its twos until the end or a division), + and -
// make the values, and the count may reach 2^62, on the way too.
TEST(Expr, PowersOfTwoAsCounts)
{
    const uint64_t top = (uint64_t)1 << 62;
    const struct {
        const char *text;
        const char *odd;  // nullptr: a fault
        uint64_t shift;
        size_t at;
        const char *reason;
    } table[] = {
        {"2^(5*10^11)", "1", 500000000000, 0, nullptr},
        {"3*2^100/2^40", "3", 60, 0, nullptr},
        {"12^3", "27", 6, 0, nullptr},
        {"2^64*5/2^64", "5", 0, 0, nullptr},
        {"3^(2^3)", "6561", 0, 0, nullptr},
        {"2^100+2^40", "1152921504606846977", 40, 0, nullptr},
        {"2^100-2^100+4", "1", 2, 0, nullptr},
        {"0*2^(2^62)+1", "1", 0, 0, nullptr},
        // 0 keeps no count, from a product or from a sum.
        {"0*2^5*2^(2^62)+1", "1", 0, 0, nullptr},
        {"(2^100-2^100)*2^(2^62)+1", "1", 0, 0, nullptr},
        {"(0-2)^(2^40)", "1", (uint64_t)1 << 40, 0, nullptr},
        {"(2^3)^(2^59)", "1", 3 * ((uint64_t)1 << 59), 0, nullptr},
        {"2^(2^62)", "1", top, 0, nullptr},
        {"2^2^62", "1", top, 0, nullptr},
        {"4^(2^61)", "1", top, 0, nullptr},
        {"2^(2^62)/2^(2^62)*3", "3", 0, 0, nullptr},
        {"2^(2^62)*3/2", "3", top - 1, 0, nullptr},
        {"(0-2)^(2^40+1)", nullptr, 0, 0, "the value is not positive"},
        {"3*2^100/(3*2^101)", nullptr, 0, 8, "the division leaves a remainder"},
        {"2^(2^62+1)", nullptr, 0, 2, "the value's factor 2^k has k above 2^62"},
        // A count past 2^62 at the operator that makes it: the twos of a
        // literal or a sum go to the count there.
        {"2^(2^62)*2", nullptr, 0, 9, "the value's factor 2^k has k above 2^62"},
        {"2*2^(2^62)", nullptr, 0, 2, "the value's factor 2^k has k above 2^62"},
        {"2^(2^62)/2*4", nullptr, 0, 11, "the value's factor 2^k has k above 2^62"},
        {"2^(2^62)+2^(2^62)", nullptr, 0, 9, "the value's factor 2^k has k above 2^62"},
        {"2^(2^61)*2^(2^61)*2", nullptr, 0, 18, "the value's factor 2^k has k above 2^62"},
        {"2^(2^62)*2/2", nullptr, 0, 9, "the value's factor 2^k has k above 2^62"},
        // An exponent of 65 bits is no word: not its low 64 bits.
        {"2^(2^63)", nullptr, 0, 2, "the value's factor 2^k has k above 2^62"},
        {"2^(2^64)", nullptr, 0, 2, "the value's factor 2^k has k above 2^62"},
        {"3^(2^64+1)", nullptr, 0, 2, "the value has more than 100000000 digits"},
        {"3^(2^64*5)", nullptr, 0, 2, "the value has more than 100000000 digits"},
        {"4^(2^61+1)", nullptr, 0, 2, "the value's factor 2^k has k above 2^62"},
        {"2^(2^62)*2^1", nullptr, 0, 9, "the value's factor 2^k has k above 2^62"},
        {"(2^5)^(2^60)", nullptr, 0, 6, "the value's factor 2^k has k above 2^62"},
        {"2^(2^62+1)/2", nullptr, 0, 2, "the value's factor 2^k has k above 2^62"},
        {"6^(2^61)", nullptr, 0, 2, "the value has more than 100000000 digits"},
        {"2^(5*10^11)-1", nullptr, 0, 12, "the value has more than 100000000 digits"},
        {"2^(10^100)", nullptr, 0, 2, "the value's factor 2^k has k above 2^62"},
        {"10^(10^100)", nullptr, 0, 3, "the value has more than 100000000 digits"},
    };
    for (const auto &c : table) {
        SCOPED_TRACE(c.text);
        result r;
        evaluate(c.text, LIMIT, &r);
        if (c.odd) {
            ASSERT_TRUE(r.ok) << shown(r);
            EXPECT_EQ(decimal(r.odd.v), c.odd);
            EXPECT_EQ(r.shift, c.shift);
        } else {
            ASSERT_FALSE(r.ok) << shown(r);
            EXPECT_EQ(r.fault.at, c.at);
            EXPECT_STREQ(r.fault.reason, c.reason);
        }
    }

    // A start of a million bits times a power of two past 2^40: the odd
    // part is 2^2^20 - 1 itself.
    result r;
    evaluate("(2^2^20-1)*2^(5*10^11)", LIMIT, &r);
    ASSERT_TRUE(r.ok) << shown(r);
    EXPECT_EQ(r.shift, 500000000000u);
    EXPECT_EQ(mpz_sizeinbase(r.odd.v, 2), 1048576u);
    EXPECT_EQ(mpz_popcount(r.odd.v), 1048576u);
}

// The largest block GMP is asked for while watched, through memory functions
// of the test's own.
size_t largest;
void *(*gmp_take)(size_t);
void *(*gmp_retake)(void *, size_t, size_t);
void (*gmp_give)(void *, size_t);
void *watched_take(size_t n)
{
    largest = std::max(largest, n);
    return gmp_take(n);
}
void *watched_retake(void *p, size_t old, size_t n)
{
    largest = std::max(largest, n);
    return gmp_retake(p, old, n);
}

// A final value whose odd part surely passes the limit, by its operands'
// sizes, is refused before it is made: no block of its size is asked for.
// Each beside one that is made, at the edge the sizes leave: with 10^6
// digits, 3^2095903 has 10^6 digits and 3^2095904 one more; 2^3321928 + 1
// fits and 2^3321929 + 1 does not; a product of two odd parts of 1660965
// bits is below 2^3321930, of 1660966 and 1660965 at least 2^3321929.
TEST(Expr, FinalValuePastTheLimitIsNotMade)
{
    const size_t digits = 1000000, size = 3321928 / 8;  // the bytes of a value at the limit
    const struct {
        const char *text;
        size_t at;  // 0: made, and within the limit
    } table[] = {
        {"3^2095903", 0},
        {"3^2095904", 2},
        {"2^3321928+1", 0},
        {"2^3321929+1", 10},
        {"1+2^3321929", 2},
        {"(2^1660964+1)*(2^1660964+1)", 0},
        {"(2^1660965+1)*(2^1660964+1)", 14},
    };
    mp_get_memory_functions(&gmp_take, &gmp_retake, &gmp_give);
    for (const auto &c : table) {
        SCOPED_TRACE(c.text);
        result r;
        largest = 0;
        mp_set_memory_functions(watched_take, watched_retake, gmp_give);
        evaluate(c.text, digits, &r);
        mp_set_memory_functions(gmp_take, gmp_retake, gmp_give);
        if (c.at == 0) {
            ASSERT_TRUE(r.ok) << shown(r);
            EXPECT_GE(largest, size);  // the watch sees a value made
        } else {
            ASSERT_FALSE(r.ok) << shown(r);
            EXPECT_EQ(r.fault.at, c.at);
            EXPECT_EQ(r.fault.reason, too_many(digits));
            EXPECT_LT(largest, size * 3 / 4);  // an operand of half its size, at most
        }
    }
}

// Each call stands alone: a fault half-way leaves nothing behind, and the
// reason for the digit limit follows the limit of the call.
TEST(Expr, CallsAreIndependent)
{
    result r;
    evaluate("5+(3*(2^(0-1)))", LIMIT, &r);
    ASSERT_FALSE(r.ok);
    evaluate("4", LIMIT, &r);
    ASSERT_TRUE(r.ok) << shown(r);
    EXPECT_EQ(decimal(r.value.v), "4");
    evaluate("3^10", 3, &r);
    ASSERT_FALSE(r.ok);
    EXPECT_STREQ(r.fault.reason, "the value has more than 3 digits");
    evaluate("3^10", 4, &r);
    ASSERT_FALSE(r.ok);
    EXPECT_STREQ(r.fault.reason, "the value has more than 4 digits");
    evaluate("3^10", 5, &r);
    ASSERT_TRUE(r.ok) << shown(r);
}

TEST(Expr, Bytes)
{
    const char *set = "0123456789+-*/^()";
    for (int c = 0; c < 256; c++)
        EXPECT_EQ(expr_byte((char)c), c != 0 && std::strchr(set, c) != nullptr) << "byte " << c;
}

}  // namespace
