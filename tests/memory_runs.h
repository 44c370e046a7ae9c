// Runs of a program under limits of data memory, held to what a run that
// runs out of memory owes (jobs_test, products_test).
#ifndef MEMORY_RUNS_H
#define MEMORY_RUNS_H

#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run.h"

// Runs of input with args under limits of data memory around the least
// that answers it all, each held to what a run that runs out of memory
// owes: the whole answer, or the start of it and one diagnostic, status 1.
// A threaded run does not take the same memory each time, so no limit is
// assumed to give the same outcome twice: every run is checked, those of
// the search for the least limit too, and the counts are of what was seen.
struct memory_scan {
    int runs = 0, short_runs = 0, kept = 0;  // kept: short runs that wrote answers
};

// Whether a run under a limit of memory failed before the program ran:
// the loader's status 127, or the kernel's SIGSEGV at exec, with nothing
// written.
inline bool not_loaded(const outcome &o)
{
    return o.out.empty() && (o.status == 127 || (o.status == 128 + SIGSEGV && o.err.empty()));
}

// Checks one run against whole, the answer with no limit; refusal is a
// diagnostic it may give instead of "out of memory".
inline void check_memory_run(const std::string &name, const outcome &whole, const outcome &o, memory_scan *seen,
                             const std::string &refusal = "")
{
    seen->runs++;
    if (o.status == 0) {
        EXPECT_TRUE(o.out == whole.out) << o.out.size() << " bytes against " << whole.out.size();
        EXPECT_EQ(o.err, "");
        return;
    }
    seen->short_runs++;
    seen->kept += !o.out.empty();
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err == name + ": out of memory\n" || (!refusal.empty() && o.err == refusal) ||
                (o.err.rfind(name + ": cannot start a thread: ", 0) == 0 && o.err.find('\n') == o.err.size() - 1))
        << o.err;
    EXPECT_TRUE(o.out == whole.out.substr(0, o.out.size())) << o.out.size() << " bytes";
}

// Searches for the least limit that answers input whole, to 64 KB, then
// runs it at steps of 64 KB below that, steps times: every run checked.
inline memory_scan scan_memory(const std::string &name, const std::string &path, const std::string &input,
                               const std::vector<std::string> &args, int steps, const std::string &refusal = "")
{
    const outcome whole = run(path, input, SEPARATE, {"-j1"});
    EXPECT_EQ(whole.status, 0);
    memory_scan seen;
    rlim_t loaded = RLIM_INFINITY;  // the least limit a run was seen to load in
    auto at = [&](rlim_t limit) {
        SCOPED_TRACE(std::to_string(limit >> 10) + " KB");
        outcome o = run(path, input, SEPARATE, args, limit);
        if (not_loaded(o)) {
            EXPECT_LT(limit, loaded) << "failed to load above a limit it ran in";
            return false;
        }
        loaded = limit < loaded ? limit : loaded;
        check_memory_run(name, whole, o, &seen, refusal);
        return o.status == 0;
    };
    rlim_t lo = 1 << 20, hi = 1024 << 20;
    EXPECT_TRUE(at(hi));
    while (hi - lo > 64 << 10) {
        rlim_t mid = (lo + hi) / 2;
        (at(mid) ? hi : lo) = mid;
    }
    for (int k = 1; k <= steps; k++)
        at(hi - ((rlim_t)k << 16));
    return seen;
}

#endif
