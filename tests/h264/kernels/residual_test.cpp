/*
 * Encodes small areas of samples with the residual kernels and checks the level and run lists, the
 * counts and the reconstruction. The broad tests feed the lists to the reference decoder and
 * demand exactly the samples the encoder reconstructed; the narrow ones compare with levels worked
 * out by hand. Two pieces of global state are shared: the dispatch bindings, which the fixture
 * sets up before each test, and reference::g_within_16_bits, which the decoder only ever clears
 * and which must be set to true before a measurement.
 */
#include <array>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "h264/kernels/quantiser.h"
#include "h264/kernels/registry.h"
#include "h264/kernels/residual.h"
#include "h264/kernels/transform.h"
#include "tests/h264/kernels/reference_decoder.h"

using namespace orbu;

namespace {

/// A square area of samples with rows of `Size`.
template <int Size>
struct Area {
    // Zeroed at the start, so samples a kernel fails to write show up as 0 in a comparison. The
    // accessors take column then row and do not check bounds.
    std::array<uint8_t, Size * Size> samples{};
    uint8_t* at(int x, int y) { return &samples[y * Size + x]; }
    const uint8_t* at(int x, int y) const { return &samples[y * Size + x]; }
};

template <int Size>
Area<Size> filled(int value) {
    Area<Size> area;
    area.samples.fill(static_cast<uint8_t>(value));
    return area;
}

/// Lists and counts for `Blocks` 4x4 blocks, and the DC lists.
template <int Blocks>
struct Residual {
    int16_t dc_levels[16];
    uint8_t dc_runs[16];
    // 0xEE (238) cannot be a real count, as a block has at most 16 levels, so it marks a count no
    // kernel wrote. The levels and runs start out uninitialised, and only the entries below their
    // count may be read.
    uint8_t dc_count = 0xEE;
    int16_t ac_levels[16 * Blocks];
    uint8_t ac_runs[16 * Blocks];
    std::array<uint8_t, Blocks> ac_counts;
    Residual() { ac_counts.fill(0xEE); }
};

class ResidualTest : public testing::Test {
protected:
    void SetUp() override { dsp_dispatch_init(dsp_registry); }
    void TearDown() override { dsp_emms_hook(); }
};

// Prediction and reconstruction are separate buffers here, all with a stride of 16. The caller
// keeps the lists in `out`, as the decoding side needs them together with the same prediction, qp
// and scan.
Area<16> encode_luma(const Area<16>& src, const Area<16>& pred, int qp, bool field, Residual<16>& out) {
    Area<16> rec;
    luma16x16_encode_dc(src.samples.data(), 16, pred.samples.data(), 16, qp, field, out.dc_levels, out.dc_runs,
                        &out.dc_count, out.ac_levels, out.ac_runs, out.ac_counts.data(), rec.samples.data(), 16);
    return rec;
}

// `inter` is passed only here and not to decode_chroma: it selects the encoder's rounding and
// leaves the meaning of the lists unchanged.
Area<8> encode_chroma(const Area<8>& src, const Area<8>& pred, int qp, bool inter, bool field, Residual<4>& out) {
    Area<8> rec;
    chroma_encode(src.samples.data(), 8, pred.samples.data(), 8, qp, inter, field, out.dc_levels, out.dc_runs,
                  &out.dc_count, out.ac_levels, out.ac_runs, out.ac_counts.data(), rec.samples.data(), 8);
    return rec;
}

/// What a decoder makes of an Intra_16x16 macroblock's lists (8.5.2).
Area<16> decode_luma(const Residual<16>& in, const Area<16>& pred, int qp, bool field) {
    // The runs count down from the highest scan position, 15 for the luma DC list. A single level
    // with a run of 15 lands on 16 - (15 + 1) = 0.
    const auto dc_levels = reference::levels_by_position(in.dc_levels, in.dc_runs, in.dc_count, 15);
    const reference::matrix dc = reference::luma_dc(reference::from_scan(dc_levels, field), qp);
    Area<16> out;
    for (int blk = 0; blk < 16; ++blk) {
        // luma4x4BlkIdx: 8x8 quadrants in raster order, 4x4 blocks within each in raster order (6.4.3).
        const int x = 8 * (blk / 4 % 2) + 4 * (blk % 2), y = 8 * (blk / 8) + 4 * (blk % 4 / 2);
        // Each block owns 16 slots of the lists, whatever its count. The runs are counted from
        // position 15 although position 0 is never used for AC.
        const auto ac =
            reference::levels_by_position(in.ac_levels + 16 * blk, in.ac_runs + 16 * blk, in.ac_counts[blk], 15);
        // Scan position 0 is left out because the DC arrives separately, already scaled. The lists
        // are numbered in decoding order but the DC matrix by block row and column, hence the
        // lookup through x and y: block 5 sits at x = 12, y = 0 and takes dc[0][3].
        const reference::matrix d = reference::scale(reference::from_scan(ac, field, 1), qp, &dc[y / 4][x / 4]);
        reference::add_to(reference::inverse_transform(d), pred.at(x, y), 16, out.at(x, y), 16);
    }
    return out;
}

/// What a decoder makes of one chroma component's lists (8.5.8).
Area<8> decode_chroma(const Residual<4>& in, const Area<8>& pred, int qp, bool field) {
    // Chroma DC has four positions, so the runs count from 3. They are in raster order of the
    // blocks' transform and do not depend on the field scan.
    const auto by_position = reference::levels_by_position(in.dc_levels, in.dc_runs, in.dc_count, 3);
    const auto dc = reference::chroma_dc({by_position[0], by_position[1], by_position[2], by_position[3]}, qp);
    Area<8> out;
    for (int b = 0; b < 4; ++b) {
        const int x = 4 * (b % 2), y = 4 * (b / 2);
        const auto ac = reference::levels_by_position(in.ac_levels + 16 * b, in.ac_runs + 16 * b, in.ac_counts[b], 15);
        const reference::matrix d = reference::scale(reference::from_scan(ac, field, 1), qp, &dc[b]);
        reference::add_to(reference::inverse_transform(d), pred.at(x, y), 8, out.at(x, y), 8);
    }
    return out;
}

// Each call advances the generator by three draws plus one per sample. The seeds are fixed, so the
// trials repeat exactly, but adding or reordering calls changes every area that follows.
template <int Size>
Area<Size> lopsided(std::mt19937& random) {
    // Gradients of different steepness across and down, with noise: no symmetry to hide a transposition.
    Area<Size> area;
    const int a = static_cast<int>(random() % 9), b = static_cast<int>(random() % 4),
              noise = static_cast<int>(random() % 40) + 1;
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            *area.at(x, y) = static_cast<uint8_t>(
                std::clamp(30 + a * x * x / 3 + b * y + static_cast<int>(random() % noise), 0, 255));
        }
    }
    return area;
}

TEST_F(ResidualTest, Intra16x16ListsDecodeToTheReconstructionAtTellingQps) {
    std::mt19937 random(5);
    for (int trial = 0; trial < 12; ++trial) {
        // Every third trial uses a flat prediction, which leaves the source's whole gradient in
        // the residual.
        const Area<16> src = lopsided<16>(random), pred = trial % 3 ? lopsided<16>(random) : filled<16>(128);
        // The values straddle the steps of qp / 6 at 5 to 6 and 11 to 12, and reach both branches
        // of the reference scaling: from 24 up for AC and from 36 up for the luma DC, where the
        // rounded right shift gives way to a left shift. 51 is the highest qp.
        for (const int qp : {0, 5, 6, 11, 12, 28, 36, 51}) {
            for (const bool field : {false, true}) {
                Residual<16> residual;
                const Area<16> rec = encode_luma(src, pred, qp, field, residual);
                ASSERT_EQ(decode_luma(residual, pred, qp, field).samples, rec.samples)
                    << "trial " << trial << ", qp " << qp << (field ? ", field" : ", frame");
            }
        }
    }
}

// Intra_16x16 macroblocks whose AC levels, quantised as they come at qp 51 against the prediction 255 - source,
// take an inverse transform's final sums beyond 16 bits. Bit 15 - x of row y marks a source sample of 255, the rest
// are 0.
struct WrappingMacroblock {
    std::array<uint16_t, 16> rows;
    bool field;
};

constexpr WrappingMacroblock kWrappingMacroblocks[] = {
    {{0x6910, 0x7DFE, 0x41F2, 0xE614, 0x0191, 0xD3C3, 0xFA21, 0xD563, 0xFC1C, 0x4A69, 0xEED1, 0x3F65, 0x9B5E, 0xCB91,
      0xB679, 0x7A14},
     false},
};

Area<16> source_of(const WrappingMacroblock& macroblock) {
    Area<16> area;
    for (int y = 0; y < 16; ++y) {
        // The shift binds before the mask and the mask before the choice. Row 0x6910 sets the
        // samples at x = 1, 2, 4, 7 and 11 to 255.
        for (int x = 0; x < 16; ++x) *area.at(x, y) = macroblock.rows[y] >> (15 - x) & 1 ? 255 : 0;
    }
    return area;
}

// Samples of 0 and 255 against their opposites give residuals of -255 and 255, the largest an
// 8-bit source can produce.
Area<16> opposite(const Area<16>& area) {
    Area<16> result;
    for (size_t i = 0; i < area.samples.size(); ++i) result.samples[i] = static_cast<uint8_t>(255 - area.samples[i]);
    return result;
}

/// Whether quantising every block's AC as it comes, beside the coded DC terms, keeps a decoder within 16 bits.
bool unlowered_levels_fit_16_bits(const Area<16>& src, const Area<16>& pred, int qp, bool field) {
    // Both quantisers work in place: the check below depends on the blocks holding scaled
    // coefficients, DC included, by the time the inverse transform reads them.
    int16_t blocks[16][BLOCK_COEFS];  // in raster order of the blocks
    for (int b = 0; b < 16; ++b) {
        const int x = 4 * (b % 4), y = 4 * (b / 4);
        dct4x4_residual_c(src.at(x, y), 16, pred.at(x, y), 16, blocks[b]);
    }
    Residual<16> lists;
    luma_dc_hadamard_quant(blocks[0], qp, field, lists.dc_levels, lists.dc_runs, &lists.dc_count);
    // Must come right before the transforms, since a value noted by an earlier decode would
    // otherwise still count against this macroblock.
    reference::g_within_16_bits = true;
    for (auto& block : blocks) {
        // Every block writes its lists to the same first slots. That loses nothing, as only the
        // scaled coefficients left in the block matter here.
        quantise_block_ac(block, qp, false, field, lists.ac_levels, lists.ac_runs);
        reference::matrix d{};
        // The kernels store a block by columns, so index 4 is row 0, column 1, while the reference
        // matrix is [row][column].
        for (int i = 0; i < BLOCK_COEFS; ++i) d[i % 4][i / 4] = block[i];
        // The residual is dropped; the call is made for the range flag it may clear.
        reference::inverse_transform(d);
    }
    return reference::g_within_16_bits;
}

// Rebinds the whole registry, so every kernel stays on its plain member until the dispatch is
// initialised again.
void bind_plain_members() {
    const cpu_flags plain_only = CPU_C;
    for (dsp_dispatch_entry* const* entry = dsp_registry; *entry; ++entry) dsp_entry_select(*entry, &plain_only);
}

TEST_F(ResidualTest, HighQpIntra16x16LowersAcLevelsThatWouldLeave16Bits) {
    for (const WrappingMacroblock& macroblock : kWrappingMacroblocks) {
        const Area<16> src = source_of(macroblock), pred = opposite(src);
        // Proves first that the case is a real one: if plain quantising already fitted, the checks
        // below would pass without any level having been lowered.
        ASSERT_FALSE(unlowered_levels_fit_16_bits(src, pred, 51, macroblock.field))
            << "the macroblock no longer shows the fault";
        Residual<16> best, plain;
        const Area<16> rec = encode_luma(src, pred, 51, macroblock.field, best);
        bind_plain_members();
        // Encoding the same input with the plain members must lower the same levels. Samples and
        // counts are compared, not the raw lists, whose unused slots hold indeterminate values.
        const Area<16> plain_rec = encode_luma(src, pred, 51, macroblock.field, plain);
        EXPECT_EQ(plain_rec.samples, rec.samples);
        EXPECT_EQ(plain.ac_counts, best.ac_counts);

        // The earlier check left the flag false, so it is set again before this decode. The
        // samples alone would not be enough: the reference computes in int and would not wrap
        // where 16-bit arithmetic does.
        reference::g_within_16_bits = true;
        EXPECT_EQ(decode_luma(best, pred, 51, macroblock.field).samples, rec.samples);
        EXPECT_TRUE(reference::g_within_16_bits);
        // Restores the best members, or the next macroblock would compare the plain ones with
        // themselves.
        dsp_dispatch_init(dsp_registry);
    }
}

TEST_F(ResidualTest, ChromaListsDecodeToTheReconstructionAtTellingQps) {
    std::mt19937 random(9);
    for (int trial = 0; trial < 20; ++trial) {
        const Area<8> src = lopsided<8>(random), pred = trial % 2 ? lopsided<8>(random) : filled<8>(0);
        // The list stops at 39, the highest chroma qp that a luma qp of 51 maps to for 8-bit
        // video.
        for (const int qp : {0, 5, 6, 11, 12, 29, 39}) {
            for (const bool inter : {false, true}) {
                for (const bool field : {false, true}) {
                    Residual<4> residual;
                    const Area<8> rec = encode_chroma(src, pred, qp, inter, field, residual);
                    ASSERT_EQ(decode_chroma(residual, pred, qp, field).samples, rec.samples)
                        << "trial " << trial << ", qp " << qp;
                }
            }
        }
    }
}

struct FlatChromaCase {
    int qp;
    // A code is twice the magnitude less one, plus 1 for a negative level: 22 stands for +12 and 0
    // for +1.
    int code;
    int reconstruction;
};

TEST_F(ResidualTest, CodesAFlatChromaComponentInItsDcAlone) {
    // At qp 20 the four block DCs of 160 add up to 640, and 640 x 10082 / 2^19 = 12.3 gives level
    // 12, code 22. Scaling returns ((12 x 208) << 3) >> 5 = 624, and (624 + 32) >> 6 = 10. At qp
    // 39 only level 1 remains, which scales to 448 and comes back as 7, the coarse step being
    // visible in the result.
    const FlatChromaCase cases[] = {{20, 22, 10}, {0, 254, 10}, {39, 0, 7}};
    for (const FlatChromaCase& c : cases) {
        for (const bool inter : {false, true}) {
            Residual<4> residual;
            const Area<8> rec = encode_chroma(filled<8>(10), filled<8>(0), c.qp, inter, false, residual);
            ASSERT_EQ(residual.dc_count, 1) << "qp " << c.qp;
            EXPECT_EQ(residual.dc_levels[0], c.code) << "qp " << c.qp;
            // Three zeros lie above the only level, which puts it at position 4 - (3 + 1) = 0.
            EXPECT_EQ(residual.dc_runs[0], 3);
            EXPECT_EQ(residual.ac_counts, (std::array<uint8_t, 4>{}));
            EXPECT_EQ(rec.samples, filled<8>(c.reconstruction).samples) << "qp " << c.qp;
        }
    }
}

// The left half at 20 gives block DCs of 320, 0, 320 and 0, so the sum and the left-minus-right
// difference are both 640 and quantise to 12. The run of 2 places the first listed level at
// position 1; a transposed transform would put it at position 2, with a run of 1.
TEST_F(ResidualTest, TakesTheHorizontalChromaDifferenceAsTheSecondDcTerm) {
    Area<8> src = filled<8>(0);
    for (int y = 0; y < 8; ++y) std::fill_n(src.at(0, y), 4, 20);
    Residual<4> residual;
    const Area<8> rec = encode_chroma(src, filled<8>(0), 20, false, false, residual);
    ASSERT_EQ(residual.dc_count, 2);
    EXPECT_EQ(residual.dc_levels[0], 22);
    EXPECT_EQ(residual.dc_runs[0], 2);
    EXPECT_EQ(residual.dc_levels[1], 22);
    EXPECT_EQ(residual.dc_runs[1], 0);
    EXPECT_EQ(residual.ac_counts, (std::array<uint8_t, 4>{}));
    EXPECT_EQ(rec.samples, src.samples);
}

TEST_F(ResidualTest, CodesAFlatIntra16x16MacroblockInItsDcAlone) {
    // The DC sum of 16 x 160 is halved to 1280 before quantising. At qp 28, 1280 x 8192 >> 20 =
    // 10, which is code 18. At qp 51 the quotient is about 0.71, and only the rounding fraction of
    // a third lifts it to 1; that level scales to 896, and (896 + 32) >> 6 = 14.
    const struct { int qp, code, reconstruction; } cases[] = {{0, 510, 10}, {12, 126, 10}, {28, 18, 10}, {51, 0, 14}};
    for (const auto& c : cases) {
        Residual<16> residual;
        const Area<16> rec = encode_luma(filled<16>(10), filled<16>(0), c.qp, false, residual);
        ASSERT_EQ(residual.dc_count, 1) << "qp " << c.qp;
        EXPECT_EQ(residual.dc_levels[0], c.code) << "qp " << c.qp;
        EXPECT_EQ(residual.dc_runs[0], 15);
        EXPECT_EQ(residual.ac_counts, (std::array<uint8_t, 16>{}));
        EXPECT_EQ(rec.samples, filled<16>(c.reconstruction).samples) << "qp " << c.qp;
    }
}

// A difference of 1 is far below half a step at these qps: the luma DC comes to 128 x 9362 / 2^24,
// about 0.07. The counts must be written as 0, not left at their marker, and the reconstruction
// must still be filled in from the prediction.
TEST_F(ResidualTest, DcTermsThatQuantiseToNothingLeaveThePrediction) {
    Residual<16> luma;
    const Area<16> pred16 = filled<16>(100);
    EXPECT_EQ(encode_luma(filled<16>(101), pred16, 51, false, luma).samples, pred16.samples);
    EXPECT_EQ(luma.dc_count, 0);
    Residual<4> chroma;
    const Area<8> pred8 = filled<8>(100);
    EXPECT_EQ(encode_chroma(filled<8>(101), pred8, 39, false, false, chroma).samples, pred8.samples);
    EXPECT_EQ(chroma.dc_count, 0);
}

TEST_F(ResidualTest, NumbersIntra16x16BlocksInDecodingOrder) {
    Area<16> src = filled<16>(50);
    *src.at(13, 1) = 200;  // block row 0, block column 3
    Residual<16> residual;
    encode_luma(src, filled<16>(50), 20, false, residual);
    // Row 0, column 3 is the second block of the second 8x8 quadrant, so its number is 4 + 1 = 5;
    // in raster order it would be 3. The single bright sample disturbs only that block's AC, and
    // the DC goes to its own list.
    for (int blk = 0; blk < 16; ++blk) EXPECT_EQ(residual.ac_counts[blk] != 0, blk == 5) << "block " << blk;
}

TEST_F(ResidualTest, PartitionsWriteOnlyTheirOwnBlocks) {
    std::mt19937 random(1);
    const Area<8> src = lopsided<8>(random), pred = filled<8>(0);
    // `written` is in raster order of the four 4x4 blocks: the horizontal pair covers the top two,
    // the vertical pair the left two.
    const struct {
        void (*function)(const uint8_t*, int, const uint8_t*, int, int, bool, int16_t*, uint8_t*, uint8_t*, uint8_t*,
                         int);
        std::array<bool, 4> written;
    } cases[] = {{partition_encode_pair_h, {true, true, false, false}},
                 {partition_encode_pair_v, {true, false, true, false}},
                 {partition_encode_8x8, {true, true, true, true}}};
    for (const auto& c : cases) {
        Residual<4> residual;
        Area<8> rec = filled<8>(0xEE);
        c.function(src.samples.data(), 8, pred.samples.data(), 8, 20, false, residual.ac_levels, residual.ac_runs,
                   residual.ac_counts.data(), rec.samples.data(), 8);
        for (int b = 0; b < 4; ++b) {
            EXPECT_EQ(residual.ac_counts[b] != 0xEE, c.written[b]) << "block " << b;
            // One corner sample stands for each block. The source there is at most 30 + 42 + 12 +
            // 39 = 123, so a reconstruction at qp 20 is not mistaken for the marker of 238.
            EXPECT_EQ(*rec.at(4 * (b % 2), 4 * (b / 2)) != 0xEE, c.written[b]) << "block " << b;
        }
    }
    // The last two entries are guards: the copy must clear four counts and leave whatever follows
    // them alone.
    uint8_t counts[6] = {9, 9, 9, 9, 9, 9};
    Area<8> rec;
    recon_copy_8x8(src.samples.data(), 8, rec.samples.data(), 8, counts);
    EXPECT_EQ(rec.samples, src.samples);
    EXPECT_EQ((std::vector<uint8_t>(counts, counts + 6)), (std::vector<uint8_t>{0, 0, 0, 0, 9, 9}));
}

// One 4x4 block whose rows all rise and fall as k x (2, 1, -1, -2) around a prediction of 128: its forward transform
// is 40k at index 4 (u = 1, v = 0) and zero elsewhere, and its DC is zero. Against a threshold of
// (2^qbits - f) / MF with MF 8066 at qp 24, 7490 at qp 25 and 6554 at qp 26, the intra rounding f = 3/7 x 2^19 codes
// 40 from 37.14 up (qp 24), from 40.00 (qp 25) but not at qp 26, and the inter rounding 2/7 x 2^19 only from 46.43
// (qp 24). A flat residual of 1 gives a chroma d0 of 64, which codes at qp 28 as (64 x 8192 + f) >> 20: level 1 with
// the intra f of 2^19, none with the inter f of 2^20 / 3.
enum class area { luma16x16, chroma, partition8x8 };

struct residual_case {
    const char* what;
    area where;
    int qp;
    int block = 1;  // raster position of the patterned 4x4 block within the area; -1: none
    int k = 1;      // its amplitude
    int flat = 0;   // added to every sample of the area
    bool inter = false;
    bool field = false;
    // Raster position 1 is also luma4x4BlkIdx 1, so the default suits both. Raster position 11, at
    // row 2 and column 3, is block 12 + 1 = 13 and has to be given.
    int counted_as = 1;  // where its lists go: luma4x4BlkIdx for luma, else the raster position
    int count;           // of the block's levels
    int code = 0;        // its one level code, when it has one
    // Index 4 is position 1 of the zig-zag scan, and 16 - (14 + 1) = 1. The field scan has it at
    // position 2, hence a run of 13.
    int run = 14;
    // Stays 0 for a patterned block because its samples cancel out; only the flat cases raise a
    // DC.
    int dc_count = 0;
};

template <int Size>
Area<Size> patterned(const residual_case& c) {
    Area<Size> area = filled<Size>(128 + c.flat);
    // Without a patterned block, the area is a constant offset from the prediction and reaches the
    // DC alone.
    if (c.block < 0) return area;
    const int columns = Size / 4, x0 = 4 * (c.block % columns), y0 = 4 * (c.block / columns);
    constexpr int kRise[4] = {2, 1, -1, -2};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) *area.at(x0 + x, y0 + y) = static_cast<uint8_t>(128 + c.flat + c.k * kRise[x]);
    }
    return area;
}

// Deriving from ResidualTest gives every parameter its own dispatch setup and teardown.
class ResidualRounding : public ResidualTest, public testing::WithParamInterface<residual_case> {};

TEST_P(ResidualRounding, QuantisesEachAreaWithItsRounding) {
    const residual_case& c = GetParam();
    int count = 0, dc_count = 0;
    // These point into the lists of whichever area was encoded, at the 16 slots of the block under
    // test, so luma and chroma must outlive the checks below.
    const int16_t* levels = nullptr;
    const uint8_t* runs = nullptr;
    Residual<16> luma;
    Residual<4> chroma;
    if (c.where == area::luma16x16) {
        encode_luma(patterned<16>(c), filled<16>(128), c.qp, c.field, luma);
        count = luma.ac_counts[c.counted_as], dc_count = luma.dc_count;
        levels = luma.ac_levels + 16 * c.counted_as, runs = luma.ac_runs + 16 * c.counted_as;
    } else if (c.where == area::chroma) {
        encode_chroma(patterned<8>(c), filled<8>(128), c.qp, c.inter, c.field, chroma);
        count = chroma.ac_counts[c.counted_as], dc_count = chroma.dc_count;
        levels = chroma.ac_levels + 16 * c.counted_as, runs = chroma.ac_runs + 16 * c.counted_as;
    } else {
        const Area<8> src = patterned<8>(c), pred = filled<8>(128);
        Area<8> rec;
        partition_encode_8x8(src.samples.data(), 8, pred.samples.data(), 8, c.qp, c.field, chroma.ac_levels,
                             chroma.ac_runs, chroma.ac_counts.data(), rec.samples.data(), 8);
        // Partitions have no separate DC list, so the count is set to 0 to meet the default
        // expectation.
        count = chroma.ac_counts[c.counted_as], dc_count = 0;
        levels = chroma.ac_levels + 16 * c.counted_as, runs = chroma.ac_runs + 16 * c.counted_as;
    }
    EXPECT_EQ(dc_count, c.dc_count) << c.what;
    // The flat cases have no block to look at, so their `count` is not checked. Stopping on a
    // wrong count also keeps the checks below from reading slots that were never written.
    if (c.block >= 0) {
        ASSERT_EQ(count, c.count) << c.what;
    }
    if (c.block >= 0 && c.count == 1) {
        EXPECT_EQ(levels[0], c.code) << c.what;
        EXPECT_EQ(runs[0], c.run) << c.what;
    }
    // This reads the chroma lists, so a flat case that expects a DC level must use the chroma
    // area. The level must be +1, code 0, at position 0.
    if (c.block < 0 && c.dc_count == 1) {
        EXPECT_EQ(chroma.dc_levels[0], 0) << c.what;
        EXPECT_EQ(chroma.dc_runs[0], 3) << c.what;
    }
}

// clang-format off
const residual_case kRoundingCases[] = {
    {.what = "Intra 16x16 AC at qp 24 rounds with the intra fraction", .where = area::luma16x16, .qp = 24, .count = 1},
    {.what = "at qp 25, 40 is the threshold", .where = area::luma16x16, .qp = 25, .count = 1},
    {.what = "at qp 26 it is below", .where = area::luma16x16, .qp = 26, .count = 0},
    {.what = "120 at qp 24 is level 2", .where = area::luma16x16, .qp = 24, .k = 3, .count = 1, .code = 2},
    {.what = "-40 is level -1", .where = area::luma16x16, .qp = 24, .k = -1, .count = 1, .code = 1},
    {.what = "the field scan has index 4 third", .where = area::luma16x16, .qp = 24, .field = true, .count = 1,
     .run = 13},
    {.what = "the block of block row 2, column 3 is luma4x4BlkIdx 13", .where = area::luma16x16, .qp = 24,
     .block = 11, .counted_as = 13, .count = 1},
    {.what = "chroma AC with intra rounding", .where = area::chroma, .qp = 24, .count = 1},
    {.what = "chroma AC with inter rounding", .where = area::chroma, .qp = 24, .inter = true, .count = 0},
    {.what = "80 codes with inter rounding", .where = area::chroma, .qp = 24, .k = 2, .inter = true, .count = 1},
    {.what = "chroma at qp 26", .where = area::chroma, .qp = 26, .count = 0},
    {.what = "the lower right chroma block", .where = area::chroma, .qp = 24, .block = 3, .counted_as = 3, .count = 1},
    {.what = "chroma DC with intra rounding", .where = area::chroma, .qp = 28, .block = -1, .flat = 1, .count = 0,
     .dc_count = 1},
    {.what = "chroma DC with inter rounding", .where = area::chroma, .qp = 28, .block = -1, .flat = 1,
     .inter = true, .count = 0, .dc_count = 0},
    {.what = "a partition always rounds as inter", .where = area::partition8x8, .qp = 24, .count = 0},
    {.what = "80 in a partition", .where = area::partition8x8, .qp = 24, .k = 2, .count = 1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, ResidualRounding, testing::ValuesIn(kRoundingCases));

}  // namespace
