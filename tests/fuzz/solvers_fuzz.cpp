// Pairs of starts in: both programs, run whole in this process, write the
// reference's line for every pair. Each 17 bytes of input make a pair: one
// byte picks the range of both starts (so that small starts and those near
// the tables' bounds come up as often as the wide ones), and whether either
// start is widened past 2^64 (to 65 to 128 bits); sixteen give them.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "../reference.h"
#include "redirect.h"

int tabmeet_main(int argc, char **argv);
int markmeet_main(int argc, char **argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const uint64_t ranges[] = {~(uint64_t)0, 1000000, 3000000, 1000, 2147483647, 4294967296,
                                      1ull << 40, 2000000};
    std::string input, want;
    for (size_t i = 0; i + 17 <= size && i < 17 * 16; i += 17) {
        uint64_t range = ranges[data[i] & 7], x, y;
        memcpy(&x, data + i + 1, 8);
        memcpy(&y, data + i + 9, 8);
        uint64_t a = x % range + 1, b = y % range + 1;
        std::string ta = std::to_string(a), tb = std::to_string(b);
        if (data[i] & 0x18) {
            // (a / 2 + 1) * 2^64 + y, and so on: past 2^64 - 1, and in GMP.
            if (data[i] & 0x08)
                ta = decimal_text(((ref_value)(a >> 1) + 1) << 64 | y);
            if (data[i] & 0x10)
                tb = decimal_text(((ref_value)(b % 4096) + 1) << 64 | x);
            want += big_reference(ta, tb);
        } else {
            want += reference(a, b);
        }
        input += ta + " " + tb + "\n";
    }
    input += "0 0\n";
    for (auto program : {tabmeet_main, markmeet_main}) {
        captured c = redirected(input, [program] {
            char name[] = "meet", *argv[] = {name, nullptr};
            return program(1, argv);
        });
        if (c.out != want || c.status != 0 || !c.err.empty()) {
            fprintf(stderr, "input:\n%s\ngot:\n%s\nwanted:\n%s\n%s", input.c_str(), c.out.c_str(),
                    want.c_str(), c.err.c_str());
            abort();
        }
    }
    return 0;
}
