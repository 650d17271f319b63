// The long run of the decoder oracle: random configurations from consecutive seeds.
//
//   oracle_sweep [FIRST_SEED] [COUNT]
//
// Prints each configuration that FFmpeg does not decode to the reconstructed pictures, and a count at the end; the
// exit status says whether all held.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/random_config.h"

int main(int argc, char** argv) {
    const uint32_t first = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 1000;
    const int count = argc > 2 ? std::atoi(argv[2]) : 300;
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        const std::string failure = check_config(draw_config(first + uint32_t(i)));
        if (failure.empty()) continue;
        ++failed;
        std::printf("FAILED %s\n", failure.c_str());
        std::fflush(stdout);
    }
    std::printf("%d of %d configurations held\n", count - failed, count);
    return failed ? 1 : 0;
}
