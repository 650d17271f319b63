// Whether the current macroblock would leave a luma residual that quantises to almost nothing if it were coded as
// P_Skip, or as four direct 8x8 quadrants of a B macroblock. They read only the macroblock and the prediction they
// build in pred_buf.
#pragma once

#include <cstdint>

#include "h264/kernels/quantiser.h"
#include "h264/kernels/transform.h"

namespace orbu {

struct enc_context;

// Chroma is not looked at.
bool me_pskip_test(enc_context& enc);

// `cost` receives the SAD of the direct prediction plus its header, whatever the answer.
bool me_bdirect8x8_skip_test(enc_context& enc, int& cost);

// What me_inter_level gives a magnitude below the inter quantiser's threshold, which it does not quantise at all.
constexpr int ME_BELOW_THRESHOLD = -1;

// The level that the inter quantiser gives a coefficient of `magnitude` at position `pos` of its block.
inline int me_inter_level(int magnitude, int qp, int pos) {
    if (magnitude < quant_threshold_inter_tab[qp][pos]) return ME_BELOW_THRESHOLD;
    const int qbits = 15 + qp / 6;
    return static_cast<int>((int64_t{magnitude} * quant_mf_tab[qp][pos] + quant_round_inter_tab[qp][pos]) >> qbits);
}

// Calls visit(coefs) with the transform of each 4x4 residual block of a Columns x Rows region, in raster order, that
// quantises to some inter level at `qp`, and stops with false as soon as visit does. Each block is transformed one
// block ahead of its test, so that the test's wide reads do not wait for the transform's stores to reach memory.
template <int Columns, int Rows, class Visit>
bool me_for_each_levelled_block(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                                Visit visit) {
    constexpr int kBlocks = Columns * Rows;
    const auto transform = [&](int k, int16_t* coefs) {
        const int x = 4 * (k % Columns), y = 4 * (k / Columns);
        dct4x4_residual(src + y * src_stride + x, src_stride, pred + y * pred_stride + x, pred_stride, coefs);
    };
    alignas(16) int16_t coefs[2][BLOCK_COEFS];
    transform(0, coefs[0]);
    for (int k = 0; k < kBlocks; ++k) {
        int16_t* current = coefs[k & 1];
        if (k + 1 < kBlocks) transform(k + 1, coefs[(k + 1) & 1]);
        if (block_has_levels(current, qp, /*inter=*/true) && !visit(current)) return false;
    }
    return true;
}

}  // namespace orbu
