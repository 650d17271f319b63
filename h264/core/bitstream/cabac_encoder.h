// The arithmetic encoder of CABAC (9.3.4 of ITU-T H.264) with the context variables of one slice.
#pragma once

#include <cstdint>

#include "h264/core/bitstream/bs_writer.h"
#include "h264/core/bitstream/cabac_tables.h"

namespace orbu {

struct cabac_encoder {
    uint8_t states[CABAC_CONTEXTS];  // context bytes: pStateIdx, with valMPS in bit 6
    int range;                       // codIRange, 9 bits
    int low;                         // codILow, 10 bits
    int bits_outstanding;
    bool first_bit;  // the first bit put after a reset is not written
};

// The context byte of (m, n) at a slice QP (9.3.1.1).
constexpr uint8_t cabac_context_state(cabac_init_pair pair, int qp) {
    int pre = ((pair.m * qp) >> 4) + pair.n;
    pre = pre < 1 ? 1 : pre > 126 ? 126 : pre;
    return static_cast<uint8_t>(pre <= 63 ? 63 - pre : (pre - 64) | 64);
}

// Sets the contexts of a model row for the slice QP, resets the engine and aligns the writer with one bits.
void cabac_init_contexts(cabac_encoder& cabac, int model_row, int qp, bs_writer& w);
void cabac_reset(cabac_encoder& cabac);

void cabac_put_bit(cabac_encoder& cabac, int bit, bs_writer& w);

inline void cabac_renorm(cabac_encoder& cabac, bs_writer& w) {
    while (cabac.range < 256) {
        if (cabac.low < 256) {
            cabac_put_bit(cabac, 0, w);
        } else if (cabac.low >= 512) {
            cabac.low -= 512;
            cabac_put_bit(cabac, 1, w);
        } else {
            cabac.low -= 256;
            ++cabac.bits_outstanding;
        }
        cabac.range <<= 1;
        cabac.low <<= 1;
    }
}

inline void cabac_encode_decision(cabac_encoder& cabac, int ctx, int bin, bs_writer& w) {
    uint8_t& state = cabac.states[ctx];
    const int lps = cabac_range_lps_tab[state][(cabac.range >> 6) & 3];
    cabac.range -= lps;
    if (bin != (state >> 6)) {
        cabac.low += cabac.range;
        cabac.range = lps;
        state = cabac_next_lps_tab[state];
    } else {
        state = cabac_next_mps_tab[state];
    }
    cabac_renorm(cabac, w);
}

// The n low bits of value, most significant first, each with the same context.
inline void cabac_encode_decisions(cabac_encoder& cabac, int ctx, uint32_t value, int n, bs_writer& w) {
    while (n-- > 0) cabac_encode_decision(cabac, ctx, (value >> n) & 1, w);
}

inline void cabac_encode_bypass(cabac_encoder& cabac, int bin, bs_writer& w) {
    cabac.low <<= 1;
    if (bin) cabac.low += cabac.range;
    if (cabac.low >= 1024) {
        cabac_put_bit(cabac, 1, w);
        cabac.low -= 1024;
    } else if (cabac.low < 512) {
        cabac_put_bit(cabac, 0, w);
    } else {
        cabac.low -= 512;
        ++cabac.bits_outstanding;
    }
}

inline void cabac_encode_bypass_bits(cabac_encoder& cabac, uint32_t value, int n, bs_writer& w) {
    while (n-- > 0) cabac_encode_bypass(cabac, (value >> n) & 1, w);
}

// With bin 1 the code ends, its last bit being the rbsp_stop_one_bit, and the engine restarts.
void cabac_encode_terminate(cabac_encoder& cabac, int bin, bs_writer& w);

// Bits that the engine will still write at most when it is flushed now.
inline int cabac_pending_bits(const cabac_encoder& cabac) { return cabac.bits_outstanding + 10; }

}  // namespace orbu
