// The floor for tabmeet's input and output: reads pairs as tabmeet does in
// the common case (plain decimal starts), and writes the bytes of ANSWERS,
// tabmeet's own output for the same input, as it goes. No program that
// reads those pairs and writes those lines can be much faster. Only for the
// benchmark; it trusts its input.
//
//   floor ANSWERS < PAIRS > OUT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static char in[1 << 16];

int main(int argc, char **argv)
{
    int fd = argc == 2 ? open(argv[1], O_RDONLY) : -1;
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        fprintf(stderr, "usage: floor ANSWERS < PAIRS\n");
        return 2;
    }
    size_t size = (size_t)st.st_size, done = 0;
    const char *out = size ? (const char *)mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : "";
    struct stat is;
    size_t total = fstat(0, &is) == 0 && S_ISREG(is.st_mode) ? (size_t)is.st_size : 0, got = 0;
    unsigned long long sum = 0, value = 0;
    for (ssize_t n; (n = read(0, in, sizeof in)) > 0;) {
        for (ssize_t i = 0; i < n; i++) {
            unsigned d = (unsigned)(unsigned char)in[i] - '0';
            if (d <= 9) {
                value = value * 10 + d;
            } else {
                sum += value;
                value = 0;
            }
        }
        // The share of the answers that the share of the input read so far
        // calls for, as tabmeet writes them while it reads.
        got += (size_t)n;
        size_t upto = total ? (size_t)((double)size * got / total) : 0;
        if (upto > size)
            upto = size;
        if (upto > done && write(1, out + done, upto - done) != (ssize_t)(upto - done))
            return 1;
        if (upto > done)
            done = upto;
    }
    if (done < size && write(1, out + done, size - done) != (ssize_t)(size - done))
        return 1;
    return sum == 42;  // keeps the parse from being optimised away
}
