// The four builds of the two programs that the threaded tests run: each
// program as it is built, and again with the ceiling of the 128-bit walks
// at 2^66, so that wide pairs go on in GMP inside the workers' batches (and
// a giant walk splits its products from 256 bits on).
#ifndef PROGRAMS_H
#define PROGRAMS_H

#include <ostream>

struct program {
    const char *name, *path;
};
inline const program programs[] = {{"tabmeet", TABMEET},
                                   {"markmeet", MARKMEET},
                                   {"tabmeet", TABMEET_LOW_CEILING},
                                   {"markmeet", MARKMEET_LOW_CEILING}};

// Keeps gtest from printing the parameters byte by byte in test listings.
inline void PrintTo(const program &p, std::ostream *os)
{
    *os << p.path;
}

#endif
