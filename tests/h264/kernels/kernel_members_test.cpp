// Every member of every slot, held against the plain member on random and extreme blocks.
#include <algorithm>
#include <array>
#include <gtest/gtest.h>

#include "h264/kernels/block_statistics.h"
#include "h264/kernels/deblock_edges.h"
#include "h264/kernels/distortion.h"
#include "h264/kernels/inter_prediction.h"
#include "h264/kernels/intra16x16.h"
#include "h264/kernels/planes.h"
#include "h264/kernels/quantiser.h"
#include "h264/kernels/registry.h"
#include "h264/kernels/transform.h"
#include "tests/support/kernel_harness.h"

using namespace orbu;

namespace {

// Alignment first, then margin: 16-byte alignment and no samples around the block.
constexpr BlockLayout kAligned = {16, 0};

// Source rows whose intra coding at qp 51 against the prediction 255 - source takes the inverse transform's final
// sums beyond 16 bits.
constexpr uint8_t kWrappingSource[4][4] = {{0, 255, 255, 0}, {255, 255, 255, 0}, {0, 255, 255, 255}, {0, 255, 0, 0}};

/// A source block and a prediction for it; now and then the block above that wraps 16-bit sums.
struct residual_pair {
    SampleBlock src, pred;
};

// The prediction is usually drawn close to the source, which keeps residuals small as in real
// coding. One trial in six overwrites both blocks with the wrapping pattern, where a source of 255
// meets a prediction of 0 and a source of 0 meets 255, so that all sixteen residuals are 255 or
// -255.
residual_pair residual_blocks(KernelTrial& trial) {
    residual_pair pair = {trial.samples(4, 4), {}};
    pair.pred = trial.samples_near(pair.src);
    if (trial.one_in(6)) {
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                pair.src.at(x, y) = kWrappingSource[y][x];
                pair.pred.at(x, y) = static_cast<uint8_t>(255 - kWrappingSource[y][x]);
            }
        }
    }
    return pair;
}

// Half the draws come from the short list and half from the whole H.264 range of 0 to 51. The
// scaling tables of H.264 repeat every six steps of qp, so pairs such as 5 and 6 or 11 and 12 fall
// on both sides of a repeat. The bounds of between are inclusive, so 0 to 8 must match the nine
// entries of the list.
int some_qp(KernelTrial& trial) {
    constexpr int kTelling[] = {0, 5, 6, 11, 12, 28, 42, 43, 51};
    return trial.one_in(2) ? kTelling[trial.between(0, 8)] : trial.between(0, 51);
}

/// Dequantised coefficients as the encoder makes them, or any 16-bit values at all.
int16_t* coefficients(KernelTrial& trial) {
    int16_t* coefs = trial.scattered<int16_t>(BLOCK_COEFS);
    // Arbitrary values reach sums that quantised blocks may not. They return at once, because the
    // forward transform below would overwrite them.
    if (trial.one_in(3)) {
        for (int i = 0; i < BLOCK_COEFS; ++i) coefs[i] = static_cast<int16_t>(trial.between(INT16_MIN, INT16_MAX));
        return coefs;
    }
    const residual_pair pair = residual_blocks(trial);
    // The plain transform prepares the input by name rather than through the dct4x4_residual slot,
    // so the coefficients do not depend on which member that slot holds.
    dct4x4_residual_c(pair.src.data, pair.src.stride, pair.pred.data, pair.pred.stride, coefs);
    int16_t levels[BLOCK_COEFS];
    uint8_t runs[BLOCK_COEFS];
    // Only coefs is wanted here, which the call leaves dequantised in place; the levels and runs
    // are dropped.
    quantise_block(coefs, some_qp(trial), trial.one_in(2), trial.one_in(2), levels, runs);
    return coefs;
}

template <int W, int H>
void add_average(KernelHarness& harness, const char* name) {
    // Registers the slot with a lambda that draws fresh arguments for a trial and makes the call.
    // The other add functions follow the same pattern. Drawing b near a gives averages of similar
    // samples, as two predictions of one block would be.
    harness.add(name, avg<W, H>, [](KernelTrial& trial) {
        const SampleBlock a = trial.samples(W, H), b = trial.samples_near(a), dst = trial.samples(W, H);
        trial.call(avg<W, H>, a.data, a.stride, b.data, b.stride, dst.data, dst.stride);
    });
}

// Half the draws take an end of the range or a value beside 0 or 64. The range is not symmetric in
// a signed byte: -128 fits one and 128 does not, so a member that narrows the scale to 8 bits
// would differ at 128.
int some_scale(KernelTrial& trial) {
    constexpr int kTelling[] = {-128, -1, 0, 1, 63, 64, 65, 127, 128};
    return trial.one_in(2) ? kTelling[trial.between(0, 8)] : trial.between(-128, 128);
}

int some_offset(KernelTrial& trial) {
    // One draw in four is an end of the range, -128 or 127 with equal chance; the rest are uniform
    // over the same range.
    return trial.one_in(4) ? trial.one_in(2) ? -128 : 127 : trial.between(-128, 127);
}

template <int W, int H>
void add_weight(KernelHarness& harness, const char* name) {
    harness.add(name, weight<W, H>, [](KernelTrial& trial) {
        const SampleBlock src = trial.samples(W, H);
        // Copying a SampleBlock gives a second handle on the same samples, so here the destination
        // is the source itself. A member that reads a source sample after writing over it would
        // then differ from the plain one.
        const SampleBlock dst = trial.one_in(3) ? src : trial.samples(W, H);  // in place, as the core weights
        trial.call(weight<W, H>, src.data, src.stride, some_scale(trial), some_offset(trial), dst.data, dst.stride);
    });
}

template <int W, int H>
void add_sad(KernelHarness& harness, const char* name) {
    harness.add(name, sad<W, H>, [](KernelTrial& trial) {
        // The first block of a 16x16 SAD is aligned, as every caller keeps it.
        const SampleBlock a = trial.samples(W, H, W == 16 && H == 16 ? kAligned : BlockLayout{});
        // Only the first block has an alignment requirement; this one asks for none, as motion
        // search may place a reference block anywhere.
        const SampleBlock b = trial.samples_near(a);
        trial.call(sad<W, H>, a.data, a.stride, b.data, b.stride);
    });
}

template <int W, int H>
void add_ssd(KernelHarness& harness, const char* name) {
    harness.add(name, ssd<W, H>, [](KernelTrial& trial) {
        const SampleBlock a = trial.samples(W, H), b = trial.samples_near(a);
        trial.call(ssd<W, H>, a.data, a.stride, b.data, b.stride);
    });
}

void add_prediction(KernelHarness& harness) {
    add_average<16, 16>(harness, "avg_16x16");
    add_average<16, 8>(harness, "avg_16x8");
    add_average<8, 16>(harness, "avg_8x16");
    add_average<8, 8>(harness, "avg_8x8");
    add_average<8, 4>(harness, "avg_8x4");
    add_weight<16, 16>(harness, "weight_16x16");
    add_weight<16, 8>(harness, "weight_16x8");
    add_weight<8, 16>(harness, "weight_8x16");
    add_weight<8, 8>(harness, "weight_8x8");
    add_weight<8, 4>(harness, "weight_8x4");
    harness.add("weight_wxh", weight_wxh, [](KernelTrial& trial) {
        // Covers multiples of 16, widths that leave a remainder of 8, and the empty widths 0 and
        // -16. Together with heights from -1 to 18 this includes calls that have nothing to
        // weight.
        constexpr int kWidths[] = {16, 32, 48, 24, 8, 0, -16};
        const int width = kWidths[trial.between(0, 6)], height = trial.between(-1, 18);
        // The blocks need at least one sample in each direction, but the kernel is still given the
        // raw sizes: width -16 with height -1 draws a 1x1 block and passes -16 and -1.
        const SampleBlock src = trial.samples(std::max(width, 1), std::max(height, 1));
        const SampleBlock dst = trial.one_in(3) ? src : trial.samples(src.width, src.height);
        trial.call(weight_wxh, src.data, src.stride, some_scale(trial), some_offset(trial), width, height, dst.data,
                   dst.stride);
    });
}

void add_statistics(KernelHarness& harness) {
    harness.add("pixel_activity_16x16", pixel_activity_16x16, [](KernelTrial& trial) {
        const SampleBlock block = trial.samples(16, 16);
        // The kernel has three separate outputs; they are laid side by side in one array of the
        // trial.
        uint32_t* out = trial.scattered<uint32_t>(3);
        trial.call(pixel_activity_16x16, block.data, block.stride, out, out + 1, out + 2);
    });
    harness.add("pixel_mean_16x16", pixel_mean_16x16, [](KernelTrial& trial) {
        const SampleBlock block = trial.samples(16, 16);
        trial.call(pixel_mean_16x16, block.data, block.stride);
    });
    harness.add("pixel_mean_8x8", pixel_mean_8x8, [](KernelTrial& trial) {
        const SampleBlock block = trial.samples(8, 8);
        trial.call(pixel_mean_8x8, block.data, block.stride);
    });
}

void add_distortion(KernelHarness& harness) {
    add_sad<16, 16>(harness, "sad_16x16");
    add_sad<16, 8>(harness, "sad_16x8");
    add_sad<8, 16>(harness, "sad_8x16");
    add_sad<8, 8>(harness, "sad_8x8");
    add_sad<4, 4>(harness, "sad_4x4");
    harness.add("sad_16x16_quadrants", sad_16x16_quadrants, [](KernelTrial& trial) {
        const SampleBlock a = trial.samples(16, 16), b = trial.samples_near(a);
        uint16_t* sums = trial.scattered<uint16_t>(4);
        trial.call(sad_16x16_quadrants, a.data, a.stride, b.data, b.stride, sums);
    });
    harness.add("sad_16x16_below", sad_16x16_below, [](KernelTrial& trial) {
        const SampleBlock a = trial.samples(16, 16), b = trial.samples_near(a);
        // A limit of -1 or 0 is met by whatever sum the first check finds, so those trials end
        // after the first rows. The wider range puts the limit both below and above the sums of
        // similar blocks.
        const int limit = trial.one_in(4) ? trial.between(-1, 1) : trial.between(0, 8000);  // stops at every check
        trial.call(sad_16x16_below, a.data, a.stride, b.data, b.stride, limit);
    });
    add_ssd<16, 16>(harness, "ssd_16x16");
    add_ssd<16, 8>(harness, "ssd_16x8");
    add_ssd<8, 16>(harness, "ssd_8x16");
    add_ssd<8, 8>(harness, "ssd_8x8");
    add_ssd<4, 4>(harness, "ssd_4x4");
}

// Serves three signatures with one body. Kernel is deduced from the slot, and if constexpr
// compiles only the matching call, since the others would not fit its parameters: the first kind
// also writes a reconstruction, the second two SSDs, and the rest end with the count.
template <class Kernel>
void add_encoder(KernelHarness& harness, const char* name, Kernel*& slot) {
    // The lambda runs long after this function has returned. Capturing the reference parameter by
    // reference binds to the slot it names, so this stays valid as long as the slot does, and the
    // call uses the pointer the slot holds at that moment.
    harness.add(name, slot, [&slot](KernelTrial& trial) {
        const residual_pair pair = residual_blocks(trial);
        const int qp = some_qp(trial);
        const bool field = trial.one_in(2);
        int16_t* levels = trial.scattered<int16_t>(BLOCK_COEFS);
        uint8_t* runs = trial.scattered<uint8_t>(BLOCK_COEFS);
        uint8_t* count = trial.scattered<uint8_t>(1);
        if constexpr (std::is_same_v<Kernel, block4x4_encode_kernel>) {
            const SampleBlock rec = trial.samples(4, 4);
            trial.call(slot, pair.src.data, pair.src.stride, pair.pred.data, pair.pred.stride, qp, field, levels, runs,
                       count, rec.data, rec.stride);
        } else if constexpr (std::is_same_v<Kernel, block4x4_encode_ssd_inter_kernel>) {
            uint32_t* ssds = trial.scattered<uint32_t>(2);
            trial.call(slot, pair.src.data, pair.src.stride, pair.pred.data, pair.pred.stride, qp, field, levels, runs,
                       count, ssds, ssds + 1);
        } else {
            trial.call(slot, pair.src.data, pair.src.stride, pair.pred.data, pair.pred.stride, qp, field, levels, runs,
                       count);
        }
    });
}

void add_transform(KernelHarness& harness) {
    harness.add("dct4x4_residual", dct4x4_residual, [](KernelTrial& trial) {
        const residual_pair pair = residual_blocks(trial);
        int16_t* coefs = trial.scattered<int16_t>(BLOCK_COEFS);
        trial.call(dct4x4_residual, pair.src.data, pair.src.stride, pair.pred.data, pair.pred.stride, coefs);
    });
    harness.add("idct4x4_add", idct4x4_add, [](KernelTrial& trial) {
        const int16_t* coefs = coefficients(trial);
        const SampleBlock pred = trial.samples(4, 4), rec = trial.samples(4, 4);
        trial.call(idct4x4_add, pred.data, pred.stride, coefs, rec.data, rec.stride);
    });
    harness.add("idct4x4_add_ssd", idct4x4_add_ssd, [](KernelTrial& trial) {
        const int16_t* coefs = coefficients(trial);
        // Here the prediction is drawn near the source, since the result is their distance after
        // the residual is added; the plain inverse transform above has no source to be near.
        const SampleBlock src = trial.samples(4, 4), pred = trial.samples_near(src);
        trial.call(idct4x4_add_ssd, src.data, src.stride, pred.data, pred.stride, coefs);
    });
    add_encoder(harness, "block4x4_encode_inter", block4x4_encode_inter);
    add_encoder(harness, "block4x4_encode_intra", block4x4_encode_intra);
    add_encoder(harness, "block4x4_encode_ssd_inter", block4x4_encode_ssd_inter);
    add_encoder(harness, "block4x4_encode_ssd_intra", block4x4_encode_ssd_intra);
}

void add_planes(KernelHarness& harness) {
    harness.add("hpel_filter", hpel_filter, [](KernelTrial& trial) {
        constexpr int kWidths[] = {16, 32, 48, 24, 8, 0};
        const int width = kWidths[trial.between(0, 5)], height = trial.between(0, 5);
        // The members read 2 samples left, 9 right, 2 rows above and 3 below.
        const SampleBlock src = trial.samples(std::max(width, 1), std::max(height, 1), {1, 10});
        // Rounds up to a multiple of 16 and adds 16 more, so a row written in whole groups of 16
        // stays within its stride. Width 24 with no extra gives (24 + 15) / 16 * 16 + 16 = 48, and
        // width 0 gives 16.
        const int stride = (width + trial.between(0, 40) + 15) / 16 * 16 + 16;
        const int plane = stride * std::max(height, 1);
        // The full-sample plane is optional: one trial in three passes null, and the members must
        // then produce the three half-sample planes alone.
        uint8_t* full = trial.one_in(3) ? nullptr : trial.array<uint8_t>(plane);
        uint8_t *horizontal = trial.array<uint8_t>(plane), *vertical = trial.array<uint8_t>(plane);
        uint8_t* centre = trial.array<uint8_t>(plane);
        const int work_entries = std::max(width, 0) + HPEL_WORK_ROW_EXTRA;
        int16_t* work = trial.array<int16_t>(work_entries);
        trial.call(hpel_filter, src.data, src.stride, width, height, full, horizontal, vertical, centre, stride, work);
        // The work row is scratch space in which members may leave different intermediate values,
        // so its contents are kept out of the comparison.
        trial.discard(work, work_entries);
    });
}

void add_intra(KernelHarness& harness) {
    harness.add("pred16x16_v", pred16x16_v, [](KernelTrial& trial) {
        // The margin of one sample holds the row above the block, from which the vertical
        // prediction is taken.
        const SampleBlock rec = trial.samples(16, 16, {1, 1});
        uint8_t* pred = trial.scattered<uint8_t>(256);
        trial.call(pred16x16_v, rec.data, rec.stride, pred);
    });
    const auto add_cost = [&](const char* name, intra16x16_cost_kernel*& slot) {
        // This inner lambda is kept until the harness runs, after add_intra has returned, so it
        // may capture the slot but nothing local to this function.
        harness.add(name, slot, [&slot](KernelTrial& trial) {
            const SampleBlock src = trial.samples(16, 16, kAligned), rec = trial.samples(16, 16, {1, 1});
            if (trial.one_in(4)) {  // the source as its own left neighbour, or as flat as the neighbours
                for (int y = 0; y < 16; ++y) {
                    // The choice is drawn for each sample, so a block mixes samples equal to the
                    // left neighbour of their row with samples equal to the one above their
                    // column. Many differences in the horizontal and vertical costs are then
                    // exactly zero.
                    for (int x = 0; x < 16; ++x) src.at(x, y) = trial.one_in(2) ? rec.at(-1, y) : rec.at(x, -1);
                }
            }
            trial.call(slot, src.data, src.stride, rec.data, rec.stride);
        });
    };
    add_cost("intra16x16_cost_v", intra16x16_cost_v);
    add_cost("intra16x16_cost_h", intra16x16_cost_h);
    add_cost("intra16x16_cost_dc", intra16x16_cost_dc);
}

void add_deblocking(KernelHarness& harness) {
    harness.add("deblock_chroma_h_inner", deblock_chroma_h_inner, [](KernelTrial& trial) {
        const SampleBlock block = trial.samples(8, 8);
        if (trial.one_in(3)) {  // steps across the edge of more than 181, whose squares leave 16 bits
            for (int x = 0; x < 8; ++x) {
                // The smallest step is 252 - 70 = 182, whose square 33124 is above the signed
                // 16-bit limit of 32767; 181 squared is 32761 and still fits.
                const int low = trial.between(0, 70), high = trial.between(252, 255);
                const bool rising = trial.one_in(2);
                // The two rows on each side of the edge are equal, so the differences within a
                // side are zero and pass any positive beta. Whether the edge is filtered then
                // depends on alpha.
                block.at(x, 2) = block.at(x, 3) = static_cast<uint8_t>(rising ? low : high);
                block.at(x, 4) = block.at(x, 5) = static_cast<uint8_t>(rising ? high : low);
            }
        }
        // H.264 filters only where the step is less than alpha, so a step of 182 needs an alpha of
        // at least 183. Without the high range few of the large steps above would get past that
        // comparison.
        const int alpha = trial.one_in(3) ? trial.between(182, 255) : trial.between(0, 255);
        const int beta = trial.one_in(3) ? trial.between(0, 255) : trial.between(0, 18);
        int16_t* tc0 = trial.scattered<int16_t>(16);
        for (int i = 0; i < 16; ++i) tc0[i] = static_cast<int16_t>(trial.between(-1, 25));
        // Half the trials replace all sixteen limits with -1 or 0, where the permitted change is
        // smallest.
        if (trial.one_in(2)) {
            for (int i = 0; i < 16; ++i) tc0[i] = static_cast<int16_t>(trial.between(-1, 0));
        }
        trial.call(deblock_chroma_h_inner, block.data, block.stride, alpha, beta, static_cast<const int16_t*>(tc0));
    });

    // The luma macroblock edges read three samples above or left of the block. Steps at the edges, and the flat
    // areas of samples(), take every branch of the normal filter; a strong first entry the other one.
    const auto add_luma_edges = [&](const char* name, deblock_kernel*& slot, bool mb_edge, bool vertical) {
        // The two flags are captured by value because the parameters are gone by the time the
        // harness runs; the slot is captured by reference and outlives it.
        harness.add(name, slot, [&slot, mb_edge, vertical](KernelTrial& trial) {
            const SampleBlock block = trial.samples(16, 16, {.margin = 4});
            if (trial.one_in(2)) {
                const int step = trial.between(-60, 60);
                for (int y = -4; y < 16; ++y) {
                    for (int x = -4; x < 16; ++x) {
                        // Among the negative coordinates only -4 has remainder 0, so the rule also
                        // holds in the margin: lines -4, 0, 4, 8 and 12 are shifted. This makes a
                        // step at each edge, across columns for the vertical slots and across rows
                        // for the others.
                        if ((vertical ? x : y) % 4 == 0)
                            block.at(x, y) = static_cast<uint8_t>(std::clamp(block.at(x, y) + step, 0, 255));
                    }
                }
            }
            // One trial in four goes beyond the byte range on both sides. A member that narrows
            // the threshold to 8 bits must still decide as the plain one does, for example filter
            // nothing at -2.
            const int alpha = trial.one_in(4) ? trial.between(-2, 300) : trial.between(4, 255);
            const int beta = trial.one_in(4) ? trial.between(-2, 300) : trial.between(2, 18);
            int16_t* tc0 = trial.scattered<int16_t>(16);
            for (int i = 0; i < 16; ++i) tc0[i] = static_cast<int16_t>(trial.between(-1, 25));
            // Only the macroblock edge slots are given the strong marker, as H.264 applies its
            // strongest filter only at macroblock edges. The other fifteen entries keep their
            // random values.
            if (mb_edge && trial.one_in(4)) tc0[0] = TC0_STRONG;
            trial.call(slot, block.data, block.stride, alpha, beta, static_cast<const int16_t*>(tc0));
        });
    };
    add_luma_edges("deblock_luma_h_mb_edge", deblock_luma_h_mb_edge, true, false);
    add_luma_edges("deblock_luma_h_inner", deblock_luma_h_inner, false, false);
    add_luma_edges("deblock_luma_v_mb_edge", deblock_luma_v_mb_edge, true, true);
    add_luma_edges("deblock_luma_v_inner", deblock_luma_v_inner, false, true);
}

TEST(KernelMembers, EveryMemberMatchesThePlainOneOnRandomAndExtremeBlocks) {
    // The add functions only register slots and their lambdas; the kernels are called from run,
    // which must therefore come last.
    KernelHarness harness(dsp_registry);
    add_prediction(harness);
    add_statistics(harness);
    add_distortion(harness);
    add_transform(harness);
    add_planes(harness);
    add_intra(harness);
    add_deblocking(harness);
    harness.run();
}

}  // namespace
