// The query driver, run in this process with a stand-in for the walks: a
// pair whose walk would pass 2^128 (too_high) gets no line; the pairs before
// it are answered, it is named, and the run ends with status 1. (No start
// below 2^64 gets there by the published records, so the programs cannot be
// made to show it.)
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "../common/meet.h"

namespace {

std::string contents(FILE *f)
{
    std::string s;
    rewind(f);
    for (int c; (c = getc(f)) != EOF;)
        s += (char)c;
    return s;
}

// Runs the driver on input, walking every pair to {1, 2, 3} except that the
// pair whose first start is fail sets too_high. Returns stdout and stderr,
// and the exit status in *status.
std::pair<std::string, std::string> drive(const std::string &input, uint64_t fail, int *status)
{
    FILE *in = tmpfile(), *out = tmpfile(), *err = tmpfile();
    fputs(input.c_str(), in);
    fflush(in);
    rewind(in);
    int keep[3] = {dup(0), dup(1), dup(2)};
    dup2(fileno(in), 0);
    dup2(fileno(out), 1);
    dup2(fileno(err), 2);
    begin("test");
    for (int n; (n = next_batch()) > 0; report_batch(n)) {
        for (int i = 0; i < n; i++) {
            qm[i] = {1, 2, 3};
            too_high = qa[i] == fail;
            if (too_high) {
                n = refuse(i);
                break;
            }
        }
    }
    *status = finish();
    for (int fd = 0; fd < 3; fd++) {
        dup2(keep[fd], fd);
        close(keep[fd]);
    }
    std::pair<std::string, std::string> got{contents(out), contents(err)};
    fclose(in);
    fclose(out);
    fclose(err);
    return got;
}

TEST(driver, pair_past_128_bits_ends_the_run)
{
    const std::string line = " needs 1 steps, 8 needs 2 steps, they meet at 3\n";
    const std::string refused = "test: '18446744073709551615 8': a value on the way would pass 2^128: no answer\n";
    const struct {
        std::string input, out, err;
    } table[] = {
        // In a batch with the pairs around it.
        {"7 8\n6 8\n18446744073709551615 8\n5 8\n4 8\n", "7" + line + "6" + line, refused},
        // Alone, after a rejected pair, through next_pair: nothing after it
        // is read.
        {"7 8\n0 5\n18446744073709551615 8\n5 8\n", "7" + line,
         "test: line 2: '0 5': starts must be from 1 to 18446744073709551615\n" + refused},
    };
    for (const auto &t : table) {
        SCOPED_TRACE(t.input);
        int status = 0;
        auto [out, err] = drive(t.input, 18446744073709551615u, &status);
        EXPECT_EQ(out, t.out);
        EXPECT_EQ(err, t.err);
        EXPECT_EQ(status, 1);
    }
}

}  // namespace
