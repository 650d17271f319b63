/*
 * Starts the arithmetic coder, turns its settled and outstanding bits into written ones, and ends
 * the code by flushing low, after which the engine restarts but the contexts keep their adapted
 * states.
 */
#include "h264/core/bitstream/cabac_encoder.h"

namespace orbu {

void cabac_reset(cabac_encoder& cabac) {
    cabac.range = 510;
    cabac.low = 0;
    cabac.bits_outstanding = 0;
    cabac.first_bit = true;
}

void cabac_init_contexts(cabac_encoder& cabac, int model_row, int qp, bs_writer& w) {
    const cabac_init_pair* pairs = cabac_init_tab[model_row];
    for (int ctx = 0; ctx < CABAC_CONTEXTS; ++ctx) cabac.states[ctx] = cabac_context_state(pairs[ctx], qp);
    cabac_reset(cabac);
    bs_align(w, fill_bit::one);  // cabac_alignment_one_bit
}

void cabac_put_bit(cabac_encoder& cabac, int bit, bs_writer& w) {
    if (cabac.first_bit) {
        cabac.first_bit = false;
    } else {
        bs_put_bit(w, bit);
    }
    // Outstanding bits are the inverse of the bit that settles them; 16 at a time stays within
    // bs_put_bits' limit of 17.
    const uint32_t outstanding = bit ? 0 : 0xFFFF;
    while (cabac.bits_outstanding > 0) {
        const int n = cabac.bits_outstanding < 16 ? cabac.bits_outstanding : 16;
        bs_put_bits(w, outstanding >> (16 - n), n);
        cabac.bits_outstanding -= n;
    }
}

void cabac_encode_terminate(cabac_encoder& cabac, int bin, bs_writer& w) {
    cabac.range -= 2;
    if (!bin) {
        cabac_renorm(cabac, w);
        return;
    }
    cabac.low += cabac.range;
    // A range of 2 makes cabac_renorm shift seven times, up to 256, before the last bits of low
    // are written.
    cabac.range = 2;
    cabac_renorm(cabac, w);
    cabac_put_bit(cabac, (cabac.low >> 9) & 1, w);
    bs_put_bits(w, ((cabac.low >> 7) & 3) | 1, 2);
    cabac_reset(cabac);
}

}  // namespace orbu
