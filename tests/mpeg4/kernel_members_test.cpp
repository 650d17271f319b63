// Every member of the MPEG-4 dispatch list, held against its plain twin, and the kernels' own arithmetic.
#include <gtest/gtest.h>

#include "mpeg4/asp_dispatch.h"
#include "mpeg4/pixel_kernels.h"
#include "mpeg4/quantise.h"
#include "mpeg4/rate_model.h"
#include "tests/support/kernel_harness.h"

namespace {

// Checks the sample, interpolation and quantiser kernels in two ways. For random trials, the add_
// functions register a slot and a lambda that draws arguments from a KernelTrial and calls through
// that slot; run() follows once all are registered. The SSE2 intra quantiser is held against its
// plain version by direct calls. The other tests feed small inputs with results worked out by
// hand. Kernels such as asp_avg8 are reached through global slot pointers, which asp_kernels_init
// has to bind before a fixed-value test calls them.
int rounding(KernelTrial& trial) { return trial.between(0, 1); }

/// Coefficients as a forward transform leaves them, sparse or dense, now and then at the 16-bit extremes.
int16_t* coefficients(KernelTrial& trial, int count) {
    int16_t* c = trial.scattered<int16_t>(count);
    // The kind is drawn once per block, so a block has one character throughout. The last kind
    // holds nothing but INT16_MIN and INT16_MAX, which brings out overflow: the magnitude of
    // INT16_MIN, 32768, does not fit in 16 signed bits.
    const int kind = trial.between(0, 3);
    for (int i = 0; i < count; ++i) {
        switch (kind) {
            case 0: c[i] = static_cast<int16_t>(trial.between(-2048, 2047)); break;
            case 1: c[i] = static_cast<int16_t>(trial.one_in(8) ? trial.between(-300, 300) : 0); break;
            case 2: c[i] = static_cast<int16_t>(trial.between(-40, 40)); break;
            default: c[i] = static_cast<int16_t>(trial.one_in(2) ? INT16_MIN : INT16_MAX); break;
        }
    }
    return c;
}

// Slot is a reference to the kernel pointer variable, so the captureless lambda can name it and
// reads the pointer when a trial runs, not when the slot is added.
template <auto& Slot, int Size>
void add_average(KernelHarness& harness, const char* name) {
    harness.add(name, Slot, [](KernelTrial& trial) {
        const SampleBlock a = trial.samples(Size, Size), b = trial.samples_near(a);
        // The averaging kernels take no destination stride: their rows are packed, so Size * Size
        // bytes hold the result.
        uint8_t* dst = trial.array<uint8_t>(Size * Size);
        trial.call(Slot, dst, a.data, a.stride, b.data, b.stride);
    });
}

template <auto& Slot, int Size>
void add_copy(KernelHarness& harness, const char* name) {
    harness.add(name, Slot, [](KernelTrial& trial) {
        // The copy does take a destination stride, so the destination is drawn as a block that
        // brings its own.
        const SampleBlock src = trial.samples(Size, Size), dst = trial.samples(Size, Size);
        trial.call(Slot, dst.data, dst.stride, src.data, src.stride);
    });
}

/// The differences, with or without their SAD.
template <auto& Slot, int Size>
void add_difference(KernelHarness& harness, const char* name) {
    harness.add(name, Slot, [](KernelTrial& trial) {
        const SampleBlock src = trial.samples(Size, Size), ref = trial.samples_near(src);
        // Differences of two 8-bit samples run from -255 to 255, hence the 16-bit destination,
        // again packed without a stride.
        trial.call(Slot, trial.array<int16_t>(Size * Size), src.data, src.stride, ref.data, ref.stride);
    });
}

template <auto& Slot, int Size>
void add_sad(KernelHarness& harness, const char* name) {
    harness.add(name, Slot, [](KernelTrial& trial) {
        const SampleBlock src = trial.samples(Size, Size), ref = trial.samples_near(src);
        trial.call(Slot, src.data, src.stride, ref.data, ref.stride);
    });
}

/// Adding or putting the coefficients of an 8x8 block.
template <auto& Slot>
void add_block(KernelHarness& harness, const char* name) {
    harness.add(name, Slot, [](KernelTrial& trial) {
        const SampleBlock dst = trial.samples(8, 8);
        trial.call(Slot, dst.data, dst.stride, coefficients(trial, 64));
    });
}

void add_pixels(KernelHarness& harness) {
    add_average<asp_avg16, 16>(harness, "asp_avg16");
    add_average<asp_avg8, 8>(harness, "asp_avg8");
    add_copy<asp_copy16, 16>(harness, "asp_copy16");
    add_copy<asp_copy8, 8>(harness, "asp_copy8");
    add_difference<asp_diff16, 16>(harness, "asp_diff16");
    add_difference<asp_diff8, 8>(harness, "asp_diff8");
    add_difference<asp_diff16_sad, 16>(harness, "asp_diff16_sad");
    add_difference<asp_diff8_sad, 8>(harness, "asp_diff8_sad");
    add_sad<asp_sad16_half, 16>(harness, "asp_sad16_half");
    add_sad<asp_sad16, 16>(harness, "asp_sad16");
    add_sad<asp_sad8, 8>(harness, "asp_sad8");
    add_block<asp_add_block8>(harness, "asp_add_block8");
    add_block<asp_put_block8>(harness, "asp_put_block8");
    harness.add("asp_mean_dev16", asp_mean_dev16, [](KernelTrial& trial) {
        const SampleBlock src = trial.samples(16, 16);
        // The deviation is the return value and the mean comes back through the pointer, so one
        // int32_t is enough.
        trial.call(asp_mean_dev16, src.data, src.stride, trial.array<int32_t>(1));
    });
}

template <asp_hpel_kernel*& Slot, int Width, int Height>
void add_half_sample(KernelHarness& harness, const char* name) {
    harness.add(name, Slot, [](KernelTrial& trial) {
        // A half sample is averaged from a sample and its right or lower neighbour, so the source
        // is one column and one row larger than the result: 9x9 for 8x8. The horizontal and
        // vertical kernels need one of the two extras each; the shared helper supplies both.
        const SampleBlock src = trial.samples(Width + 1, Height + 1), dst = trial.samples(Width, Height);
        trial.call(Slot, dst.data, dst.stride, src.data, src.stride, rounding(trial));
    });
}

template <asp_hpel_work_kernel*& Slot>
void add_work_half_sample(KernelHarness& harness, const char* name) {
    harness.add(name, Slot, [](KernelTrial& trial) {
        // A 17x17 result needs 18x18 source samples. No destination stride is passed, because the
        // rows lie at the fixed spacing of the work buffer, starting from ASP_WORK_ORIGIN.
        const SampleBlock src = trial.samples(18, 18);
        uint8_t* work = trial.array<uint8_t>(ASP_WORK_SIZE);
        trial.call(Slot, work + ASP_WORK_ORIGIN, src.data, src.stride, rounding(trial));
    });
}

void add_interpolation(KernelHarness& harness) {
    add_half_sample<asp_hpel_h8, 8, 8>(harness, "asp_hpel_h8");
    add_half_sample<asp_hpel_v8, 8, 8>(harness, "asp_hpel_v8");
    add_half_sample<asp_hpel_hv8, 8, 8>(harness, "asp_hpel_hv8");
    add_half_sample<asp_hpel_h9, 9, 9>(harness, "asp_hpel_h9");
    add_half_sample<asp_hpel_v9, 9, 9>(harness, "asp_hpel_v9");
    add_work_half_sample<asp_hpel_h17>(harness, "asp_hpel_h17");
    add_work_half_sample<asp_hpel_v17>(harness, "asp_hpel_v17");
    add_work_half_sample<asp_hpel_hv17>(harness, "asp_hpel_hv17");
    harness.add("asp_qpel_h", asp_qpel_h, [](KernelTrial& trial) {
        // Source and destination are both whole work buffers with the same fixed stride, so the
        // call carries no stride at all.
        uint8_t* src = trial.array<uint8_t>(ASP_WORK_SIZE);
        uint8_t* dst = trial.array<uint8_t>(ASP_WORK_SIZE);
        trial.call(asp_qpel_h, dst, src, rounding(trial));
    });
    harness.add("asp_qpel_v", asp_qpel_v, [](KernelTrial& trial) {
        uint8_t* src = trial.array<uint8_t>(ASP_WORK_SIZE);
        uint8_t* dst = trial.array<uint8_t>(ASP_WORK_SIZE);
        trial.call(asp_qpel_v, dst, src, rounding(trial));
    });
    harness.add("asp_qpel_avg", asp_qpel_avg, [](KernelTrial& trial) {
        uint8_t* a = trial.array<uint8_t>(ASP_WORK_SIZE);
        uint8_t* b = trial.array<uint8_t>(ASP_WORK_SIZE);
        uint8_t* dst = trial.array<uint8_t>(ASP_WORK_SIZE);
        trial.call(asp_qpel_avg, dst, a, b, trial.between(1, 17), rounding(trial));
    });
}

void add_quantisers(KernelHarness& harness) {
    harness.add("asp_quant_zero_test", asp_quant_zero_test, [](KernelTrial& trial) {
        // 1 to 31 is the range of the MPEG-4 quantiser for 8-bit video; zero is not a legal value.
        trial.call(asp_quant_zero_test, coefficients(trial, 64), trial.between(1, 31), trial.between(0, 3));
    });
    harness.add("asp_quant_skip_test", asp_quant_skip_test, [](KernelTrial& trial) {
        // The skip test looks at a whole macroblock: four luma and two chroma blocks, 384
        // coefficients in one run.
        trial.call(asp_quant_skip_test, coefficients(trial, 6 * 64), trial.between(1, 31), trial.between(0, 3));
    });
    harness.add("asp_quant_inter", asp_quant_inter, [](KernelTrial& trial) {
        const int q = trial.between(1, 31), step = 2 * q;
        int32_t* words = trial.array<int32_t>(64);
        int16_t* dequant = trial.array<int16_t>(64);
        int16_t* work = trial.array<int16_t>(64);
        // A third of the trials put the threshold exactly at the step. The rest spread it from 1
        // to three steps, so for q = 5 it is 10 or anything from 1 to 30.
        const int threshold = trial.one_in(3) ? step : trial.between(1, 3 * step);
        // The dequantiser offset q - 1 + (q & 1) is q when q is odd and q - 1 when it is even,
        // which keeps rebuilt magnitudes odd. Level 1 gives 10 + 5 = 15 for q = 5 and 8 + 3 = 11
        // for q = 4.
        trial.call(asp_quant_inter, words, coefficients(trial, 64), dequant, step, threshold, trial.between(0, q),
                   asp_reciprocal(step), q - 1 + (q & 1), work, trial.between(0, 4));
        // The work array is scratch space, so what a member leaves in it is no part of the result
        // to be matched.
        trial.discard(work, 64);
    });
}

TEST(MpegKernels, EveryMemberMatchesItsPlainTwin) {
    KernelHarness harness(asp_dispatch_list);
    add_pixels(harness);
    add_interpolation(harness);
    add_quantisers(harness);
    harness.run();
}

// Both versions are called by name, so the comparison does not depend on what any slot is bound
// to. Each seed builds a fresh trial, and the failure message names it so that the case can be
// repeated.
TEST(MpegKernels, TheSse2IntraQuantiserMatchesThePlainOne) {
    orbu::cpu_flags flags = 0;
    orbu::cpu_detect_flags(&flags);
    // ASSERT ends the test here, before SSE2 instructions could run on a processor that lacks
    // them.
    ASSERT_TRUE(orbu::cpu_flags_test(&flags, orbu::CPU_HAS_SSE2)) << "every processor this library runs on has SSE2";
    for (uint32_t seed = 1; seed <= 3000; ++seed) {
        KernelTrial trial(seed);
        const int q = trial.between(1, 31), step = 2 * q;
        const int16_t* block = coefficients(trial, 64);
        const int threshold = trial.one_in(3) ? step : trial.between(1, 3 * step);
        // The usual offset lies between 0 and q. One trial in four takes 0 down to -4000 instead,
        // and the next line likewise strays from the normal dequantiser offset one time in five.
        const int offset = trial.one_in(4) ? -trial.between(0, 4000) : trial.between(0, q);
        const int dq_offset = trial.one_in(5) ? trial.between(-2000, 2000) : q - 1 + (q & 1);
        int16_t levels[2][64], dequant[2][64];
        // Both copies start from the same marks. An entry that one version writes and the other
        // leaves alone then shows up as a difference, unless the written value happens to equal
        // the mark.
        for (int k = 0; k < 2; ++k) {
            std::fill_n(levels[k], 64, int16_t{-7});
            std::fill_n(dequant[k], 64, int16_t{-9});
        }
        const int plain =
            asp_quant_intra_c(levels[0], block, dequant[0], step, threshold, offset, asp_reciprocal(step), dq_offset);
        const int sse2 = asp_quant_intra_sse2(levels[1], block, dequant[1], step, threshold, offset,
                                              asp_reciprocal(step), dq_offset);
        ASSERT_EQ(plain, sse2) << "seed " << seed;
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(levels[0][i], levels[1][i]) << "seed " << seed << " at " << i;
            ASSERT_EQ(dequant[0][i], dequant[1][i]) << "seed " << seed << " at " << i;
        }
    }
}

TEST(MpegKernels, InitBindsEverySlotAndTheChromaTable) {
    // The braces zero the encoder, so a chroma entry that initialisation misses stays null and is
    // caught below.
    asp_encoder* enc = new asp_encoder{};
    asp_kernels_init(enc);
    int bound = 0;
    // The list ends with a null entry. The loop counts up to it, and the total must agree with
    // ASP_DISPATCH_SLOTS.
    for (orbu::dsp_dispatch_entry* const* entry = asp_dispatch_list; *entry; ++entry, ++bound) {
        EXPECT_NE(*static_cast<void**>((*entry)->slot), nullptr) << "slot " << bound;
        // The last candidate must be the plain C one, so that a processor with none of the listed
        // features still finds a kernel.
        EXPECT_EQ((*entry)->candidates[(*entry)->count - 1].mask, orbu::CPU_C) << "slot " << bound;
    }
    EXPECT_EQ(bound, ASP_DISPATCH_SLOTS);
    for (asp_chroma_kernel kernel : enc->chroma_kernels) EXPECT_NE(kernel, nullptr);
    delete enc;
}

// Binds the slots without an encoder before each test, so a test can run alone or in any order.
struct KernelSlots : ::testing::Test {
    void SetUp() override { asp_kernels_init(nullptr); }
};

TEST_F(KernelSlots, RoundHalfSamplesByTheRoundingControl) {
    alignas(8) uint8_t src[9 * 16] = {};
    // A row is 16 samples, an even number, so each row starts with 1 and the pattern lines up
    // vertically.
    for (int i = 0; i < 9 * 16; ++i) src[i] = static_cast<uint8_t>(i % 2 ? 2 : 1);  // 1 2 1 2 ... on every row
    uint8_t dst[9 * 9];
    uint8_t avg[64];
    const uint8_t ones[64] = {1}, twos[64] = {2};
    // Just entry 0 of each array is set, and stride 0 reads that row again for every line. The
    // result is (1 + 2 + 1) / 2 = 2, rounded up.
    asp_avg8(avg, ones, 0, twos, 0);
    EXPECT_EQ(avg[0], 2);
    asp_hpel_h8(dst, 9, src, 16, 0);
    EXPECT_EQ(dst[0], 2);
    // Rounding control 1 drops the added half: (1 + 2) / 2 = 1, where control 0 gave (1 + 2 + 1) /
    // 2 = 2.
    asp_hpel_h8(dst, 9, src, 16, 1);
    EXPECT_EQ(dst[0], 1);
    // Two-dimensional: 1 + 2 + 1 + 2 = 6, (6 + 2) / 4 = 2 and (6 + 1) / 4 = 1.
    asp_hpel_hv8(dst, 9, src, 0, 0);
    EXPECT_EQ(dst[0], 2);
    asp_hpel_hv8(dst, 9, src, 0, 1);
    EXPECT_EQ(dst[0], 1);
}

TEST_F(KernelSlots, FilterQuarterSamplesWithinTheSampleRange) {
    uint8_t flat[ASP_WORK_SIZE], edge[ASP_WORK_SIZE], out[ASP_WORK_SIZE] = {};
    std::fill_n(flat, ASP_WORK_SIZE, 100);
    for (int i = 0; i < ASP_WORK_SIZE; ++i) edge[i] = (i % ASP_WORK_STRIDE) < 12 ? 255 : 0;
    // The filter weights add up to 32, so a flat area keeps its value under either rounding: (3200
    // + 16) / 32 and (3200 + 15) / 32 both give 100.
    asp_qpel_h(out, flat, 0);
    EXPECT_EQ(out[ASP_WORK_ORIGIN], 100);
    asp_qpel_v(out, flat, 1);
    EXPECT_EQ(out[ASP_WORK_ORIGIN + 5], 100);
    asp_qpel_h(out, edge, 0);
    // Beside the step the filter overshoots (9180 / 32 before the limit) and undershoots (-255 / 32).
    EXPECT_EQ(out[4 * ASP_WORK_STRIDE + 10], 255);
    // Four of the eight taps, -1, 3, -6 and 20, fall on 255: 16 * 255 = 4080, and (4080 + 16) / 32
    // = 128.
    EXPECT_EQ(out[4 * ASP_WORK_STRIDE + 11], 128);
    // Two taps, -1 and 3, still reach the bright side: (510 + 16) / 32 = 16.
    EXPECT_EQ(out[4 * ASP_WORK_STRIDE + 13], 16);
    EXPECT_EQ(out[4 * ASP_WORK_STRIDE + 14], 0);
}

TEST_F(KernelSlots, MirrorTheWorkBufferEdges) {
    uint8_t work[ASP_WORK_SIZE] = {};
    // The 17x17 block sits at 4 to 20 in both directions. The largest value is 10 * 20 + 20 = 220,
    // so nothing wraps in 8 bits.
    for (int y = 4; y <= 20; ++y)
        for (int x = 4; x <= 20; ++x) work[y * ASP_WORK_STRIDE + x] = static_cast<uint8_t>(10 * y + x);
    asp_mirror_h(work);
    const uint8_t* row = work + 7 * ASP_WORK_STRIDE;
    EXPECT_EQ(row[3], row[4]);  // the edge sample repeats once
    EXPECT_EQ(row[1], row[6]);
    EXPECT_EQ(row[21], row[20]);
    EXPECT_EQ(row[23], row[18]);
    // The vertical pass starts at column 4 and covers 17 columns. Column 2 was filled by the
    // horizontal pass, so a wider pass would put the 55 of row 5 at (2, 2) instead of leaving 0.
    asp_mirror_v(work + 4, 17);
    const auto at = [&](int x, int y) { return work[y * ASP_WORK_STRIDE + x]; };
    EXPECT_EQ(at(9, 3), at(9, 4));
    EXPECT_EQ(at(9, 1), at(9, 6));
    EXPECT_EQ(at(20, 23), at(20, 18));
    EXPECT_EQ(at(2, 2), 0);  // outside the given columns
}

TEST_F(KernelSlots, LimitDecodedBlocksToSamples) {
    uint8_t samples[64];
    std::fill_n(samples, 64, 250);
    int16_t block[64];
    std::fill_n(block, 64, 10);
    block[1] = -3;
    // 250 + 10 = 260 is limited to 255, while 250 - 3 = 247 passes unchanged.
    asp_add_block8(samples, 8, block);
    EXPECT_EQ(samples[0], 255);
    EXPECT_EQ(samples[1], 247);
    block[0] = -3;
    block[1] = 300;
    asp_put_block8(samples, 8, block);
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(samples[1], 255);
    // Putting replaces the sample: the 255 left by the addition is gone.
    EXPECT_EQ(samples[2], 10);
}

TEST_F(KernelSlots, MeasureMeanAndDeviation) {
    uint8_t block[256];
    std::fill_n(block, 256, 77);
    int32_t mean = 0;
    EXPECT_EQ(asp_mean_dev16(block, 16, &mean), 0u);
    EXPECT_EQ(mean, 77);
    for (int i = 0; i < 256; i += 2) block[i] = 79;  // mean 78, every sample 1 away
    // The deviation is a sum over the block, not an average: 256 samples, each 1 away.
    EXPECT_EQ(asp_mean_dev16(block, 16, &mean), 256u);
    EXPECT_EQ(mean, 78);
}

TEST_F(KernelSlots, SadOfHalfTheRowsIsDoubled) {
    uint8_t a[256] = {}, b[256] = {};
    // Even rows count on the side of column 3 and odd rows on the side of column 12. The 16
    // differences of 5 make 80, doubled to 160; the 100 in row 0 reaches the full SAD alone, 80 +
    // 100 = 180.
    for (int y = 0; y < 16; ++y) b[16 * y + ((y & 1) ? 12 : 3)] = 5;  // only in the halves that count
    b[16 * 0 + 12] = 100;                                             // outside them
    EXPECT_EQ(asp_sad16_half(a, 16, b, 16), 2u * 16 * 5);
    EXPECT_EQ(asp_sad16(a, 16, b, 16), 16u * 5 + 100);
}

}  // namespace
