// Whether the current macroblock would leave a luma residual that quantises to almost nothing if it were coded as
// P_Skip, or as four direct 8x8 quadrants of a B macroblock. They read only the macroblock and the prediction they
// build in pred_buf.
#pragma once

#include <cstdint>

#include "h264/kernels/distortion.h"
#include "h264/kernels/quantiser.h"
#include "h264/kernels/transform.h"

namespace orbu {

struct enc_context;

// Chroma is not looked at.
bool me_pskip_test(enc_context& enc);

// `cost` receives the SAD of the direct prediction plus its header, whatever the answer.
bool me_bdirect8x8_skip_test(enc_context& enc, int& cost);

// The largest SAD of a 4x4 residual block whose transform is certain to quantise to no inter level at `qp`, so that
// the tests need not transform it.
int me_levelless_sad(int qp);

// Calls visit(coefs) with the transform of each 4x4 residual block of a Columns x Rows region, in raster order, that
// quantises to some inter level at `qp`, and stops with false as soon as visit does. Each block is transformed one
// block ahead of its test, so that the test's wide reads do not wait for the transform's stores to reach memory.
template <int Columns, int Rows, class Visit>
bool me_for_each_levelled_block(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int qp,
                                Visit visit) {
    constexpr int kBlocks = Columns * Rows;
    const int levelless_sad = me_levelless_sad(qp);
    const auto src_of = [&](int k) { return src + 4 * (k / Columns) * src_stride + 4 * (k % Columns); };
    const auto pred_of = [&](int k) { return pred + 4 * (k / Columns) * pred_stride + 4 * (k % Columns); };
    // The first block from k on whose SAD leaves room for a level, or kBlocks.
    const auto next_block = [&](int k) {
        while (k < kBlocks && sad_4x4(src_of(k), src_stride, pred_of(k), pred_stride) <= levelless_sad) ++k;
        return k;
    };
    alignas(16) int16_t coefs[2][BLOCK_COEFS];
    int slot = 0;
    int k = next_block(0);
    if (k < kBlocks) dct4x4_residual(src_of(k), src_stride, pred_of(k), pred_stride, coefs[slot]);
    while (k < kBlocks) {
        const int next = next_block(k + 1);
        if (next < kBlocks) dct4x4_residual(src_of(next), src_stride, pred_of(next), pred_stride, coefs[slot ^ 1]);
        if (block_has_levels(coefs[slot], qp, true) && !visit(coefs[slot])) return false;
        k = next;
        slot ^= 1;
    }
    return true;
}

}  // namespace orbu
