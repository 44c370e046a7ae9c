// Runs a built program as a user would: given standard input, collected
// standard output and error, and the exit status.
#ifndef RUN_H
#define RUN_H

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

struct outcome {
    std::string out, err;
    int status;  // the exit status, or 128 + the signal that ended it
};

enum how { SEPARATE, MERGED /* stderr into stdout */, FULL /* stdout on /dev/full */ };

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

inline outcome run(const std::string &prog, const std::string &input, how h = SEPARATE)
{
    FILE *in = tmpfile(), *out = tmpfile(), *err = tmpfile();
    fwrite(input.data(), 1, input.size(), in);
    fflush(in);
    rewind(in);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(120);  // a program that hangs fails instead of stalling the suite
        dup2(fileno(in), 0);
        if (h == FULL)
            dup2(open("/dev/full", O_WRONLY), 1);
        else
            dup2(fileno(out), 1);
        dup2(h == MERGED ? fileno(out) : fileno(err), 2);
        execl(prog.c_str(), prog.c_str(), (char *)nullptr);
        _exit(127);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    fclose(in);
    outcome o{slurp(out), slurp(err), 0};
    o.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    return o;
}

#endif
