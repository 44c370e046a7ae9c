// Runs a built program as a user would: given standard input, collected
// standard output and error, and the exit status.
#ifndef RUN_H
#define RUN_H

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct outcome {
    std::string out, err;
    int status;  // the exit status, or 128 + the signal that ended it
};

enum how { SEPARATE, MERGED /* stderr into stdout */, FULL /* stdout on /dev/full */, CLOSED /* no stdout */ };

inline std::string slurp(FILE *f)
{
    std::string s;
    char buf[1 << 16];
    rewind(f);
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
        s.append(buf, n);
    fclose(f);
    return s;
}

// Starts prog with in, out and err as its standard input, output and error,
// and args as its arguments. With sigpipe false it starts with SIGPIPE
// ignored, as it is under many services and some shells; data bounds the
// memory it may take for its data and heap (bytes).
inline pid_t spawn(const std::string &prog, int in, int out, int err,
                   const std::vector<std::string> &args = {}, bool sigpipe = true, rlim_t data = RLIM_INFINITY)
{
    std::vector<const char *> argv{prog.c_str()};
    for (const auto &arg : args)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // A program that hangs fails instead of stalling the suite; ten
        // minutes hold for the longest run on a machine ten times slower.
        alarm(600);
        rlimit limit = {data, data};  // the most data memory it may have
        setrlimit(RLIMIT_DATA, &limit);
        signal(SIGPIPE, sigpipe ? SIG_DFL : SIG_IGN);
        dup2(in, 0);
        if (out < 0)
            close(1);
        else
            dup2(out, 1);
        dup2(err, 2);
        execv(prog.c_str(), const_cast<char **>(argv.data()));
        _exit(127);
    }
    return pid;
}

// Waits for pid; returns its exit status, or 128 + the signal that ended it.
inline int status_of(pid_t pid)
{
    int ws = 0;
    waitpid(pid, &ws, 0);
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

// Runs prog on input, with at most data bytes of data memory.
inline outcome run(const std::string &prog, const std::string &input, how h = SEPARATE,
                   const std::vector<std::string> &args = {}, rlim_t data = RLIM_INFINITY)
{
    FILE *in = tmpfile(), *out = tmpfile(), *err = tmpfile();
    fwrite(input.data(), 1, input.size(), in);
    fflush(in);
    rewind(in);
    int full = open("/dev/full", O_WRONLY);
    pid_t pid = spawn(prog, fileno(in), h == FULL ? full : h == CLOSED ? -1 : fileno(out),
                      h == MERGED ? fileno(out) : fileno(err), args, true, data);
    int status = status_of(pid);
    close(full);
    fclose(in);
    return {slurp(out), slurp(err), status};
}

// Where two outputs part, for a failure's message: the byte, and the line
// there in each.
inline std::string first_difference(const std::string &got, const std::string &want)
{
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        at++;
    size_t from = got.rfind('\n', at ? at - 1 : 0);
    from = from == std::string::npos || at == 0 ? 0 : from + 1;
    auto line = [&](const std::string &s) { return s.substr(from, s.find('\n', from) - from); };
    return got.size() == want.size() && at == got.size()
               ? std::string("no difference")
               : "byte " + std::to_string(at) + ": '" + line(got) + "' where '" + line(want) + "' was due";
}

// Reads a line from fd, waiting at most a minute for it (an answer held
// back waits for ever; a slow machine takes seconds).
inline std::string line_from(int fd)
{
    std::string s;
    pollfd pf{fd, POLLIN, 0};
    char c;
    while (poll(&pf, 1, 60000) == 1 && read(fd, &c, 1) == 1) {
        s += c;
        if (c == '\n')
            break;
    }
    return s;
}

// Runs prog with SIGPIPE ignored, its output into a socket with small
// buffers read by a reader that takes k bytes and goes away, so that the
// write that fails comes soon after the k-th byte: out is what the reader
// took.
inline outcome reader_gone_after(const std::string &prog, const std::string &input, size_t k,
                                 const std::vector<std::string> &args = {})
{
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        abort();
    int small = 4096;
    setsockopt(sv[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    FILE *in = tmpfile(), *err = tmpfile();
    fwrite(input.data(), 1, input.size(), in);
    rewind(in);
    pid_t pid = spawn(prog, fileno(in), sv[1], fileno(err), args, false);
    close(sv[1]);
    std::string got;
    char buf[4096];
    while (got.size() < k) {
        ssize_t r = read(sv[0], buf, k - got.size() < sizeof buf ? k - got.size() : sizeof buf);
        if (r <= 0)
            break;
        got.append(buf, (size_t)r);
    }
    close(sv[0]);
    int status = status_of(pid);
    fclose(in);
    return {got, slurp(err), status};
}

#endif
