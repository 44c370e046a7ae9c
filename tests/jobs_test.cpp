// --jobs: with N threads both programs write what one writes, byte for byte
// (standard output, the diagnostics, the exit status, the offset a
// terminating pair leaves), on every kind of input, in pieces, through a
// failed write, and at a terminal's pace; and the option's own faults.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "memory_runs.h"
#include "programs.h"
#include "run.h"

namespace {

const int job_counts[] = {1, 2, 3, 8, 16};

std::string repeat(const std::string &s, int n)
{
    std::string r;
    for (int i = 0; i < n; i++)
        r += s;
    return r;
}

std::string jobs_arg(int n)
{
    return "-j" + std::to_string(n);
}

// Pairs at random of every width, with rejected pairs, refused expressions
// and expressions among them; count pairs in all.
std::string mixed_pairs(int count, unsigned seed)
{
    std::mt19937_64 rng(seed);
    auto start = [&]() -> std::string {
        switch (rng() % 8) {
        case 0:
            return std::to_string(1 + rng() % 1000);
        case 1:
        case 2:
            return std::to_string(1 + rng() % 2147483647);
        case 3:
        case 4:
            return std::to_string(rng() | 1ull << 63);
        case 5: {  // above 2^64
            std::string s = std::to_string(1 + rng() % 9);
            for (int d = (int)(rng() % 30); d >= 0; d--)
                s += std::to_string(rng() % 10);
            return s + std::to_string(rng());
        }
        case 6: {
            // Past 2^64, answered by the reader; below, in the workers'
            // batches, named by their texts.
            static const char *const exprs[] = {"2^100+1", "(2^67-1)/3", "3*2^70+7", "10^30",        "2^64",
                                                "2^20+1",  "(2^40-1)/3", "7*9",      "2^63-1+2^63", "(((27)))"};
            return exprs[rng() % 10];
        }
        default:
            return std::to_string(1 + rng() % 1000000);
        }
    };
    std::string s;
    for (int i = 0; i < count; i++) {
        switch (rng() % 200) {
        case 0:
            s += "0 " + start();
            break;
        case 1:
            s += start() + " -7";
            break;
        case 2:
            s += "2^-1 " + start();  // refused alone, the run goes on
            break;
        default:
            s += start() + " " + start();
        }
        s += rng() % 3 ? "\n" : " ";
    }
    return s;
}


class jobs : public ::testing::TestWithParam<program> {};

// Whatever the input, -jN writes what -j1 writes, says what it says in the
// same order with the same line numbers, and ends with the same status.
TEST_P(jobs, same_as_one_job)
{
    const program p = GetParam();
    const std::string ones = repeat("1 1\n", 1500);
    // Two starts of 6,000 digits: their walks down go in two threads.
    const std::string long_a = "1" + repeat("7", 5999), long_b = "3" + repeat("1", 5999);
    std::string long_lines;
    for (uint64_t i = 0; i < 1100; i++)
        long_lines += std::to_string(~i) + "*1*1*1*1*1*1 " + std::to_string((1ull << 63) + i) + "*1*1*1*1*1*1\n";
    const struct {
        const char *name;
        std::string input;
    } table[] = {
        {"every width", mixed_pairs(3000, 1)},
        {"every width, then a bad token", mixed_pairs(2500, 2) + "\n12x 5\n7 23\n"},
        {"ends inside a pair", mixed_pairs(2100, 3) + " 7"},
        {"diagnostics between batches", ones + "0 5\n" + ones + "+0 -3\n" + ones + "2^-3 4\n" + ones},
        {"big pairs among batches", ones + long_a + " " + long_b + "\n" + ones + "2^100+1 2^90+1\n" + ones},
        {"only big pairs", long_b + " " + long_a + "\n" + "2^3000+1 3^2000\n" + long_a + " 7\n"},
        {"a token cut by the buffer's end", repeat("2147483647 2147483646\n", 2978) + "12345678901234567890 " +
                                                 repeat("9", 40) + "\n" + ones},
        // A batch's lines, named by long texts, pass a job's 100 KB for
        // them: the rest goes on in its overflow, written before them.
        {"long lines", long_lines},
        {"nothing", ""},
    };
    for (const auto &t : table) {
        SCOPED_TRACE(t.name);
        outcome one = run(p.path, t.input, SEPARATE, {"-j1"});
        ASSERT_TRUE(!one.out.empty() || t.input.empty());
        for (int n : job_counts) {
            SCOPED_TRACE(jobs_arg(n));
            outcome o = run(p.path, t.input, SEPARATE, {jobs_arg(n)});
            EXPECT_EQ(o.status, one.status);
            EXPECT_TRUE(o.out == one.out) << o.out.size() << " bytes against " << one.out.size();
            EXPECT_EQ(o.err, one.err);
        }
    }
}

// A terminating pair at a batch's edges (BATCH is 1024 pairs) and inside
// one: nothing after it is answered, and a file is left just past it.
// One long start's walk with helpers for its products (with more than one
// job) writes what it writes alone: starts of tens of thousands of digits,
// one long and one short, both long, and with powers of two held as counts.
TEST_P(jobs, long_walks_with_helpers)
{
    const program p = GetParam();
    std::mt19937_64 rng(77);
    std::string digits = "9";
    for (int i = 0; i < 30000; i++)
        digits += (char)('0' + rng() % 10);
    const std::string input = "2^2^17-1 1\n" + digits + " 7\n3^30000+2 5^20000*2^9\n(2^70000+1)*3 2^69999-1\n" +
                              "(2^2^15-1)*2^(10^9) 3*2^(10^9)\n2^2^16+1 (2^2^16+1)*2^5\n";
    outcome one = run(p.path, input, SEPARATE, {"-j1"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.err, "");
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 6);
    for (int n : {2, 3, 8}) {
        SCOPED_TRACE(jobs_arg(n));
        outcome o = run(p.path, input, SEPARATE, {jobs_arg(n)});
        EXPECT_EQ(o.status, 0);
        EXPECT_TRUE(o.out == one.out) << o.out.substr(0, 300) << "\nagainst\n" << one.out.substr(0, 300);
        EXPECT_EQ(o.err, "");
    }
}

// Runs prog with args on input from a file: what it writes, its status,
// and what is left in the file for the next reader.
struct left_over {
    std::string out, left;
    int status;
};

left_over run_on_file(const char *prog, const std::string &input, const std::vector<std::string> &args)
{
    FILE *in = tmpfile(), *out = tmpfile();
    fwrite(input.data(), 1, input.size(), in);
    fflush(in);
    rewind(in);
    left_over o;
    o.status = status_of(spawn(prog, fileno(in), fileno(out), 2, args));
    char buf[4096];
    for (ssize_t r; (r = read(fileno(in), buf, sizeof buf)) > 0;)
        o.left.append(buf, (size_t)r);
    o.out = slurp(out);
    fclose(in);
    return o;
}

TEST_P(jobs, terminating_pair_leaves_the_rest_of_a_file)
{
    const program p = GetParam();
    const std::string rest = "\n3 4\n" + repeat("5 6\n", 3000);
    for (int k : {0, 1, 500, 1023, 1024, 1025, 2047, 2048, 3000}) {
        for (const char *end : {"0 0", "5 -5"}) {
            const std::string before = repeat("1 1\n", k) + "27 30\n" + end;
            SCOPED_TRACE(std::to_string(k) + " pairs, then " + end);
            for (int n : job_counts) {
                SCOPED_TRACE(jobs_arg(n));
                const left_over o = run_on_file(p.path, before + rest, {jobs_arg(n)});
                EXPECT_EQ(o.status, 0);
                EXPECT_TRUE(o.left == rest) << o.left.size() << " bytes left";
                EXPECT_EQ(o.out, repeat("1 needs 0 steps, 1 needs 0 steps, they meet at 1\n", k) +
                                     "27 needs 95 steps, 30 needs 2 steps, they meet at 46\n");
            }
        }
    }
}

// Runs prog with args on input sent in pieces through a pipe, each piece
// after the program has had time to take the one before and wait for more;
// standard error goes where h says (SEPARATE or MERGED).
outcome pieces_through_pipe(const char *prog, const std::vector<std::string> &pieces,
                            const std::vector<std::string> &args, how h)
{
    FILE *out = tmpfile(), *err = tmpfile();
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        abort();
    pid_t pid = spawn(prog, in[0], fileno(out), h == MERGED ? fileno(out) : fileno(err), args);
    close(in[0]);
    // A run that ends early (a bad token) leaves the rest unread: the
    // writes that find no reader fail, and are let go.
    signal(SIGPIPE, SIG_IGN);
    for (const auto &piece : pieces) {
        for (size_t at = 0; at < piece.size();) {
            ssize_t w = write(in[1], piece.data() + at, piece.size() - at);
            if (w <= 0)
                break;
            at += (size_t)w;
        }
        usleep(30000);
    }
    close(in[1]);
    int status = status_of(pid);
    return {slurp(out), slurp(err), status};
}

// Input that comes a little at a time: the same answers and diagnostics,
// however the pieces fall against the batches.
TEST_P(jobs, input_in_pieces)
{
    const program p = GetParam();
    const std::string many = repeat("27 30\n", 2000);
    const std::vector<std::vector<std::string>> table = {
        {"7 2", "3\n1", "0 3\n0 5\n", "18446744073709551615 7 7 18446744", "073709551615\n", many, "2^100+1 3\n",
         many.substr(0, 5001), many.substr(5001), "x\n"},
        {many, "0", " 5\n", many, "12 ", "2^70", "+1\n", "3"},
        {"1 1\n", "2 2\n", "3 3\n", many + "4", "\n4\n", "5 -5\n6 6\n"},
    };
    for (const auto &pieces : table) {
        SCOPED_TRACE(pieces[0]);
        outcome one = pieces_through_pipe(p.path, pieces, {"-j1"}, SEPARATE);
        ASSERT_FALSE(one.out.empty());
        for (int n : {2, 3, 8, 16}) {
            SCOPED_TRACE(jobs_arg(n));
            outcome o = pieces_through_pipe(p.path, pieces, {jobs_arg(n)}, SEPARATE);
            EXPECT_EQ(o.status, one.status);
            EXPECT_TRUE(o.out == one.out) << o.out.size() << " bytes against " << one.out.size() << ", "
                                          << first_difference(o.out, one.out);
            EXPECT_EQ(o.err, one.err);
        }
    }
}

// Each kind of item at every offset across the edge of the first block:
// the reader reads the input into blocks of whole pairs, the first of them
// from the first KiB (before it knows how long a pair takes), and the
// items past a block's last whole pair begin the next. The item's pair is
// cut at each of its bytes, with the tokens before it even and odd in
// number, and whatever each item is (taken in a job or answered by the
// reader, said, or the end of the run), -jN writes what -j1 writes, in the
// same order, and a terminating pair leaves a file just past it.
void items_across_the_edge_of_a_block(const program &p)
{
    SCOPED_TRACE(p.path);
    const char *const items[] = {"18446744073709551615 3", "(2^64-1)/5 7",  "2^100+1 3", "0 5",
                                 "+0007 2147483647",       "12x 5",         "5 -5"};
    const std::string after = "\n" + repeat("27 30\n", 300);
    for (const char *item : items) {
        for (bool odd : {false, true}) {
            for (int d = -26; d <= 2; d++) {
                // Pairs of "1 1", then spaces, so that the item begins at
                // byte 1024 + d; an odd count of tokens before it pairs
                // "9" with its first.
                const size_t at = (size_t)(1024 + d), lead = odd ? 2 : 0;
                std::string before = repeat("1 1\n", (at - lead) / 4 - 1);
                before += std::string(at - lead - before.size(), ' ') + (odd ? "9 " : "");
                const std::string input = before + item + (odd ? " 9" : "") + after;
                SCOPED_TRACE(std::string(item) + (odd ? ", odd," : ",") + " at byte " + std::to_string(at));
                const outcome one = run(p.path, input, MERGED, {"-j1"});
                ASSERT_FALSE(one.out.empty());
                for (int n : {2, 3, 8, 16}) {
                    SCOPED_TRACE(jobs_arg(n));
                    outcome o = run(p.path, input, MERGED, {jobs_arg(n)});
                    EXPECT_EQ(o.status, one.status);
                    EXPECT_TRUE(o.out == one.out) << o.out.size() << " bytes against " << one.out.size();
                }
                if (std::string(item) != "5 -5" || odd)
                    continue;
                for (int n : {2, 16}) {
                    const left_over o = run_on_file(p.path, input, {jobs_arg(n)});
                    EXPECT_EQ(o.status, 0);
                    EXPECT_TRUE(o.left == after) << o.left.size() << " bytes left, " << jobs_arg(n);
                }
            }
        }
    }
}

// (tabmeet's builds alone: the reader is the same in both programs, and
// markmeet takes a thousand times as long a pair.)
TEST(jobs_of_tabmeet, items_across_the_edge_of_a_block)
{
    for (const program &p : programs) {
        if (std::string(p.name) == "tabmeet")
            items_across_the_edge_of_a_block(p);
    }
}

// Answers that fill the output buffer many times over, a signed start moving
// the batches against the buffer's blocks (as in contract_test).
std::string long_answers(int at)
{
    return repeat("2147483647 2147483646\n", at) + "+" + repeat("2147483647 2147483646\n", 6000);
}

// However the first failed write falls while the workers are busy: one
// diagnostic, status 1.
TEST_P(jobs, failed_write_at_any_point)
{
    const program p = GetParam();
    for (int at : {0, 1, 790, 1023, 1024, 1025, 2900, 5000}) {
        for (how h : {FULL, CLOSED}) {
            for (int n : {2, 3, 8}) {
                SCOPED_TRACE(std::to_string(at) + (h == FULL ? " pairs, disk full, " : " pairs, stdout closed, ") +
                             jobs_arg(n));
                outcome o = run(p.path, long_answers(at), h, {jobs_arg(n)});
                EXPECT_EQ(o.status, 1);
                EXPECT_EQ(o.err, std::string(p.name) + ": write error: " +
                                     (h == FULL ? "No space left on device" : "Bad file descriptor") + "\n");
            }
        }
    }
}

// However little memory there is, with one thread or more: the whole
// answer, or the start of it and one diagnostic, status 1; never a crash or
// a hang. (The limits start a little above where the program can be
// loaded at all: markmeet's table is 8 MB. A thread's stack counts, at
// 8 MB.)
TEST_P(jobs, memory_runs_out_at_any_point)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own memory passes the limits";
#endif
    const program p = GetParam();
    const bool marks = std::string(p.name) == "markmeet";
    std::string input;
    for (int i = 1; i <= 1100; i++)  // two batches
        input += std::to_string(i * 7919 % 1000000 + 1) + " " + std::to_string(i * 104729 % 2147483647 + 1) + "\n";
    input += "12345678901234567890123 7\n1 1\n";  // answered by the reader
    const outcome whole = run(p.path, input);
    ASSERT_EQ(whole.status, 0);
    memory_scan seen;
    for (int n : {1, 2, 3}) {
        for (rlim_t mb = marks ? 12 : 2; mb <= (marks ? 51 : 24); mb += marks ? 3 : 1) {
            SCOPED_TRACE(std::to_string(mb) + " MB, " + jobs_arg(n));
            check_memory_run(p.name, whole, run(p.path, input, SEPARATE, {jobs_arg(n)}, mb << 20), &seen);
        }
    }
    EXPECT_GT(seen.short_runs, 0);              // the limits reach below what a run takes
    EXPECT_GT(seen.runs - seen.short_runs, 0);  // and above
}

// Memory that runs out inside GMP: while a long literal is made a number,
// while an expression is worked out, and while a big pair walks down, each
// after a pair already answered. From the least memory that answers the
// whole input down, in steps of 64 KB, every run ends as a run that ran out
// of memory elsewhere does: the answers so far, one diagnostic, status 1;
// never GMP's own abort. With -j2 as with -j1.
TEST_P(jobs, memory_runs_out_inside_gmp)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own memory passes the limits";
#endif
    const program p = GetParam();
    const std::string inputs[] = {"7 23\n" + std::string(400000, '3') + " 5\n",  // a literal
                                  "7 23\n3^300000*5^200000 5\n",                 // an expression
                                  "7 23\n2^400000+1 3\n"};                       // a big pair's walk
    // (An expression is refused before it is worked out where the memory
    // it takes cannot be had.)
    const std::string refusal = std::string(p.name) + ": line 2: '2^400000+1': the expression needs too much memory\n";
    for (const std::string &input : inputs) {
        for (int n : {1, 2}) {
            SCOPED_TRACE(input.substr(5, 20) + ", " + jobs_arg(n));
            memory_scan seen = scan_memory(p.name, p.path, input, {jobs_arg(n)}, 16, refusal);
            EXPECT_GT(seen.kept, 0);  // the answer made before memory ran out is written
        }
    }
}

// A reader that takes k bytes and goes away, with SIGPIPE ignored: a quiet
// status 1, and the k bytes are the start of what one job writes.
TEST_P(jobs, reader_gone_after_k_bytes)
{
    const program p = GetParam();
    const std::string input = long_answers(797);
    const std::string whole = run(p.path, input, SEPARATE, {"-j1"}).out;
    ASSERT_GT(whole.size(), 250000u);
    for (size_t k : {0, 1, 4095, 65537, 150000, 250000}) {
        for (int n : {2, 8}) {
            SCOPED_TRACE(std::to_string(k) + " bytes read, " + jobs_arg(n));
            outcome o = reader_gone_after(p.path, input, k, {jobs_arg(n)});
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.err, "");
            EXPECT_TRUE(o.out == whole.substr(0, k)) << o.out.size() << " bytes";
        }
    }
}

// Someone typing pairs to -j2 sees each answer before typing the next line,
// a rejected pair's diagnostic too.
TEST_P(jobs, answers_each_line_as_it_comes)
{
    const program p = GetParam();
    int in[2], back[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(back, O_CLOEXEC), 0);
    pid_t pid = spawn(p.path, in[0], back[1], back[1], {"-j2"});
    close(in[0]);
    close(back[1]);
    const struct {
        const char *line, *answer;
    } table[] = {
        {"7 23\n", "7 needs 8 steps, 23 needs 7 steps, they meet at 40\n"},
        {"23\n7\n", "23 needs 7 steps, 7 needs 8 steps, they meet at 40\n"},
        {"0 5\n", ": line 4: '0 5': starts must be positive integers of at most 1300000000 digits\n"},
        {"27 30\n", "27 needs 95 steps, 30 needs 2 steps, they meet at 46\n"},
    };
    for (const auto &t : table) {
        SCOPED_TRACE(t.line);
        ASSERT_EQ(write(in[1], t.line, strlen(t.line)), (ssize_t)strlen(t.line));
        std::string got = line_from(back[0]);
        EXPECT_EQ(got, t.answer[0] == ':' ? p.name + std::string(t.answer) : std::string(t.answer));
    }
    close(in[1]);
    close(back[0]);
    EXPECT_EQ(status_of(pid), 1);
}

// The option in every form, and its faults: a wrong call, status 2.
TEST_P(jobs, arguments)
{
    const program p = GetParam();
    const std::string name = p.name, reason = "the number of jobs must be a whole number from 0 to 1024",
                      tail = "\nTry '" + name + " --help' for more information.\n";
    const struct {
        std::vector<std::string> args;
        std::string err;  // empty: the pair is answered
    } table[] = {
        {{"-j2"}, ""},
        {{"-j", "3"}, ""},
        {{"--jobs", "2"}, ""},
        {{"--jobs=8"}, ""},
        {{"--jobs=0"}, ""},
        {{"--jo=0002"}, ""},
        {{"-j2", "-j1"}, ""},
        {{"--jobs=x"}, "'--jobs=x': " + reason},
        {{"--jobs="}, "'--jobs=': " + reason},
        {{"-j", "x"}, "'-j x': " + reason},
        {{"--jobs", "-1"}, "'--jobs -1': " + reason},
        {{"-j+2"}, "'-j+2': " + reason},
        {{"-j1025"}, "'-j1025': " + reason},
        {{"-j99999999999999999999999"}, "'-j99999999999999999999999': " + reason},
        {{"-j2 "}, "'-j2 ': " + reason},
        {{"-j"}, "'-j': the option needs a value"},
        {{"--jobs"}, "'--jobs': the option needs a value"},
        {{"-j2", "extra"}, "'extra': no arguments are taken; pairs are read from standard input"},
        {{"-jx", "--help"}, "'-jx': " + reason},
        {{"-j2", "--bogus"}, "'--bogus': unknown option"},
    };
    for (const auto &t : table) {
        SCOPED_TRACE(t.args[0]);
        outcome o = run(p.path, "7 23\n", SEPARATE, t.args);
        if (t.err.empty()) {
            EXPECT_EQ(o.status, 0);
            EXPECT_EQ(o.out, "7 needs 8 steps, 23 needs 7 steps, they meet at 40\n");
            EXPECT_EQ(o.err, "");
        } else {
            EXPECT_EQ(o.status, 2);
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(o.err, name + ": " + t.err + tail);
        }
    }
    // --help after --jobs shows the usage, which names the option and what
    // each thread costs.
    outcome help = run(p.path, "", SEPARATE, {"-j2", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("-j, --jobs=N"), std::string::npos);
    EXPECT_NE(help.out.find(name == "markmeet" ? "a table of 8 MB" : "about 1.4 MB"), std::string::npos);
}

// The ring of jobs at its edges. A run with N threads keeps 2N + 2 jobs in
// its ring; the reader stops reading ahead where the ring is full, answers a
// job itself while it waits, writes every job before whatever it says or
// answers itself, and empties the ring before it waits for input. The tests
// here drive those moments and hold the run to what -j1 writes, byte for
// byte, whichever way the threads fall (where memory runs out, to the start
// of it and one diagnostic).

// The jobs in the ring of a run with n threads.
int ring_of(int n)
{
    return 2 * n + 2;
}

// text, then white space to the end of the 64 KiB block it ends in (the
// input buffer's size): read from a file, each block is one read, so that
// the reader's batches end where the blocks' texts do.
std::string block(const std::string &text)
{
    const size_t size = 1 << 16;
    std::string s = text + std::string(size - 1 - text.size() % size, ' ');
    return s + "\n";
}

// Input for `count` jobs of pairs of starts near 2^64, per_block pairs to a
// block. The reader takes the first pair of a block alone, reading on past
// the white space before it (a job of one pair), and the rest of the block
// as the next job: two jobs a block, and a block of one pair for an odd
// count.
std::string jobs_of_wide_pairs(int count, int per_block, unsigned seed)
{
    std::mt19937_64 rng(seed);
    std::string s;
    for (int made = 0; made < count; made += 2) {
        std::string text;
        for (int i = count - made == 1 ? per_block - 1 : 0; i < per_block; i++)
            text += std::to_string(rng() | 1ull << 63) + " " + std::to_string(rng() | 1ull << 63) + "\n";
        s += block(text);
    }
    return s;
}

// Jobs answered far more slowly than they are read, so that the ring fills:
// markmeet clears a table of 8 MB for each pair, and takes 2 pairs a block;
// tabmeet, a thousand times as fast, 1,000 (the builds with the low ceiling
// walk many of them again in GMP; the one with the ceiling at 2^128 answers
// them about as fast as it reads them, and fills the ring only at times).
std::string slow_jobs(const program &p, int count, unsigned seed)
{
    return jobs_of_wide_pairs(count, std::string(p.name) == "markmeet" ? 2 : 1000, seed);
}


// What the reader meets after k jobs have been queued, for k at the ring's
// edges: none queued (empty), one, one short of full, full, and one past;
// read from a file (the reader never waits for input) and from a pipe that
// pauses just before it (the reader writes every job before it waits). The
// jobs after it fill the ring again. Standard error is merged into standard
// output, so that each diagnostic's place among the answers is held too.
TEST_P(jobs, ring_full_empty_and_one_from_either)
{
    const program p = GetParam();
    // A big pair whose line passes the reader's 64 KiB output buffer.
    const std::string wide_line = "1" + std::string(34000, '0') + "1 3" + std::string(34000, '0') + "7\n";
    const struct {
        const char *name;
        std::string item;
        bool more;  // the input goes on after it
    } items[] = {
        {"a rejected pair", "0 5\n", true},
        {"a refused expression", "2^-1 7\n", true},
        {"a big pair", "2^100+1 3\n", true},
        {"a big pair whose line passes 64 KiB", wide_line, true},
        {"a pair of expressions", "(2^40-1)/3 7*9\n", true},
        {"a bad token", "12x 5\n", true},
        {"a terminating pair", "5 -5\n", true},
        {"input that ends inside a pair", "7", false},
        {"the end of input", "", false},
    };
    for (const auto &t : items) {
        for (int n : {2, 3, 8}) {
            const int ring = ring_of(n);
            for (int k : {0, 1, ring - 1, ring, ring + 1}) {
                const std::string before = slow_jobs(p, k, (unsigned)k);
                const std::string rest = (t.item.empty() ? "" : block(t.item)) +
                                         (t.more ? slow_jobs(p, ring + 1, 99) : "");
                for (bool paused : {false, true}) {
                    SCOPED_TRACE(std::string(t.name) + " after " + std::to_string(k) + " jobs, " +
                                 (paused ? "after a pause, " : "") + jobs_arg(n));
                    outcome one, o;
                    if (paused) {
                        one = pieces_through_pipe(p.path, {before, rest}, {"-j1"}, MERGED);
                        o = pieces_through_pipe(p.path, {before, rest}, {jobs_arg(n)}, MERGED);
                    } else {
                        one = run(p.path, before + rest, MERGED, {"-j1"});
                        o = run(p.path, before + rest, MERGED, {jobs_arg(n)});
                    }
                    ASSERT_TRUE(!one.out.empty() || before.empty());
                    EXPECT_EQ(o.status, one.status);
                    EXPECT_TRUE(o.out == one.out) << o.out.size() << " bytes against " << one.out.size();
                }
            }
        }
    }
}

// A block of 950 pairs whose starts are named by texts of 32 bytes, the
// most a start's text may be: lines of 114 bytes or more, so that the 949
// of its second job pass the job's 100 KB.
std::string block_of_long_lines(void)
{
    std::string s;
    for (uint64_t i = 0; i < 950; i++)
        s += std::to_string(~i) + "*1*1*1*1*1*1 " + std::to_string((1ull << 63) + i) + "*1*1*1*1*1*1\n";
    return block(s);
}

// A job whose lines pass its buffer goes on in its overflow (jobs.h); the
// same slot holds another job a ring later, whose lines may pass it again
// or not.
TEST_P(jobs, lines_past_a_job_buffer_around_the_ring)
{
    const program p = GetParam();
    const std::string overflowing = block_of_long_lines();
    ASSERT_EQ(overflowing.size(), 1u << 16);
    for (int n : {2, 3, 8}) {
        SCOPED_TRACE(jobs_arg(n));
        const int ring = ring_of(n);
        const std::string input = overflowing + jobs_of_wide_pairs(ring, 2, 1) + overflowing + overflowing +
                                  jobs_of_wide_pairs(ring - 1, 2, 2) + overflowing + jobs_of_wide_pairs(2 * ring, 2, 3);
        outcome one = run(p.path, input, SEPARATE, {"-j1"});
        ASSERT_EQ(one.status, 0);
        outcome o = run(p.path, input, SEPARATE, {jobs_arg(n)});
        EXPECT_EQ(o.status, 0);
        EXPECT_TRUE(o.out == one.out) << o.out.size() << " bytes against " << one.out.size();
        EXPECT_EQ(o.err, "");
    }
}

// Runs prog with SIGPIPE ignored, its output into a socket with small
// buffers that is read in full but for a pause of a tenth of a second as
// each offset in pauses is reached, and closed once stop bytes are read:
// while the reader of the program's output pauses, its writes wait, and the
// workers answer every job queued and wait for more.
outcome read_with_pauses(const char *prog, const std::string &input, const std::vector<size_t> &pauses,
                         size_t stop, const std::vector<std::string> &args)
{
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        abort();
    int small = 4096;
    setsockopt(sv[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    FILE *in = tmpfile(), *err = tmpfile();
    fwrite(input.data(), 1, input.size(), in);
    fflush(in);
    rewind(in);
    pid_t pid = spawn(prog, fileno(in), sv[1], fileno(err), args, false);
    close(sv[1]);
    std::string got;
    char buf[4096];
    size_t next = 0;
    for (;;) {
        while (next < pauses.size() && got.size() >= pauses[next]) {
            usleep(100000);
            next++;
        }
        size_t want = sizeof buf;
        if (next < pauses.size() && pauses[next] - got.size() < want)
            want = pauses[next] - got.size();
        if (stop - got.size() < want)
            want = stop - got.size();
        if (want == 0)
            break;
        ssize_t r = read(sv[0], buf, want);
        if (r <= 0)
            break;
        got.append(buf, (size_t)r);
    }
    // Gone: the program's next write fails, and one it waits in fails too,
    // with EPIPE. (A socket closed with bytes unread would fail a write that
    // waits with ECONNRESET instead.)
    shutdown(sv[0], SHUT_RD);
    int status = status_of(pid);
    close(sv[0]);
    fclose(in);
    return {got, slurp(err), status};
}

// A reader of the output that stops reading for a while, at the start, at
// a job's edge or inside one, then reads on to the end or goes away: the
// program's writes wait meanwhile, its workers answer every job queued and
// wait, and the run ends as -j1's does, with the same bytes.
TEST_P(jobs, output_read_with_pauses)
{
    const program p = GetParam();
    const bool marks = std::string(p.name) == "markmeet";
    // 40 jobs; markmeet's of 16 pairs a block, so that its lines, too, pass
    // what the socket holds many times over.
    const std::string input = jobs_of_wide_pairs(40, marks ? 16 : 1000, 7) + "0 5\n" + jobs_of_wide_pairs(9, 2, 8);
    const size_t all = std::string::npos;
    const outcome whole = run(p.path, input, SEPARATE, {"-j1"});
    ASSERT_GT(whole.out.size(), 20000u);
    const size_t half = whole.out.size() / 2, job_edge = whole.out.find('\n') + 1;
    const struct {
        std::vector<size_t> pauses;
        size_t stop;
    } table[] = {
        {{0}, all},
        {{0, job_edge, half}, all},
        {{0}, 0},
        {{0, job_edge}, job_edge},
        {{0, 4096}, 12345},
        {{half}, half + 100},
        {{whole.out.size() - 1}, all},
    };
    for (const auto &t : table) {
        SCOPED_TRACE("pauses at " + std::to_string(t.pauses.back()) + ", " +
                     (t.stop == all ? std::string("read to the end") : "gone after " + std::to_string(t.stop)));
        const outcome one = read_with_pauses(p.path, input, t.pauses, t.stop, {"-j1"});
        ASSERT_EQ(one.out, whole.out.substr(0, t.stop));
        for (int n : {2, 3, 8}) {
            SCOPED_TRACE(jobs_arg(n));
            outcome o = read_with_pauses(p.path, input, t.pauses, t.stop, {jobs_arg(n)});
            EXPECT_EQ(o.status, one.status);
            EXPECT_TRUE(o.out == one.out) << o.out.size() << " bytes against " << one.out.size();
            EXPECT_EQ(o.err, one.err);
        }
    }
}

// Memory that runs out once the reader has answered jobs itself (a full
// ring): while it reads a long literal after them, and while the lines of
// jobs past their buffers go on in their overflows, in whichever thread.
TEST_P(jobs, memory_runs_out_after_the_reader_answers_jobs)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own memory passes the limits";
#endif
    const program p = GetParam();
    const bool marks = std::string(p.name) == "markmeet";
    for (int n : {2, 3, 8}) {
        const int ring = ring_of(n);
        struct row {
            const char *name;
            std::string input;
        };
        std::vector<row> table = {
            {"a long literal", slow_jobs(p, ring + 1, 5) + "7 " + std::string(400000, '3') + "\n" + slow_jobs(p, 3, 6)},
        };
        // (markmeet takes a millisecond a pair: a ring of jobs of 950 pairs,
        // run again for each step, would take it minutes.)
        if (!marks)
            table.push_back({"lines past their jobs' buffers", repeat(block_of_long_lines(), ring + 2)});
        for (const auto &t : table) {
            SCOPED_TRACE(std::string(t.name) + ", " + jobs_arg(n));
            memory_scan seen = scan_memory(p.name, p.path, t.input, {jobs_arg(n)}, 16);
            EXPECT_GT(seen.short_runs, 0);  // the search went below what a run takes
            EXPECT_GT(seen.kept, 0);        // and some run that ran out wrote the answers before
        }
    }
}

// Memory that runs out while threads beside the reader work for one big
// pair: the helpers of a long walk, and the walk of a second long start.
// However many threads fail at once, the run ends once, by the reader:
// one diagnostic, after every answer made before it (one of them once came
// twice, from two threads, and the answers the reader held were lost); no
// big pair is begun once a job before it has found no memory; a side walk
// whose thread cannot be had is walked after the other, never left out.
TEST_P(jobs, memory_runs_out_beside_the_reader)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own memory passes the limits";
#endif
    const program p = GetParam();
    const std::string inputs[] = {"7 23\n27 30\n2^2^21-1 1\n5 5\n",  // helpers
                                  "7 23\n2^20000+1 3\n2^20000+1 2^20001+1\n5 5\n"};  // a side walk
    for (const std::string &input : inputs) {
        for (int n : {2, 3, 8, 16}) {
            SCOPED_TRACE(input.substr(11, 20) + ", " + jobs_arg(n));
            memory_scan seen = scan_memory(p.name, p.path, input, {jobs_arg(n)}, 16);
            EXPECT_GT(seen.short_runs, 0);
        }
    }
}

// With hardly any memory at all, from the least in which the program loads
// up: never std::terminate or another crash of the program's own, only its
// answers, "out of memory" or "cannot start a thread", once. (Below the
// least, the loader fails before the program runs: status 127, or a
// SIGSEGV from the kernel with nothing written.)
TEST_P(jobs, almost_no_memory)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own memory passes the limits";
#endif
    const program p = GetParam();
    const std::string name = p.name;
    for (const std::string input : {"", "7 23\n"}) {
        const outcome whole = run(p.path, input, SEPARATE, {"-j1"});
        for (int n : {2, 3, 8}) {
            SCOPED_TRACE("\"" + input.substr(0, 4) + "\", " + jobs_arg(n));
            rlim_t loaded = 0;  // the least limit in which the program ran
            memory_scan seen;
            for (rlim_t limit = 256 << 10;; limit += 64 << 10) {
                SCOPED_TRACE(std::to_string(limit >> 10) + " KB");
                ASSERT_LT(limit, (rlim_t)512 << 20);
                outcome o = run(p.path, input, SEPARATE, {jobs_arg(n)}, limit);
                if (not_loaded(o)) {
                    EXPECT_EQ(loaded, 0u) << "failed to load above a limit it ran in";
                    continue;
                }
                loaded = loaded ? loaded : limit;
                check_memory_run(name, whole, o, &seen);
                if (o.status == 0)
                    break;
            }
            EXPECT_GT(seen.short_runs, 0);
        }
    }
}

// Seconds that a run of prog on input takes, on the CPUs of set.
double seconds_on(const cpu_set_t &set, const char *prog, const std::string &input, const std::string &arg)
{
    cpu_set_t mine;
    sched_getaffinity(0, sizeof mine, &mine);
    sched_setaffinity(0, sizeof set, &set);  // the program's, from the fork on
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    outcome o = run(prog, input, SEPARATE, {arg});
    clock_gettime(CLOCK_MONOTONIC, &t1);
    sched_setaffinity(0, sizeof mine, &mine);
    EXPECT_EQ(o.status, 0);
    return (double)(t1.tv_sec - t0.tv_sec) + 1e-9 * (double)(t1.tv_nsec - t0.tv_nsec);
}

// A machine loaded with other work: the program runs on two CPUs, one of
// them kept busy by a loop of the test's own. A thread that waits for
// another gives the CPU away, and a product that the helper has not begun
// is made by the walker, so -j2 is not much slower than -j1 under the same
// load (where the walker and its helper spun for each other, it took 19
// times as long). The best of three runs each, so that other work on the
// machine weighs on both alike.
TEST_P(jobs, a_busy_cpu_is_not_waited_for)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's checks weigh on the threads' waits and not on GMP's products: the times "
                    "compared are not the program's";
#endif
    const program p = GetParam();
    cpu_set_t mine, two, busy;
    sched_getaffinity(0, sizeof mine, &mine);
    CPU_ZERO(&two);
    CPU_ZERO(&busy);
    for (int c = 0, n = 0; c < CPU_SETSIZE && n < 2; c++) {
        if (CPU_ISSET(c, &mine)) {
            CPU_SET(c, &two);
            if (n++ == 0)
                CPU_SET(c, &busy);
        }
    }
    if (CPU_COUNT(&two) < 2)
        GTEST_SKIP() << "one CPU: nothing to share";
    std::atomic<bool> done{false};
    std::thread loop([&] {
        pthread_setaffinity_np(pthread_self(), sizeof busy, &busy);
        while (!done.load(std::memory_order_relaxed)) {
        }
    });
    const std::string input = "7 23\n2^2^21-1 1\n";
    double one = 1e9, both = 1e9;
    for (int round = 0; round < 3; round++) {
        one = std::min(one, seconds_on(two, p.path, input, "-j1"));
        both = std::min(both, seconds_on(two, p.path, input, "-j2"));
    }
    done = true;
    loop.join();
    EXPECT_LT(both, 2 * one + 0.5) << "-j1 " << one << " s, -j2 " << both << " s";
}

// Threads that cannot all be started (1,023 stacks of megabytes each, in
// far less memory): the run says so once and stops before it reads
// anything; the threads that did start end with it.
TEST_P(jobs, threads_that_cannot_start)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own memory passes the limits";
#endif
    const program p = GetParam();
    const std::string name = p.name;
    // The ring of -j1024 takes about 400 MB, which it has.
    for (rlim_t mb : {600, 1000}) {
        SCOPED_TRACE(std::to_string(mb) + " MB");
        outcome o = run(p.path, "7 23\n", SEPARATE, {"-j1024"}, mb << 20);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err.rfind(name + ": cannot start a thread: ", 0), 0u) << o.err;
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    }
}

INSTANTIATE_TEST_SUITE_P(, jobs, ::testing::ValuesIn(programs), [](const auto &info) {
    return std::string(info.param.name) + (strstr(info.param.path, "low_ceiling") ? "_low_ceiling" : "");
});

}  // namespace
