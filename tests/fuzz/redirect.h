// Runs a piece of a program in this process with its standard input, output
// and error on memory files, for the fuzzers.
#ifndef REDIRECT_H
#define REDIRECT_H

#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

struct captured {
    std::string out, err;
    int status;
};

inline std::string contents(int fd)
{
    std::string s;
    char buf[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        s.append(buf, (size_t)n);
    close(fd);
    return s;
}

// Feeds input to fn and returns what it wrote and returned.
template <typename F>
captured redirected(const std::string &input, F fn)
{
    static int report_fd = -1;
    if (report_fd < 0) {  // sanitizer reports keep the real stderr
        report_fd = dup(2);
        __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<intptr_t>(report_fd)));
    }
    int in = memfd_create("in", 0), out = memfd_create("out", 0), err = memfd_create("err", 0);
    if (in < 0 || out < 0 || err < 0 ||
        write(in, input.data(), input.size()) != (ssize_t)input.size())
        abort();
    lseek(in, 0, SEEK_SET);
    int keep[3] = {dup(0), dup(1), dup(2)};
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    int status = fn();
    for (int fd = 0; fd < 3; fd++) {
        dup2(keep[fd], fd);
        close(keep[fd]);
    }
    close(in);
    return {contents(out), contents(err), status};
}

#endif
