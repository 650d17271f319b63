// The arithmetic encoder of CABAC (9.3.4) with its context variables.
#pragma once

#include <cstdint>

namespace orbu {

constexpr int CABAC_CONTEXTS = 399;

struct cabac_encoder {
    int range;
    int low;
    int bits_outstanding;
    bool first_bit;
    uint8_t states[CABAC_CONTEXTS];  // pStateIdx, with valMPS in bit 6
};

}  // namespace orbu
