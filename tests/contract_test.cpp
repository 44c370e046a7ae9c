// The input contract, case by case, against both programs as built.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <tuple>
#include <vector>

#include <gmp.h>
#include <gtest/gtest.h>

#include "reference.h"
#include "run.h"

namespace {

struct program {
    const char *name, *path;
    const char *low_digits;  // the same program with a digit limit of 50
};
const program programs[] = {{"tabmeet", TABMEET, TABMEET_LOW_DIGITS}, {"markmeet", MARKMEET, MARKMEET_LOW_DIGITS}};

const std::string L7_23 = "7 needs 8 steps, 23 needs 7 steps, they meet at 40\n";
const std::string L23_7 = "23 needs 7 steps, 7 needs 8 steps, they meet at 40\n";

struct contract_case {
    const char *name;
    std::string input, out;
    bool diagnostic;
    int status;
};

const std::vector<contract_case> cases = {
    {"known_pairs",
     "7 23\n23 7\n3 3\n3 10\n10 3\n2 1\n1 2\n1 1\n6 9\n27 30\n100 1000\n1 5\n5 1\n1000 1000\n0 0\n",
     L7_23 + L23_7 +
         "3 needs 0 steps, 3 needs 0 steps, they meet at 3\n"
         "3 needs 1 steps, 10 needs 0 steps, they meet at 10\n"
         "10 needs 0 steps, 3 needs 1 steps, they meet at 10\n"
         "2 needs 1 steps, 1 needs 0 steps, they meet at 1\n"
         "1 needs 0 steps, 2 needs 1 steps, they meet at 1\n"
         "1 needs 0 steps, 1 needs 0 steps, they meet at 1\n"
         "6 needs 2 steps, 9 needs 13 steps, they meet at 10\n"
         "27 needs 95 steps, 30 needs 2 steps, they meet at 46\n"
         "100 needs 17 steps, 1000 needs 103 steps, they meet at 40\n"
         "1 needs 0 steps, 5 needs 5 steps, they meet at 1\n"
         "5 needs 5 steps, 1 needs 0 steps, they meet at 1\n"
         "1000 needs 0 steps, 1000 needs 0 steps, they meet at 1000\n",
     false, 0},
    {"pair_across_lines", "7\n23 0\n0\n", L7_23, false, 0},
    {"zero_sum_pair_ends_run", "5 -5\n7 23\n", "", false, 0},
    {"wrapping_zero_sum_ends_run", "-2147483648 -2147483648 7 23\n", "", false, 0},
    {"terminator_alone", "0 0\n", "", false, 0},
    {"nothing_after_terminator_is_read", "1 1 0 0 abc", "1 needs 0 steps, 1 needs 0 steps, they meet at 1\n", false, 0},
    {"empty_input", "", "", false, 0},
    {"white_space_only", " \t\r\n\v\f", "", false, 0},
    {"end_of_input_after_whole_pairs", "7 23", L7_23, false, 0},
    {"every_white_space_byte", "7\r\n23\v\f23\t7 0 0", L7_23 + L23_7, false, 0},
    {"signs_and_leading_zeros", "+7 0023\n-0 +0\n", L7_23, false, 0},
    // Plain starts are taken in batches, others one by one: in any mix, the
    // lines keep the input's order.
    {"plain_and_signed_mixed", "7 23\n+7 023\n7 23\n23 +7\n23\t7 7\r23\n", L7_23 + L7_23 + L7_23 + L23_7 + L23_7 + L7_23,
     false, 0},
    {"largest_start", "2147483647 2147483647\n",
     "2147483647 needs 0 steps, 2147483647 needs 0 steps, they meet at 2147483647\n", false, 0},
    // The largest value markmeet marks, and the largest tabmeet tables.
    {"on_the_bounds", "2001000 2001000 1001000 1001000\n",
     "2001000 needs 0 steps, 2001000 needs 0 steps, they meet at 2001000\n"
     "1001000 needs 0 steps, 1001000 needs 0 steps, they meet at 1001000\n",
     false, 0},
    {"non_positive_starts_skipped", "0 5\n7 23\n-3 4\n23 7\n4 -3\n0 0\n", L7_23 + L23_7, true, 1},
    {"starts_past_64_bits", "18446744073709551616 1\n7 23\n36893488147419103232 +018446744073709551616\n",
     "18446744073709551616 needs 64 steps, 1 needs 0 steps, they meet at 1\n" + L7_23 +
         "36893488147419103232 needs 1 steps, 18446744073709551616 needs 0 steps, they meet at 18446744073709551616\n",
     false, 0},
    {"too_large_starts_skipped", "3^3000000000 1\n7 23\n1 7^2000000000\n23 7\n", L7_23 + L23_7, true, 1},
    // Written as expressions, starts are named as written; only literals
    // end the run.
    {"expressions", "2^3-1 (20+3)\n0 0-0\n1 1\n0*5 5\n",
     "2^3-1 needs 8 steps, (20+3) needs 7 steps, they meet at 40\n"
     "1 needs 0 steps, 1 needs 0 steps, they meet at 1\n",
     true, 1},
    // A line names a start written as an expression by the text it copies
    // from the input, 32 bytes at most: a longer one is named whole all
    // the same.
    {"expressions_of_32_and_33_bytes",
     "01+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1 7\n1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1 7\n7 1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1\n",
     "01+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1 needs 0 steps, 7 needs 12 steps, they meet at 16\n"
     "1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1 needs 0 steps, 7 needs 4 steps, they meet at 17\n"
     "7 needs 4 steps, 1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1 needs 0 steps, they meet at 17\n",
     false, 0},
    {"largest_starts", "18446744073709551615 18446744073709551615 2147483648 1\n",
     "18446744073709551615 needs 0 steps, 18446744073709551615 needs 0 steps, they meet at 18446744073709551615\n"
     "2147483648 needs 31 steps, 1 needs 0 steps, they meet at 1\n",
     false, 0},
    // Starts just past 32 bits, with room after them for the quick path to
    // look at them first.
    {"past_32_bits_in_a_batch", "1 1 2147483648 1          4294967297 4294967296          \n",
     "1 needs 0 steps, 1 needs 0 steps, they meet at 1\n"
     "2147483648 needs 31 steps, 1 needs 0 steps, they meet at 1\n"
     "4294967297 needs 248 steps, 4294967296 needs 28 steps, they meet at 16\n",
     false, 0},
    {"wide_zero_sum_is_no_terminator", "4294967296 0\n7 23\n", L7_23, true, 1},
    {"wide_second_token_is_no_terminator", "0 4294967296\n7 23\n", L7_23, true, 1},
    // 2147483647 still fits in 32 bits: this pair ends the run.
    {"largest_int_zero_sum_ends_run", "2147483647 -2147483647\n7 23\n", "", false, 0},
    // A wide pair in a batch, then a small one that comes the general way:
    // the batch is walked wide for the sake of the first.
    {"wide_pair_then_dressed_pair_in_a_batch", "1 1\n18446744073709551615 1\n+1 1\n",
     "1 needs 0 steps, 1 needs 0 steps, they meet at 1\n"
     "18446744073709551615 needs 863 steps, 1 needs 0 steps, they meet at 1\n"
     "1 needs 0 steps, 1 needs 0 steps, they meet at 1\n",
     false, 0},
    {"word_first", "abc 7 23\n", "", true, 1},
    {"word_after_pairs", "7 23 12x 5 23 7\n", L7_23, true, 1},
    {"decimal_point", "7.5 1\n", "", true, 1},
    {"nul_byte", std::string("7 23 \0 1 1\n", 11), L7_23, true, 1},
    // A token of an expression's bytes that is no expression refuses its
    // pair, and the run goes on.
    {"bare_sign", "+ 1 1 1\n", "1 needs 0 steps, 1 needs 0 steps, they meet at 1\n", true, 1},
    {"two_signs", "+-5 1 1 1\n", "1 needs 0 steps, 1 needs 0 steps, they meet at 1\n", true, 1},
    {"sign_after_sign", "-+5 1 1 1\n", "1 needs 0 steps, 1 needs 0 steps, they meet at 1\n", true, 1},
    {"trailing_sign", "5- 1\n", "", true, 1},
    {"input_ends_inside_pair", "7 23 7", L7_23, true, 1},
    {"input_ends_inside_rejected_pair", "0 5 7\n", "", true, 1},
    // Tokens longer than any input buffer.
    {"long_leading_zeros", std::string(100000, '0') + "7 23 0 0", L7_23, false, 0},
    {"leading_zeros_fill_the_buffer", std::string(65536, '0') + "7 23 0 0", L7_23, false, 0},
    {"zeros_fill_the_buffer_then_zero", std::string(65536, '0') + " 0 7 23", "", false, 0},
    {"long_zero_sum_pair", "-" + std::string(70000, '0') + "5 5 7 23", "", false, 0},
    {"long_negative_number_skipped", "-" + std::string(100000, '9') + " 1 7 23", L7_23, true, 1},
    {"long_word", std::string(70000, '1') + "x 1 7 23", "", true, 1},
};

// Keeps gtest from printing the parameters byte by byte in test listings.
void PrintTo(const program &p, std::ostream *os) { *os << p.name; }
void PrintTo(const contract_case &c, std::ostream *os) { *os << c.name; }

class contract : public ::testing::TestWithParam<std::tuple<program, contract_case>> {};

TEST_P(contract, holds)
{
    const auto &[p, c] = GetParam();
    outcome o = run(p.path, c.input);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.status, c.status);
    if (c.diagnostic) {
        // One short line, led by the program's name.
        EXPECT_EQ(o.err.rfind(std::string(p.name) + ": ", 0), 0u) << o.err;
        EXPECT_EQ(o.err.back(), '\n');
        EXPECT_LT(o.err.size(), 300u);
    } else {
        EXPECT_EQ(o.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(, contract,
                         ::testing::Combine(::testing::ValuesIn(programs), ::testing::ValuesIn(cases)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

class each_program : public ::testing::TestWithParam<program> {};

// What a diagnostic says, and that no input reaches the terminal raw.
TEST_P(each_program, diagnostics_name_the_item_safely)
{
    const program p = GetParam();
    const std::string name = p.name;
    // 16383 lines of "1 1" fill the first 65532 bytes of the input buffer:
    // a start at its very end, the other after the next read.
    std::string full;
    for (int i = 0; i < 16383; i++)
        full += "1 1\n";
    const std::string ones = full.substr(0, 10 * 4);  // ten lines of "1 1"
    const std::string range = "starts must be positive integers of at most 1300000000 digits";
    const std::string pad(10, ' ');  // room enough after a start for the quick path to take it
    const struct {
        std::string input, err;
    } table[] = {
        {"12x", "line 1: '12x': not an integer"},
        {"\x1b[2J 1", "line 1: '\\x1b[2J': not an integer"},
        {"it's\\ 1", "line 1: 'it\\'s\\\\': not an integer"},
        {"\xff\x01", "line 1: '\\xff\\x01': not an integer"},
        {"\x7f", "line 1: '\\x7f': not an integer"},
        {std::string(32, 'x'), "line 1: '" + std::string(32, 'x') + "': not an integer"},
        {std::string(33, 'x'), "line 1: '" + std::string(32, 'x') + "...': not an integer"},
        {std::string(1000, 'x'), "line 1: '" + std::string(32, 'x') + "...': not an integer"},
        {"0 5", "line 1: '0 5': " + range},
        // A rejected pair is quoted as written, sign and leading zeros
        // too, at every width.
        {"+07 -0012", "line 1: '+07 -0012': " + range},
        {"+0 5", "line 1: '+0 5': " + range},
        {"00 5", "line 1: '00 5': " + range},
        {"-0 5", "line 1: '-0 5': " + range},
        {"0 +02147483647", "line 1: '0 +02147483647': " + range},
        {"0 +018446744073709551615", "line 1: '0 +018446744073709551615': " + range},
        {"0 +018446744073709551616", "line 1: '0 +018446744073709551616': " + range},
        {"0 -002147483648", "line 1: '0 -002147483648': " + range},
        {"0 -002147483649", "line 1: '0 -002147483649': " + range},
        {"+00 (2^70)", "line 1: '+00 (2^70)': " + range},
        // An expression refused is named alone, with why.
        {"5 2^^3", "line 1: '2^^3': a number or '(' is expected, at byte 3"},
        {"2^^3 0", "line 1: '2^^3': a number or '(' is expected, at byte 3"},
        {"0 (2^100)/3", "line 1: '(2^100)/3': the division leaves a remainder, at byte 8"},
        {"(" + std::string(70000, '(') + "1 2", "line 1: '" + std::string(32, '(') +
                                                    "...': an expression may be at most 65535 bytes long"},
        {"1 " + std::string(65534, '(') + "1", "line 1: '" + std::string(32, '(') + "...': '(' is not closed, at byte 1"},
        {"1 " + std::string(65535, '(') + "1", "line 1: '" + std::string(32, '(') +
                                                 "...': an expression may be at most 65535 bytes long"},
        // Tokens longer than the buffer that turn into an expression after
        // it: past leading zeros that filled it, or past 64 KiB of digits.
        {std::string(70000, '0') + "7+1 1", "line 1: '" + std::string(32, '0') +
                                                "...': an expression may be at most 65535 bytes long"},
        {std::string(70000, '1') + "+1 1", "line 1: '" + std::string(32, '1') +
                                               "...': an expression may be at most 65535 bytes long"},
        {"+018446744073709551615 -1", "line 1: '+018446744073709551615 -1': " + range},
        {"-2147483649 0", "line 1: '-2147483649 0': " + range},
        {"7", "line 1: '7': input ends inside a pair"},
        {"7\nx", "line 2: 'x': not an integer"},
        // The line a diagnostic names is the one its item starts on.
        {ones + "\n\r\n0 5", "line 13: '0 5': " + range},
        {ones + "0\n\n5\n", "line 11: '0 5': " + range},
        {ones + "1 1 abc\n", "line 11: 'abc': not an integer"},
        {ones + "1\n1\n\n7\n", "line 14: '7': input ends inside a pair"},
        {full + "  0\n\n5\n", "line 16384: '0 5': " + range},
        // A start whose line was found as it left the buffer, then one that
        // never left it.
        {full + "  0\n\n5\n0 6\n",
         "line 16384: '0 5': " + range + "\n" + name + ": line 16387: '0 6': " + range},
        // Plain-looking tokens with room after them, where the quick path
        // looks first.
        {"1 1 : 5" + pad, "line 1: ':': not an integer"},
        {"1 1 5 12x" + pad, "line 1: '12x': not an integer"},
        {"1 1 5 12345678901234567x" + pad, "line 1: '12345678901234567x': not an integer"},
        {"1 1 12345678901 5:" + pad, "line 1: '5:': not an integer"},
        // Tokens longer than the buffer that begin with one or two zeros.
        {"-0" + std::string(65535, '9') + " 1", "line 1: '-0" + std::string(30, '9') + "... 1': " + range},
        {"-00" + std::string(65535, '9') + " 1", "line 1: '-00" + std::string(29, '9') + "... 1': " + range},
        {full + full + "\n" + std::string(70000, 'y'),
         "line 32768: '" + std::string(32, 'y') + "...': not an integer"},
        {full + "\n-" + std::string(70000, '9') + "\n1", "line 16385: '-" + std::string(31, '9') + "... 1': " + range},
    };
    for (const auto &t : table) {
        outcome o = run(p.path, t.input);
        EXPECT_EQ(o.err, name + ": " + t.err + "\n") << "input: " << t.input;
        EXPECT_EQ(o.status, 1);
    }
}

// A start of a million digits is taken; one past the digit limit, or an
// expression whose value would be, is refused without the memory to hold
// it, and the run goes on. (The limit is 50 digits in the build that runs
// the second part, so that a token of 100,000,001 digits is far past it.)
TEST_P(each_program, starts_at_the_digit_limit)
{
    const program p = GetParam();
    // 2^3321928 has 1,000,000 digits, and 2^3321927 is one step from it.
    mpz_t n;
    mpz_init(n);
    mpz_ui_pow_ui(n, 2, 3321927);
    std::string half(mpz_sizeinbase(n, 10) + 1, '\0');
    mpz_get_str(&half[0], 10, n);
    half.resize(half.find('\0'));
    mpz_mul_2exp(n, n, 1);
    std::string whole(mpz_sizeinbase(n, 10) + 1, '\0');
    mpz_get_str(&whole[0], 10, n);
    whole.resize(whole.find('\0'));
    mpz_clear(n);
    ASSERT_EQ(whole.size(), 1000000u);
    const std::string line = whole + " needs 1 steps, " + half + " needs 0 steps, they meet at " + half + "\n";
    outcome o = run(p.path, whole + " " + half + "\n" + std::string(50000, '0') + whole + " +" + half + "\n");
    EXPECT_TRUE(o.out == line + line) << o.out.size() << " bytes: " << o.out.substr(0, 100);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);

    FILE *in = tmpfile(), *out = tmpfile(), *err = tmpfile();
    const std::string zeros(1000000, '0');
    fputs("+", in);
    for (int i = 0; i < 3; i++)  // leading zeros, not counted
        fwrite(zeros.data(), 1, zeros.size(), in);
    fputs("1", in);
    for (int i = 0; i < 100; i++)
        fwrite(zeros.data(), 1, zeros.size(), in);
    fputs(" 7\n2^(10^100) 1\n7 23\n", in);
    rewind(in);
    // Less data memory than the token's text: a program that kept it
    // would fail. (Not under AddressSanitizer, whose own memory is more.)
#ifdef __SANITIZE_ADDRESS__
    const rlim_t data = RLIM_INFINITY;
#else
    const rlim_t data = 80 << 20;
#endif
    EXPECT_EQ(status_of(spawn(p.low_digits, fileno(in), fileno(out), fileno(err), {}, true, data)), 1);
    EXPECT_EQ(slurp(out), L7_23);
    const std::string range = "starts must be positive integers of at most 50 digits";
    const std::string name = p.name;
    EXPECT_EQ(slurp(err), name + ": line 1: '+" + std::string(31, '0') + "... 7': " + range + ", not 100000001\n" +
                              name + ": line 2: '2^(10^100)': the value has more than 50 digits, at byte 6\n");
    fclose(in);
}

// Each expression refused gets one diagnostic that names it and says why,
// and the pair after it is answered.
TEST_P(each_program, expressions_refused)
{
    const program p = GetParam();
    const struct {
        std::string token, err;
    } table[] = {
        {"1/0", "division by zero, at byte 2"},
        {"2^-1", "a number or '(' is expected, at byte 3"},
        {"2^^3", "a number or '(' is expected, at byte 3"},
        {"(2^10", "'(' is not closed, at byte 1"},
        {"2^10)", "')' has no '(', at byte 5"},
        {"3-5", "the value is not positive"},
        {"(2^100)/3", "the division leaves a remainder, at byte 8"},
        {"2^(10^100)", "the value's factor 2^k has k above 2^62, at byte 2"},
        {"3^3000000000", "the value has more than 1300000000 digits, at byte 2"},
        {"2(3)", "an operator or ')' is expected, at byte 2"},
        {"-7", ""},  // a literal, out of range: the pair's diagnostic
    };
    for (const auto &t : table) {
        SCOPED_TRACE(t.token);
        for (const std::string &pair : {t.token + " 1", "1 " + t.token}) {
            outcome o = run(p.path, pair + "\n7 23\n");
            EXPECT_EQ(o.out, L7_23);
            EXPECT_EQ(o.status, 1);
            const std::string item = t.err.empty() ? pair : t.token,
                              why = t.err.empty() ? "starts must be positive integers of at most 1300000000 digits" : t.err;
            EXPECT_EQ(o.err, std::string(p.name) + ": line 1: '" + item + "': " + why + "\n");
        }
    }
}

// A run of the program on a terminal for its standard error, reading
// `input`, with its standard output to out, watched as it goes: when each
// '\r' written there came, in seconds from the start, so that each line
// drawn has its time; and, where sig is set, sig sent to the program once
// its first progress line has shown (ignored from its start, where
// `ignored` is set).
struct watched {
    std::string shown;
    std::vector<double> at;  // at[i]: when the i-th '\r' of shown came
    int status;
};

double seconds_since(const timespec &t0)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)(now.tv_sec - t0.tv_sec) + (double)(now.tv_nsec - t0.tv_nsec) / 1e9;
}

watched watch_on_a_terminal(const char *path, const std::string &input, FILE *out, int sig = 0, bool ignored = false)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    EXPECT_GE(terminal, 0);
    FILE *in = tmpfile();
    fputs(input.c_str(), in);
    rewind(in);
    timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(600);  // a hang fails instead of stalling the suite
        if (ignored)
            signal(sig, SIG_IGN);
        dup2(fileno(in), 0);
        dup2(fileno(out), 1);
        dup2(terminal, 2);
        execl(path, path, (char *)nullptr);
        _exit(127);
    }
    close(terminal);
    watched w;
    bool sent = false;
    char buf[256];
    for (ssize_t r; (r = read(master, buf, sizeof buf)) > 0;) {  // until the program has gone
        double t = seconds_since(t0);
        for (ssize_t i = 0; i < r; i++)
            if (buf[i] == '\r')
                w.at.push_back(t);
        w.shown.append(buf, (size_t)r);
        if (sig && !sent && w.shown.find('%') != std::string::npos) {
            kill(pid, sig);
            sent = true;
        }
    }
    close(master);
    fclose(in);
    w.status = status_of(pid);
    return w;
}

// What the program wrote to a terminal for its standard error, reading
// `input`, with its standard output to out.
std::string on_a_terminal(const char *path, const std::string &input, FILE *out, int *status)
{
    watched w = watch_on_a_terminal(path, input, out);
    *status = w.status;
    return w.shown;
}

// The progress lines in shown, each "\r<lead>N%" or "\r<lead>N%, about T
// U left" with spaces after it over a longer one before, the percent never
// lower than the one before and below 100; then the last erased by spaces.
// Returns how many there were.
int check_progress(const std::string &shown, const std::string &lead)
{
    size_t at = 0, widest = 0;
    int before = 0, lines = 0;
    for (; shown.compare(at, 1 + lead.size(), "\r" + lead) == 0; lines++) {
        size_t end = shown.find('\r', at + 1);
        if (end == std::string::npos)
            break;
        std::string line = shown.substr(at + 1, end - at - 1);
        size_t kept = line.find_last_not_of(' ') + 1;
        EXPECT_LE(line.size(), std::max(widest, kept)) << line;
        line.resize(kept);
        widest = std::max(widest, kept);
        size_t pct = line.find('%');
        EXPECT_NE(pct, std::string::npos) << line;
        int percent = std::stoi(line.substr(lead.size(), pct - lead.size()));
        EXPECT_GE(percent, before) << line;
        EXPECT_LT(percent, 100) << line;
        std::string rest = line.substr(pct + 1);
        if (!rest.empty()) {
            EXPECT_EQ(rest.rfind(", about ", 0), 0u) << line;
            size_t unit = rest.find(' ', 8);
            EXPECT_GT(std::stoi(rest.substr(8, unit - 8)), -1) << line;
            const std::string u = rest.substr(unit);
            EXPECT_TRUE(u == " s left" || u == " min left" || u == " h left") << line;
        }
        before = percent;
        at = end;
    }
    EXPECT_EQ(shown.substr(at), "\r" + std::string(widest, ' ') + "\r") << shown;
    return lines;
}

// While a pair takes more than a second, and standard error is a terminal,
// how far it has come is shown there on one line, written over in place
// and erased before the answer; elsewhere nothing is written. It shows
// while a long expression is worked out too, and is erased before the
// diagnostic that refuses it.
TEST_P(each_program, progress_on_a_terminal)
{
    const program p = GetParam();
    // A walk of seconds here (2^10000000+1, of about one, showed nothing
    // on a quiet machine).
    outcome plain = run(p.path, "7 23\n2^30000000+1 1\n");
    EXPECT_EQ(plain.out.rfind(L7_23 + "2^30000000+1 needs ", 0), 0u) << plain.out;
    EXPECT_EQ(plain.err, "");
    FILE *out = tmpfile();
    int status;
    std::string shown = on_a_terminal(p.path, "7 23\n2^30000000+1 1\n", out, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(slurp(out), plain.out);
    EXPECT_GE(check_progress(shown, std::string(p.name) + ": line 2: "), 1) << shown;

    // 3^400000000 takes seconds to make, and /2 then leaves a remainder.
    out = tmpfile();
    const std::string refused = std::string(p.name) +
                                ": line 1: '3^400000000/2': the division leaves a remainder, at byte 12\r\n";
    shown = on_a_terminal(p.path, "3^400000000/2 1\n7 23\n", out, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(slurp(out), L7_23);
    ASSERT_GE(shown.size(), refused.size());
    EXPECT_EQ(shown.substr(shown.size() - refused.size()), refused);
    EXPECT_GE(check_progress(shown.substr(0, shown.size() - refused.size()), std::string(p.name) + ": line 1: "), 1)
        << shown;
}

// A progress line drawn: when it came, the pair's line, the percent, and
// the time left in seconds (-1 where none is shown).
struct figure {
    double at;
    int line, percent;
    long left;
};

// The progress lines in w, each "\r<name>: line N: P%" and ", about T U
// left" where a time is shown; and when the bytes that erase the last
// came (w's end, where none do).
std::vector<figure> figures_of(const watched &w, const std::string &name, double *erased)
{
    std::vector<figure> f;
    const std::string lead = name + ": line ";
    *erased = w.at.empty() ? 0 : w.at.back();
    for (size_t k = 0, at = 0; at < w.shown.size(); k++) {
        size_t end = w.shown.find('\r', at + 1);
        std::string text = w.shown.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        if (text.rfind(lead, 0) == 0) {
            figure g{w.at[k], 0, 0, -1};
            size_t p = lead.size(), q = text.find(": ", p), pct = text.find('%', q);
            g.line = std::stoi(text.substr(p, q - p));
            g.percent = std::stoi(text.substr(q + 2, pct - q - 2));
            size_t about = text.find(", about ");
            if (about != std::string::npos) {
                size_t unit = text.find(' ', about + 8);
                long t = std::stol(text.substr(about + 8, unit - about - 8));
                g.left = text.compare(unit, 4, " min") == 0 ? 60 * t : text.compare(unit, 2, " h") == 0 ? 3600 * t : t;
            }
            f.push_back(g);
        } else if (!f.empty() && *erased == w.at.back() && text.find_first_not_of(' ') == std::string::npos) {
            *erased = w.at[k];
        }
        if (end == std::string::npos)
            break;
        at = end;
    }
    return f;
}

// The figures follow the pair's work: the share done rises with it and ends
// near 100% (where each start's walk stood for the other's share, a walk
// beside a start of 1 ended at 50%), within 40 points of the share of the
// pair's time gone (a start that climbs, as 2^2^24-1 does to 1.6 times its
// bits, once showed 0% for half of it); the time left shrinks, and shows
// only from the work's second second on. A second long pair's figures
// start again from 0%: its expression, 3^100000000/3^80000000, takes
// seconds to work out, at 0%, before a walk of seconds.
TEST(progress, figures_follow_the_work)
{
    const std::string input = "2^2^24-1 1\n3^100000000/3^80000000 1\n";
    FILE *out = tmpfile();
    watched w = watch_on_a_terminal(TABMEET, input, out);
    EXPECT_EQ(w.status, 0);
    std::string written = slurp(out);
    size_t nl = written.find('\n');
    ASSERT_NE(nl, std::string::npos) << written;
    EXPECT_EQ(written.rfind("2^2^24-1 needs ", 0), 0u) << written;
    EXPECT_EQ(written.substr(nl + 1).rfind("3^100000000/3^80000000 needs ", 0), 0u) << written;
    size_t split = w.shown.find("\rtabmeet: line 2: ");
    ASSERT_NE(split, std::string::npos) << w.shown;
    EXPECT_GE(check_progress(w.shown.substr(0, split), "tabmeet: line 1: "), 2) << w.shown;
    EXPECT_GE(check_progress(w.shown.substr(split), "tabmeet: line 2: "), 2) << w.shown;

    double erased;
    watched first = w;
    first.shown.resize(split);
    std::vector<figure> pairs[2] = {figures_of(first, "tabmeet", &erased), {}};
    for (const figure &g : pairs[0]) {
        // The program's clock starts after the run's: a line that came in
        // the run's first two seconds is of the work's first two.
        if (g.at < 2) {
            EXPECT_EQ(g.left, -1) << "at " << g.at << " s: " << w.shown;
        }
        EXPECT_NEAR(g.percent / 100.0, g.at / erased, 0.4) << "at " << g.at << " s of " << erased << ": " << w.shown;
    }
    double end;
    for (const figure &g : figures_of(w, "tabmeet", &end))
        if (g.line == 2)
            pairs[1].push_back(g);
    for (const std::vector<figure> &one : pairs) {
        ASSERT_GE(one.size(), 2u) << w.shown;
        EXPECT_LT(one.front().percent, one.back().percent) << w.shown;
        EXPECT_GE(one.back().percent, 60) << w.shown;
        std::vector<long> lefts;
        for (const figure &g : one)
            if (g.left >= 0)
                lefts.push_back(g.left);
        if (lefts.size() >= 2) {
            EXPECT_LT(lefts.back(), lefts.front()) << w.shown;
        }
    }
    EXPECT_LT(pairs[1].front().percent, 50) << w.shown;
}

// While the progress is shown, long values are written in pieces, cut by
// powers of ten (text_of): the same digits as elsewhere, for a meeting
// value m 2^k and for starts written as integers, at the powers of ten
// where the pieces are cut (2^22 bits and more are cut, in pieces of
// 65536 digits) and past them, runs of zeros across the pieces too.
TEST(progress, long_values_written_on_a_terminal_as_elsewhere)
{
    std::string mixed = "7";
    for (int i = 0; mixed.size() < 2000003; i++)
        mixed += i % 5 == 2 ? std::string(70000, '0') : std::to_string(1000003 * (uint64_t)i + 12345);
    const std::string cases[] = {
        "3*2^13000000 3*2^13000001\n",                // a meeting value of 3,913,392 digits
        std::string(1310720, '9') + " 1\n",           // 10^(20 65536) - 1
        "1" + std::string(1310720, '0') + " 7\n",     // 10^(20 65536)
        "1" + std::string(1310719, '0') + "1 1\n",    // 10^(20 65536) + 1
        mixed + " 3\n",
    };
    for (const std::string &input : cases) {
        SCOPED_TRACE(input.substr(0, 40));
        outcome plain = run(TABMEET, input);
        ASSERT_EQ(plain.status, 0);
        FILE *out = tmpfile();
        int status;
        on_a_terminal(TABMEET, input, out, &status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(slurp(out) == plain.out) << "the answers differ";
    }
}

// SIGINT and SIGTERM at a terminal erase the progress line before they end
// the program, which dies of them as it would have; one ignored when it
// started stays ignored.
TEST_P(each_program, a_signal_erases_the_progress_line)
{
    const program p = GetParam();
    const std::string input = "2^2^24-1 1\n";
    const struct {
        int sig;
        bool ignored;
    } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGINT, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.ignored ? ", ignored" : ""));
        FILE *out = tmpfile();
        watched w = watch_on_a_terminal(p.path, input, out, c.sig, c.ignored);
        std::string written = slurp(out);
        size_t last = w.shown.rfind("\r" + std::string(p.name) + ": line 1: ");
        ASSERT_NE(last, std::string::npos) << w.shown;
        size_t end = w.shown.find('\r', last + 1);
        ASSERT_NE(end, std::string::npos) << "the line is left: " << w.shown;
        size_t width = w.shown.find_last_not_of(' ', end - 1) - last;  // the last line's text
        std::string tail = w.shown.substr(end);
        if (c.ignored) {
            EXPECT_EQ(w.status, 0);
            EXPECT_EQ(written.rfind("2^2^24-1 needs ", 0), 0u) << written;
            EXPECT_GE(check_progress(w.shown, std::string(p.name) + ": line 1: "), 1) << w.shown;
        } else {
            EXPECT_EQ(w.status, 128 + c.sig);
            EXPECT_EQ(written, "");
            // "\r", spaces over the line (and an echoed ^C), "\r": the last
            // bytes on the terminal.
            ASSERT_GE(tail.size(), width + 2) << w.shown;
            EXPECT_EQ(tail.front(), '\r');
            EXPECT_EQ(tail.back(), '\r');
            EXPECT_EQ(tail.find_first_not_of(' ', 1), tail.size() - 1) << w.shown;
        }
    }
}

// On one terminal, a diagnostic stands between the answers it came between.
TEST_P(each_program, answers_and_diagnostics_keep_their_order)
{
    const program p = GetParam();
    outcome o = run(p.path, "7 23 0 5 23 7 x", MERGED);
    std::string d = std::string(p.name) + ": line 1: '0 5': starts must be positive integers of at most 1300000000 digits\n";
    EXPECT_EQ(o.out, L7_23 + d + L23_7 + p.name + ": line 1: 'x': not an integer\n");
}

TEST_P(each_program, failed_write_is_an_error)
{
    const program p = GetParam();
    outcome o = run(p.path, "7 23\n0 0\n", FULL);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, std::string(p.name) + ": write error: No space left on device\n");
}

std::string repeat(const std::string &s, int n)
{
    std::string r;
    while (n-- > 0)
        r += s;
    return r;
}

// Once a write has failed, nothing more is read or said: the write error is
// the one diagnostic, whatever the input holds after the answer that failed.
TEST_P(each_program, failed_write_is_the_last_word)
{
    const program p = GetParam();
    for (const char *input : {"1 2\n0 5\n3 4\n", "1 2\nx\n", "1 2\n7", "1 2\n+3 4\n0 5\n"}) {
        for (how h : {FULL, CLOSED}) {
            SCOPED_TRACE(std::string(input) + (h == FULL ? ", disk full" : ", stdout closed"));
            outcome o = run(p.path, input, h);
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.err, std::string(p.name) + ": write error: " +
                                 (h == FULL ? "No space left on device" : "Bad file descriptor") + "\n");
        }
    }
}

// After the terminating pair, a seekable input is left just after it, so
// that the next reader of the file ({ tabmeet; cat; } < file) gets the rest:
// wherever the pair falls against the input buffer.
TEST_P(each_program, terminating_pair_leaves_the_rest_of_a_file)
{
    const program p = GetParam();
    const std::string many = repeat("1 1\n", 16383);  // 65532 bytes: past one buffer
    const struct {
        std::string before, rest;
    } table[] = {
        {"1 2\n0 0", "\n3 4\n"},
        {"5 -5", " rest of the line\nand more"},
        {"7 23\n-2147483648 -2147483648", ""},
        {many + "0 0", "\n3 4\n"},
        {many + many + "7 23\n0\n0", "\nleft " + repeat("x", 70000)},
    };
    for (const auto &t : table) {
        SCOPED_TRACE(t.before.substr(0, 20) + "... of " + std::to_string(t.before.size()) + " bytes");
        FILE *in = tmpfile(), *out = tmpfile();
        fwrite(t.before.data(), 1, t.before.size(), in);
        fwrite(t.rest.data(), 1, t.rest.size(), in);
        fflush(in);
        rewind(in);
        EXPECT_EQ(status_of(spawn(p.path, fileno(in), fileno(out), 2)), 0);
        // The same open file: its offset is where the program left it.
        std::string left;
        char buf[4096];
        for (ssize_t r; (r = read(fileno(in), buf, sizeof buf)) > 0;)
            left.append(buf, (size_t)r);
        EXPECT_TRUE(left == t.rest) << left.size() << " bytes left: " << left.substr(0, 40);
        fclose(in);
        fclose(out);
    }
}

// Lines of answers that fill the output buffer (64 KiB) many times over;
// the signed start takes the pair out of the batch it would have been in,
// so that p moves the answers' batches against the buffer's blocks.
std::string long_answers(int p)
{
    return repeat("2147483647 2147483646\n", p) + "+" + repeat("2147483647 2147483646\n", 3000);
}

// However the first failed write falls among the batches, the run stops
// there: one diagnostic, status 1, nothing written past the buffer.
TEST_P(each_program, failed_write_at_any_point)
{
    const program p = GetParam();
    for (int at : {0, 1, 400, 789, 790, 791, 797, 801, 1023, 1024, 1025, 1500}) {
        for (how h : {FULL, CLOSED}) {
            if (h == CLOSED && at != 797)  // the same path as FULL, another errno
                continue;
            SCOPED_TRACE(std::to_string(at) + (h == FULL ? " pairs, disk full" : " pairs, stdout closed"));
            outcome o = run(p.path, long_answers(at), h);
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.err, std::string(p.name) + ": write error: " +
                                 (h == FULL ? "No space left on device" : "Bad file descriptor") + "\n");
        }
    }
}

// A reader that takes k bytes and goes away, with SIGPIPE ignored: the
// program stops quietly with status 1, and the k bytes are the start of the
// whole answer.
TEST_P(each_program, reader_gone_after_k_bytes)
{
    const program p = GetParam();
    const std::string input = long_answers(797);
    const std::string whole = run(p.path, input).out;
    ASSERT_GT(whole.size(), 250000u);
    for (size_t k : {0, 1, 4095, 65535, 65536, 65537, 100000, 150000}) {
        SCOPED_TRACE(std::to_string(k) + " bytes read");
        outcome o = reader_gone_after(p.path, input, k);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.out, whole.substr(0, k));
    }
}

// A program whose standard input and output are pipes held by the test.
struct piped {
    int to, from;  // its standard input and output
    pid_t pid;

    piped(const char *prog, int out = -1)
    {
        int in[2], back[2];  // the program gets its own ends, and only those
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(back, O_CLOEXEC) != 0)
            abort();
        pid = spawn(prog, in[0], out < 0 ? back[1] : out, 2);
        close(in[0]);
        close(back[1]);
        to = in[1];
        from = back[0];
    }
    void send(const char *s) { EXPECT_EQ(write(to, s, strlen(s)), (ssize_t)strlen(s)); }
    int end()
    {
        close(to);
        close(from);
        return status_of(pid);
    }
};

// Someone typing pairs sees each answer before typing the next line.
TEST_P(each_program, answers_each_line_as_it_comes)
{
    piped p(GetParam().path);
    p.send("7 23\n");
    EXPECT_EQ(line_from(p.from), L7_23);
    p.send("23\n7\n");
    EXPECT_EQ(line_from(p.from), L23_7);
    EXPECT_EQ(p.end(), 0);
}

// A number may arrive in pieces, as from a pipe written a little at a time:
// the pieces make one number, however the reads fall.
TEST_P(each_program, numbers_split_across_reads)
{
    piped p(GetParam().path);
    for (const char *piece : {"7 2", "3\n1", "0 3\n", "-2147", "483648 -21474", "83648"}) {
        p.send(piece);
        usleep(50000);  // let the program read what came so far
    }
    close(p.to);
    p.to = -1;
    std::string out;
    for (std::string line; !(line = line_from(p.from)).empty();)
        out += line;
    EXPECT_EQ(out, L7_23 + "10 needs 0 steps, 3 needs 1 steps, they meet at 10\n");
    EXPECT_EQ(p.end(), 0);
}

// Input that comes a piece at a time, each piece read before the next is
// sent: a token cut by a read is one token, and diagnostics name the lines
// their items start on.
TEST_P(each_program, input_in_pieces)
{
    const program p = GetParam();
    const std::string name = p.name, range = "starts must be positive integers of at most 1300000000 digits";
    const std::string ones = "1 needs 0 steps, 1 needs 0 steps, they meet at 1\n";
    const struct {
        std::vector<std::string> pieces;
        std::string out, err;
    } table[] = {
        {{"0\n", "5\n0 6\n"}, "", "line 1: '0 5': " + range + "\n" + name + ": line 3: '0 6': " + range},
        // A wide start cut by a read, after one taken in a batch.
        {{"18446744073709551615 7 7 18446744", "073709551615\n7"},
         "18446744073709551615 needs 855 steps, 7 needs 8 steps, they meet at 40\n"
         "7 needs 8 steps, 18446744073709551615 needs 855 steps, they meet at 40\n",
         "line 2: '7': input ends inside a pair"},
        // Twenty digits at the very end of what was read, where the bytes
        // past it, left from an earlier read, are white space: the number
        // goes on.
        {{"1 1" + std::string(37, ' '), "1 1 7 12345678901234567890", "5 1 1 9\n"},
         ones + ones + big_reference("7", "123456789012345678905") + ones, "line 1: '9': input ends inside a pair"},
        // Ten digits at the very end of what was read: the number goes on.
        {{repeat("1 1\n", 5), "2 3 77 1234567890", "1 5\n"},
         repeat(ones, 5) + "2 needs 0 steps, 3 needs 6 steps, they meet at 2\n" +
             "77 needs 14 steps, 12345678901 needs 142 steps, they meet at 40\n",
         "line 6: '5': input ends inside a pair"},
    };
    for (const auto &t : table) {
        SCOPED_TRACE(t.pieces[0]);
        FILE *out = tmpfile(), *err = tmpfile();
        int in[2];
        ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
        pid_t pid = spawn(p.path, in[0], fileno(out), fileno(err));
        close(in[0]);
        for (const auto &piece : t.pieces) {
            EXPECT_EQ(write(in[1], piece.data(), piece.size()), (ssize_t)piece.size());
            usleep(100000);  // let the program read what came so far
        }
        close(in[1]);
        EXPECT_EQ(status_of(pid), 1);
        EXPECT_EQ(slurp(out), t.out);
        EXPECT_EQ(slurp(err), name + ": " + t.err + "\n");
    }
}

// Once an answer cannot be written, the program stops: it does not wait
// for input that no one will see answered.
TEST_P(each_program, failed_write_stops_the_run)
{
    int full = open("/dev/full", O_WRONLY);
    piped p(GetParam().path, full);
    close(full);
    p.send("7 23\n");
    int ws = 0;
    for (int i = 0; i < 100 && waitpid(p.pid, &ws, WNOHANG) == 0; i++)
        usleep(50000);
    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 1) << "still running with its input open";
    kill(p.pid, SIGKILL);
    p.end();
}

// A reader that stops early (| head) gets no complaint: the program is
// ended by SIGPIPE, or, where SIGPIPE is ignored, stops at the failed write.
TEST_P(each_program, closed_pipe_ends_quietly)
{
    const program p = GetParam();
    // Far more answers than a pipe holds (the programs make theirs 1 MiB).
    std::string input;
    for (int i = 0; i < 200000; i++)
        input += "1 1\n";
    for (bool sigpipe : {true, false}) {
        SCOPED_TRACE(sigpipe ? "SIGPIPE by default" : "SIGPIPE ignored");
        FILE *in = tmpfile(), *err = tmpfile();
        fwrite(input.data(), 1, input.size(), in);
        rewind(in);
        int from[2];
        ASSERT_EQ(pipe2(from, O_CLOEXEC), 0);
        pid_t pid = spawn(p.path, fileno(in), from[1], fileno(err), {}, sigpipe);
        close(from[1]);
        EXPECT_EQ(line_from(from[0]), "1 needs 0 steps, 1 needs 0 steps, they meet at 1\n");
        close(from[0]);
        EXPECT_EQ(status_of(pid), sigpipe ? 128 + SIGPIPE : 1);
        EXPECT_EQ(slurp(err), "");
        fclose(in);
    }
}

TEST_P(each_program, read_error_is_an_error)
{
    const program p = GetParam();
    int dir = open("/", O_RDONLY | O_DIRECTORY);
    FILE *out = tmpfile(), *err = tmpfile();
    int status = status_of(spawn(p.path, dir, fileno(out), fileno(err)));
    close(dir);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(slurp(out), "");
    EXPECT_EQ(slurp(err), std::string(p.name) + ": read error: Is a directory\n");
}

// Starts a process that writes head to a pipe, then filler for ever (until
// the reader goes away); returns the pipe's reading end.
int endless(const std::string &head, char filler)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        abort();
    if (fork() == 0) {
        signal(SIGPIPE, SIG_DFL);
        close(fds[0]);
        std::string more(4096, filler);
        if (write(fds[1], head.data(), head.size()) == (ssize_t)head.size())
            while (write(fds[1], more.data(), more.size()) > 0) {
            }
        _exit(0);
    }
    close(fds[1]);
    return fds[0];
}

// A token that can no longer be an integer ends the run at once, even when
// the input never ends: a stream of NULs, of letters, or of digits that
// turn into letters.
TEST_P(each_program, endless_token_ends_the_run)
{
    const program p = GetParam();
    std::string nuls;
    for (int i = 0; i < 32; i++)
        nuls += "\\x00";
    const struct {
        std::string head;
        char filler;
        std::string out, err;
    } table[] = {
        {"", '\0', "", "line 1: '" + nuls + "...': not an integer"},
        {"7 23\n", 'x', L7_23, "line 2: '" + std::string(32, 'x') + "...': not an integer"},
        {"7 23 12", 'z', L7_23, "line 1: '12" + std::string(30, 'z') + "...': not an integer"},
    };
    for (const auto &t : table) {
        SCOPED_TRACE(t.head + t.filler);
        int in = endless(t.head, t.filler);
        FILE *out = tmpfile(), *err = tmpfile();
        int status = status_of(spawn(p.path, in, fileno(out), fileno(err)));
        close(in);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(slurp(out), t.out);
        EXPECT_EQ(slurp(err), std::string(p.name) + ": " + t.err + "\n");
        wait(nullptr);  // the writer, ended by SIGPIPE
    }
}

// The command line is taken as the GNU tools take theirs: options before
// operands wherever they stand, the first option decides, and "--" ends the
// options. Nothing is read from standard input unless there are no
// arguments at all.
TEST_P(each_program, arguments)
{
    const program p = GetParam();
    const std::string name = p.name;
    const std::string usage = "Usage: " + name + " [-j N] < PAIRS\n", version = name + " " MEET_VERSION "\n";
    const std::string operand = "': no arguments are taken; pairs are read from standard input\n";
    const std::string unknown = "': unknown option\n", try_help = "Try '" + name + " --help' for more information.\n";
    const struct {
        std::vector<std::string> args;
        std::string out, err;  // out: the whole output, or the usage's first line
        int status;
    } table[] = {
        {{"--help"}, usage, "", 0},
        {{"--version"}, version, "", 0},
        {{"--help", "extra"}, usage, "", 0},
        {{"extra", "--help"}, usage, "", 0},
        {{"--version", "--help"}, version, "", 0},
        {{"--help", "--bogus"}, usage, "", 0},
        {{"--bogus", "--help"}, "", name + ": '--bogus" + unknown + try_help, 2},
        {{"-x"}, "", name + ": '-x" + unknown + try_help, 2},
        {{"extra", "-x", "--version"}, "", name + ": '-x" + unknown + try_help, 2},
        {{"--help=yes"}, "", name + ": '--help=yes': the option takes no value\n" + try_help, 2},
        {{"--version=x"}, "", name + ": '--version=x': the option takes no value\n" + try_help, 2},
        {{"pairs.txt"}, "", name + ": 'pairs.txt" + operand + try_help, 2},
        {{"a", "b"}, "", name + ": 'a" + operand + try_help, 2},
        {{"-"}, "", name + ": '-" + operand + try_help, 2},
        {{"--", "--help"}, "", name + ": '--help" + operand + try_help, 2},
        {{"a\x1b[2J"}, "", name + ": 'a\\x1b[2J" + operand + try_help, 2},
    };
    for (const auto &t : table) {
        SCOPED_TRACE(t.args[0] + (t.args.size() > 1 ? " " + t.args[1] : ""));
        outcome o = run(p.path, "7 23\n", SEPARATE, t.args);
        if (t.out == usage)
            EXPECT_EQ(o.out.rfind(usage, 0), 0u) << o.out;
        else
            EXPECT_EQ(o.out, t.out);
        EXPECT_EQ(o.err, t.err);
        EXPECT_EQ(o.status, t.status);
    }
    // "--" alone ends the options and leaves no operand: the pairs are read.
    EXPECT_EQ(run(p.path, "7 23\n", SEPARATE, {"--"}).out, L7_23);

    outcome help = run(p.path, "7 23\n", SEPARATE, {"--help"});
    for (const char *part : {"standard input", "A needs SA steps, B needs SB steps, they meet at M",
                             "up to 1300000000 digits", "2^10000000+1 or (2^2^30-1)*2^(5*10^11)", "m 2^k",
                             "Exit status", "2 for a wrong call"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    EXPECT_NE(help.out.find("man " + name + ", or from the source tree: man -l docs/" + name + ".1\n"),
              std::string::npos);
    EXPECT_EQ(help.out.find("they meet at 40"), std::string::npos) << "read its input";
}

// The usage and the version are output like any other: a write that fails
// is an error, and a reader that has gone away ends the run quietly.
TEST_P(each_program, failed_write_of_usage)
{
    const program p = GetParam();
    for (const char *arg : {"--help", "--version"}) {
        SCOPED_TRACE(arg);
        outcome full = run(p.path, "", FULL, {arg});
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, std::string(p.name) + ": write error: No space left on device\n");
        outcome closed = run(p.path, "", CLOSED, {arg});
        EXPECT_EQ(closed.status, 1);
        EXPECT_EQ(closed.err, std::string(p.name) + ": write error: Bad file descriptor\n");

        int from[2];
        ASSERT_EQ(pipe2(from, O_CLOEXEC), 0);
        close(from[0]);
        FILE *err = tmpfile();
        EXPECT_EQ(status_of(spawn(p.path, 0, from[1], fileno(err), {arg}, false)), 1);
        close(from[1]);
        EXPECT_EQ(slurp(err), "");
    }
}

INSTANTIATE_TEST_SUITE_P(, each_program, ::testing::ValuesIn(programs),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
