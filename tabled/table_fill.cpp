// table_fill: makes tabmeet's table when tabmeet is built.
//
//   table_fill FILE
//
// Tables the remaining distance (steps to 1) of every value up to
// TABLE_BOUND on the trajectories of the starts 1 to TABLE_STARTS, -1
// elsewhere (table.h), and writes the table to FILE as TABLE_ENTRIES
// little-endian 32-bit words, 4,004,044 bytes, for table.S to embed in
// tabmeet. A build tool: it is not installed. Exits 0 when FILE is complete,
// and 1 with a diagnostic when it cannot be written, leaving no FILE behind
// (it writes FILE.tmp and renames it), so that the build stops there.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "../common/walk.h"
#include "table.h"

enum { N = TABLE_BOUND };

// v[n] is the remaining distance of n, or -1 where it is not known.
static int32_t v[TABLE_ENTRIES];

// Returns the remaining distance of c, tabling it and that of every value
// within the bound on the way down.
static int go(uint64_t c)
{
    if (c == 1)
        return v[1] = 0;
    if (c <= N && v[c] >= 0)
        return v[c];
    int r = go(step(c)) + 1;
    if (c <= N)
        v[c] = r;
    return r;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: table_fill FILE\n");
        return 2;
    }
    memset(v, 0xFF, sizeof v);
    for (int i = 1; i <= TABLE_STARTS; i++)
        go(i);

    // Little-endian whatever the byte order of the machine that builds.
    static unsigned char bytes[4 * TABLE_ENTRIES];
    for (size_t i = 0; i < TABLE_ENTRIES; i++)
        for (int k = 0; k < 4; k++)
            bytes[4 * i + k] = (unsigned char)((uint32_t)v[i] >> (8 * k));

    const std::string file = argv[1], tmp = file + ".tmp";
    auto failed = [&](const std::string &what, int e) {
        fprintf(stderr, "table_fill: cannot write '%s': %s\n", what.c_str(), strerror(e));
        remove(tmp.c_str());
        return 1;
    };
    FILE *f = fopen(tmp.c_str(), "wb");
    if (!f)
        return failed(tmp, errno);
    bool wrote = fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
    int e = errno;
    if (fclose(f) != 0 && wrote) {
        wrote = false;
        e = errno;
    }
    if (!wrote)
        return failed(tmp, e);
    if (rename(tmp.c_str(), file.c_str()) != 0)
        return failed(file, errno);
    return 0;
}
