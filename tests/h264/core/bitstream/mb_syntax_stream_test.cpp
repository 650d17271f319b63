// Streams whose every macroblock is written by the CAVLC or the CABAC writers, decoded by FFmpeg. I_PCM pictures must
// come back sample for sample; random syntax must decode without a complaint and to the same pictures with both
// entropy coders, which share nothing but the records they read.
#include <gtest/gtest.h>

#include <random>

#include "h264/core/bitstream/mb_syntax.h"
#include "h264/core/bitstream/nal_writers.h"
#include "test_stream.h"

namespace orbu {
namespace {

// Fills a record as an I_PCM macroblock, in the form of a callback for write_picture. Such a
// macroblock counts as fully coded when its neighbours derive their contexts, hence 16
// coefficients for every block although no residual is sent.
void make_pcm(test_stream&, int, mb_record& rec, mb_residual&) {
    rec.mb_type = MB_PCM;
    rec.flags = MB_FLAG_I | MB_FLAG_INTRA | MB_FLAG_PCM;
    // The low four bits are the luma quadrants, all set; the upper part is the chroma value 2,
    // which stands for DC and AC.
    rec.cbp = 0x2F;
    rec.dc_counts[PLANE_Y] = 16;
    rec.dc_counts[PLANE_CB] = rec.dc_counts[PLANE_CR] = 4;
    for (mv_entry& block : rec.blocks) block.coeff_count = 16;
}

TEST(MacroblockStreams, SendPcmSamplesUnchanged) {
    for (const bool cabac : {false, true}) {
        test_stream stream(48, 32, cabac);
        std::mt19937 random(3);
        for (uint8_t& sample : stream.source) sample = static_cast<uint8_t>(random());
        // The largest index is 39 * 37 = 1443, below 48 * 32 = 1536, so these zeros all fall in
        // the luma plane.
        for (size_t i = 0; i < 40; ++i) stream.source[i * 37] = 0;  // sent as 1
        stream.write_parameter_sets();
        stream.write_picture({SLICE_I, true, true, 0, 0}, make_pcm);
        std::string error;
        const std::vector<uint8_t> decoded = decode_stream(stream.bytes(), error);
        ASSERT_EQ(error, "") << "cabac " << cabac;
        std::vector<uint8_t> expected = stream.source;
        // The random fill can produce zeros of its own, so the whole picture is mapped and not
        // just the samples set above.
        for (uint8_t& sample : expected) sample = sample ? sample : 1;
        EXPECT_EQ(decoded, expected) << "cabac " << cabac;
        // The reconstruction has to hold what the decoder shows, with the ones in place of zeros,
        // or pictures predicted from it would drift.
        EXPECT_EQ(stream.recon, expected) << "cabac " << cabac;
    }
}

// A macroblock that its type cannot carry is sent as I_PCM: an Intra 16x16 DC level beyond the CAVLC level syntax,
// and a residual above the limit on a macroblock's bits.
TEST(MacroblockStreams, SendWhatCannotBeCodedAsSamples) {
    for (const bool cabac : {false, true}) {
        test_stream stream(32, 32, cabac);
        // With this set a record can come back changed: the callback asks for MB_I16X16 and the
        // check after writing finds MB_PCM.
        stream.through_mb_write = true;
        std::mt19937 random(11);
        for (uint8_t& sample : stream.source) sample = static_cast<uint8_t>(random());
        stream.write_parameter_sets();
        stream.write_picture(
            {SLICE_I, true, true, 0, 0}, [&](test_stream&, int address, mb_record& rec, mb_residual& res) {
                rec.mb_type = MB_I16X16;
                rec.flags = MB_FLAG_I | MB_FLAG_INTRA;
                rec.intra16x16_mode = I16X16_DC;
                rec.qp.luma = 26;
                int dc[16] = {};
                // For CAVLC this is levelCode 2 * 2099 - 2 = 4196, above 4125, the largest that a
                // first level can carry. CABAC can code it, so there the AC levels must force the
                // change.
                dc[0] = 2100;
                rec.dc_counts[PLANE_Y] = static_cast<uint8_t>(make_levels(dc, 16, res.dc_levels[0], res.dc_runs[0]));
                // Leaves the AC counts and cbp alone, so that nothing but the DC level can cause
                // the change in this macroblock. The other macroblocks go on and get both.
                if (address == 0 && !cabac) return;  // the level alone is too much for CAVLC
                int ac[15];
                for (int b = 0; b < LUMA_BLOCKS; ++b) {
                    // Values from -200 to 200 in 16 blocks of 15 make up to 240 large levels, far
                    // more than the bit limit of a macroblock allows.
                    for (int& c : ac) c = static_cast<int>(random() % 401) - 200;
                    rec.blocks[b].coeff_count = static_cast<uint8_t>(make_levels(ac, 15, res.levels[b], res.runs[b]));
                }
                rec.cbp = CBP_LUMA;
            });
        // Checks the records themselves, since matching pictures alone would not tell which
        // macroblock types were sent.
        for (int address = 0; address < stream.mb_count(); ++address) {
            EXPECT_EQ(stream.record(address).mb_type, MB_PCM) << "cabac " << cabac << ", macroblock " << address;
        }
        std::string error;
        const std::vector<uint8_t> decoded = decode_stream(stream.bytes(), error);
        ASSERT_EQ(error, "") << "cabac " << cabac;
        std::vector<uint8_t> expected = stream.source;
        for (uint8_t& sample : expected) sample = sample ? sample : 1;
        EXPECT_TRUE(decoded == expected) << "cabac " << cabac;
    }
}

// Random decisions, repeatable for both entropy coders.
class random_decider {
public:
    // The seed and the slice type fix the sequence of draws, so two deciders built alike make the
    // same choices when they are called for the same macroblocks in the same order. An added or
    // removed draw changes everything after it.
    explicit random_decider(unsigned seed, slice_kind slice) : random_(seed), slice_(slice) {}

    // Decides one macroblock. Neighbours count as available wherever the picture has them, as in a
    // picture with a single slice; the intra choices below depend on these two flags being set
    // first.
    void operator()(test_stream& stream, int address, mb_record& rec, mb_residual& res) {
        const int x = address % stream.width_mbs();
        has_left_ = x > 0;
        has_top_ = address >= stream.width_mbs();
        const int pick = next(100);
        if (slice_ == SLICE_I || pick < 30) {
            decide_intra(stream, address, rec, res);
        } else if (pick < 40) {
            skip(rec);
        } else {
            decide_inter(rec, res);
        }
    }

private:
    // Returns 0 to n - 1; n must be positive. The remainder is taken directly because the standard
    // fixes the output of mt19937 but not that of its distributions, which differ between
    // libraries.
    int next(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

    // A skipped macroblock sends neither motion nor residual. In a P slice it refers to picture 0
    // of list 0 by definition, so that reference is recorded; in a B slice its motion is direct
    // and none is chosen here.
    void skip(mb_record& rec) {
        rec.mb_type = MB_SKIP;
        rec.flags = MB_FLAG_SKIPPED | MB_FLAG_INTER | (slice_ == SLICE_B ? MB_FLAG_B : MB_FLAG_P);
        for (sub_code& sub : rec.sub_types) sub = slice_ == SLICE_B ? SUB_NO_RESIDUAL : SUB_NONE;
        if (slice_ == SLICE_P) rec.blocks[0].motion[LIST_0].ref = 0;
    }

    // Coefficients of one block: sparse, sometimes large, sometimes full.
    int random_block(int max_coeff, int16_t* levels, uint8_t* runs) {
        int coeffs[16] = {};
        // Kinds 0 to 2 give an empty block, 3 to 5 mostly values from -2 to 2, 6 to 8 mostly
        // values up to 20, and 9 draws a value at every position.
        const int kind = next(10);
        if (kind < 3) return 0;
        const int density = kind == 9 ? 100 : next(60);
        // One block in twelve uses 600 whatever its kind. That is still well below the magnitude
        // of about 2063 where the CAVLC level syntax ends, so these blocks can be coded by both
        // coders.
        const int scale = next(12) == 0 ? 600 : kind < 6 ? 2 : 20;
        for (int i = 0; i < max_coeff; ++i) {
            // Zero is among the values, since next(5) - 2 can be 0, so even density 100 may leave
            // gaps.
            if (next(100) < density) coeffs[i] = next(2 * scale + 1) - scale;
        }
        return make_levels(coeffs, max_coeff, levels, runs);
    }

    // The chroma residual, and the chroma part of coded_block_pattern.
    int random_chroma(mb_record& rec, mb_residual& res, bool allowed) {
        bool ac = false;
        bool dc = false;
        for (int plane = PLANE_CB; plane <= PLANE_CR; ++plane) {
            // Without permission the count is set to 0 and no number is drawn.
            rec.dc_counts[plane] =
                allowed ? static_cast<uint8_t>(random_block(4, res.dc_levels[plane], res.dc_runs[plane])) : 0;
            dc |= rec.dc_counts[plane] != 0;
        }
        // The choice covers all AC blocks of both planes together; when it is no, their counts are
        // cleared.
        const bool send_ac = allowed && next(2);
        for (int b = LUMA_BLOCKS; b < MB_BLOCKS; ++b) {
            rec.blocks[b].coeff_count =
                send_ac ? static_cast<uint8_t>(random_block(15, res.levels[b], res.runs[b])) : 0;
            ac |= rec.blocks[b].coeff_count != 0;
        }
        // Follows the counts, not the intention: if AC was chosen but all its blocks came out
        // empty, the result is 1 or 0. The value 2 also covers DC, which is then sent even if
        // empty. Callers shift the result left by 4 into cbp.
        return ac ? 2 : dc ? 1 : 0;
    }

    int random_luma(mb_record& rec, mb_residual& res) {
        int cbp = 0;
        for (int q = 0; q < QUADRANTS; ++q) {
            const bool coded = next(3) != 0;
            for (int b = first_block_of(q); b < first_block_of(q) + 4; ++b) {
                rec.blocks[b].coeff_count =
                    coded ? static_cast<uint8_t>(random_block(16, res.levels[b], res.runs[b])) : 0;
                // The bit is set only by a block that has coefficients. A quadrant that was chosen
                // but drew four empty blocks keeps its bit clear, so cbp and the counts agree.
                if (rec.blocks[b].coeff_count) cbp |= 1 << q;
            }
        }
        return cbp;
    }

    // Three times in four the QP stays; otherwise the change is between -4 and 4, which includes
    // 0.
    int random_qp_delta() { return next(4) == 0 ? next(9) - 4 : 0; }

    // The mode that a neighbour contributes to the prediction. A missing neighbour or one of
    // another macroblock type counts as DC, and its block is not read.
    static int intra_mode_of(const mv_entry* block, const mb_record* holder) {
        return holder && holder->mb_type == MB_I4X4 ? int{block->intra_mode} : int{I4X4_DC};
    }

    void decide_intra(test_stream& stream, int address, mb_record& rec, mb_residual& res) {
        // One in ten is I_PCM, four in ten are Intra 16x16 and the remaining five are Intra 4x4.
        const int pick = next(10);
        rec.flags = MB_FLAG_INTRA | (slice_ == SLICE_I ? uint32_t{MB_FLAG_I} : 0);
        if (pick == 0) {
            make_pcm(stream, address, rec, res);
            return;
        }
        const int chroma_modes[] = {CHROMA_DC, CHROMA_HORIZONTAL, CHROMA_VERTICAL};
        // Draws again until the neighbour that the mode predicts from exists. DC needs none, so
        // the loop ends even in the first macroblock of a picture.
        do {
            rec.chroma_mode = chroma_modes[next(3)];
        } while ((rec.chroma_mode == CHROMA_HORIZONTAL && !has_left_) ||
                 (rec.chroma_mode == CHROMA_VERTICAL && !has_top_));
        if (pick < 5) {
            rec.mb_type = MB_I16X16;
            do {
                rec.intra16x16_mode = next(3);
            } while ((rec.intra16x16_mode == I16X16_VERTICAL && !has_top_) ||
                     (rec.intra16x16_mode == I16X16_HORIZONTAL && !has_left_));
            rec.dc_counts[PLANE_Y] =
                static_cast<uint8_t>(random_block(16, res.dc_levels[PLANE_Y], res.dc_runs[PLANE_Y]));
            // The macroblock type of Intra 16x16 can only say that all luma AC is sent or none, so
            // one draw decides for all 16 blocks and cbp gets either CBP_LUMA or 0. The blocks
            // hold 15 coefficients because DC travels separately.
            const bool ac = next(2);
            bool any = false;
            for (int b = 0; b < LUMA_BLOCKS; ++b) {
                rec.blocks[b].coeff_count = ac ? static_cast<uint8_t>(random_block(15, res.levels[b], res.runs[b])) : 0;
                any |= rec.blocks[b].coeff_count != 0;
            }
            rec.cbp = static_cast<uint8_t>((any ? CBP_LUMA : 0) | random_chroma(rec, res, true) << 4);
            // Intra 16x16 always sends its QP change, so it is not tied to cbp as in the other
            // types.
            rec.qp_delta = static_cast<int8_t>(random_qp_delta());
            return;
        }
        // The type has to be set before the loop: blocks inside the macroblock have neighbours in
        // this same record, and intra_mode_of looks at its type.
        rec.mb_type = MB_I4X4;
        for (int b = 0; b < LUMA_BLOCKS; ++b) {
            // Blocks below the first row or right of the first column have that neighbour inside
            // the macroblock, whatever lies outside it.
            const bool top = block_y(b) > 0 || has_top_;
            const bool left = block_x(b) > 0 || has_left_;
            int mode;
            do {
                mode = next(3);
            } while ((mode == I4X4_VERTICAL && !top) || (mode == I4X4_HORIZONTAL && !left));
            rec.blocks[b].intra_mode = static_cast<uint8_t>(mode);
            const mb_context& mb = stream.enc().mb;
            // The prediction is the smaller of the two neighbouring modes, for example 0 from
            // modes 0 and 2, and DC if either neighbour is missing. It reads modes that were
            // stored for earlier blocks, so the blocks must be decided in coding order.
            const int predicted = top && left ? std::min(intra_mode_of(mb.blocks[b].top, mb.record_above(b)),
                                                         intra_mode_of(mb.blocks[b].left, mb.record_left_of(b)))
                                              : int{I4X4_DC};
            rec.blocks[b].predicted_intra_mode = static_cast<uint8_t>(predicted);
        }
        rec.cbp = static_cast<uint8_t>(random_luma(rec, res) | random_chroma(rec, res, true) << 4);
        // Without coded coefficients the syntax has no place for a QP change, so it must stay 0;
        // otherwise the record would hold a QP that the decoder never learns.
        rec.qp_delta = static_cast<int8_t>(rec.cbp ? random_qp_delta() : 0);
    }

    // A partition's motion in the lists that `use` names, copied to its blocks.
    void set_motion(mb_record& rec, int first, int width, int height, int use) {
        list_motion motion[LIST_COUNT] = {};
        for (int list = LIST_0; list < LIST_COUNT; ++list) {
            motion[list].ref = NO_REFERENCE;
            // A list that is not used keeps zero vectors and NO_REFERENCE, so nothing stale
            // remains from an earlier call on the same blocks.
            if (!(use & (1 << list))) continue;
            // List 1 has a single picture here, so its reference is 0.
            const int refs = list == LIST_0 ? l0_refs_ : 1;
            motion[list].ref = static_cast<int8_t>(next(refs));
            // The predictor is drawn here and not derived from neighbouring blocks. The vector
            // lies within 20 of it in each direction, and one time in six equals it, which makes
            // the difference to send zero.
            motion[list].predictor = motion_vector{next(33) - 16, next(33) - 16};
            motion[list].mv = motion_vector(motion[list].predictor) + motion_vector{next(41) - 20, next(41) - 20};
            if (next(6) == 0) motion[list].mv = motion_vector(motion[list].predictor);
        }
        // Converts the position from samples to units of four. Block 8 is at (0, 8), so a 16x8
        // partition starting there covers rows 2 and 3 of blocks.
        const int first_x = block_x(first) / 4;
        const int first_y = block_y(first) / 4;
        for (int y = 0; y < height / 4; ++y) {
            for (int x = 0; x < width / 4; ++x) {
                mv_entry& block = rec.blocks[block_at(first_x + x, first_y + y)];
                block.motion[LIST_0] = motion[LIST_0];
                block.motion[LIST_1] = motion[LIST_1];
            }
        }
    }

    // A mask with one bit for each list: B slices draw 1, 2 or 3, for list 0, list 1 or both.
    int random_use() { return slice_ == SLICE_P ? USES_L0 : 1 + next(3); }

    void decide_inter(mb_record& rec, mb_residual& res) {
        rec.flags = MB_FLAG_INTER | (slice_ == SLICE_B ? MB_FLAG_B : MB_FLAG_P);
        // P slices draw 0 to 4, so they cannot reach the direct type in the default case.
        const int pick = next(slice_ == SLICE_B ? 6 : 5);
        switch (pick) {
            case 0: rec.mb_type = MB_16X16, set_motion(rec, 0, 16, 16, random_use()); break;
            case 1:
                rec.mb_type = MB_16X8, set_motion(rec, 0, 16, 8, random_use()), set_motion(rec, 8, 16, 8, random_use());
                break;
            case 2:
                rec.mb_type = MB_8X16, set_motion(rec, 0, 8, 16, random_use()), set_motion(rec, 4, 8, 16, random_use());
                break;
            case 3:
            case 4: {
                rec.mb_type = pick == 3 ? MB_8X8 : MB_8X8_SUB;
                for (int q = 0; q < QUADRANTS; ++q) {
                    const int first = first_block_of(q);
                    // Only B slices have direct quadrants. Their motion is implied, so none is
                    // set.
                    if (slice_ == SLICE_B && next(4) == 0) {
                        rec.sub_types[q] = SUB_DIRECT;
                        continue;
                    }
                    const sub_code shapes[] = {SUB_8X8, SUB_8X4, SUB_4X8, SUB_4X4};
                    rec.sub_types[q] = pick == 3 ? SUB_8X8 : shapes[next(4)];
                    const int use = random_use();
                    // Every sub-partition shares the quadrant's references but has vectors of its own.
                    set_motion(rec, first, 8, 8, use);
                    const sub_partitions parts = sub_partitions_of(rec.sub_types[q]);
                    const int w = rec.sub_types[q] == SUB_8X4 || rec.sub_types[q] == SUB_8X8 ? 8 : 4;
                    const int h = rec.sub_types[q] == SUB_4X8 || rec.sub_types[q] == SUB_8X8 ? 8 : 4;
                    // Each set_motion call below draws a reference of its own, so the quadrant's
                    // references are kept here and put back afterwards. The same `use` is passed
                    // so that the lists in use do not change either.
                    const int refs[LIST_COUNT] = {rec.blocks[first].motion[LIST_0].ref,
                                                  rec.blocks[first].motion[LIST_1].ref};
                    // Starts at 1 because the first sub-partition keeps the vectors that were set
                    // for the whole quadrant.
                    for (int s = 1; s < parts.count; ++s) {
                        set_motion(rec, first + parts.offsets[s], w, h, use);
                        for (int b = 0; b < 4; ++b) {
                            for (int list = LIST_0; list < LIST_COUNT; ++list) {
                                rec.blocks[first + b].motion[list].ref = static_cast<int8_t>(refs[list]);
                            }
                        }
                    }
                }
                break;
            }
            default:
                rec.mb_type = MB_DIRECT;
                for (sub_code& sub : rec.sub_types) sub = SUB_DIRECT;
                break;
        }
        rec.cbp = static_cast<uint8_t>(random_luma(rec, res) | random_chroma(rec, res, next(2)) << 4);
        rec.qp_delta = static_cast<int8_t>(rec.cbp ? random_qp_delta() : 0);
    }

    std::mt19937 random_;
    slice_kind slice_;
    bool has_left_ = false;
    bool has_top_ = false;

public:
    // How many list 0 pictures to draw from. It is set before the decider is used and must equal
    // the number the picture is written with, or a reference could point past the list.
    int l0_refs_ = 1;
};

// IDR, two P pictures and a B picture between them, each decided at random with the same seeds for both coders.
struct random_stream {
    std::vector<uint8_t> bytes;
    std::vector<std::string> expected_types;  // in display order
};

random_stream make_random_stream(bool cabac, unsigned seed) {
    test_stream stream(80, 48, cabac);
    random_stream result;
    stream.write_parameter_sets();
    const test_picture_kind kinds[] = {{SLICE_I, true, true, 0, 0},
                                       {SLICE_P, false, true, 1, 4},
                                       {SLICE_P, false, true, 2, 8, 2},
                                       {SLICE_B, false, false, 3, 6, 2, 1}};
    result.expected_types.resize(4);
    // The pictures are coded with order counts 0, 4, 8 and 6, so the last one coded, the B
    // picture, is shown third.
    constexpr int kDisplayed[] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i) {
        random_decider decide(seed + static_cast<unsigned>(i), kinds[i].type);
        decide.l0_refs_ = kinds[i].l0_refs;
        stream.write_picture(kinds[i], std::ref(decide));
        result.expected_types[kDisplayed[i]] = stream.expected_mb_types();
    }
    result.bytes = stream.bytes();
    return result;
}

TEST(MacroblockStreams, DecodeRandomSyntaxAlikeWithBothCoders) {
    // Each stream uses four seeds in a row, one for each picture; steps of 4 keep the streams from
    // sharing any.
    for (unsigned seed = 1; seed <= 40; seed += 4) {
        std::vector<uint8_t> pictures[2];
        for (const bool cabac : {false, true}) {
            const random_stream stream = make_random_stream(cabac, seed);
            std::string error;
            pictures[cabac] = decode_stream(stream.bytes, error);
            ASSERT_EQ(error, "") << (cabac ? "CABAC" : "CAVLC") << ", seed " << seed;
            // A 4:2:0 picture of 80x48 takes 5760 bytes, so four take 23040. A dropped picture
            // shows up here.
            ASSERT_EQ(pictures[cabac].size(), size_t{80 * 48 * 3 / 2 * 4}) << "seed " << seed;
            // The decoder must see the macroblock types, shapes and lists that the records hold. It shows its map of
            // each picture as it outputs it.
            const std::vector<std::string> maps = decoded_mb_types(stream.bytes, 5, 3);
            ASSERT_GE(maps.size(), 4u);
            // Maps are matched from the end, since the decoder's log may hold more than four.
            for (size_t i = 0; i < 4; ++i) {
                EXPECT_TRUE(mb_types_match(stream.expected_types[i], maps[maps.size() - 4 + i]))
                    << (cabac ? "CABAC" : "CAVLC") << ", seed " << seed << ", picture " << i << "\n"
                    << stream.expected_types[i] << "\n"
                    << maps[maps.size() - 4 + i];
            }
        }
        // The bool served as the index, so 0 is CAVLC and 1 is CABAC.
        ASSERT_TRUE(pictures[0] == pictures[1]) << "seed " << seed;
    }
}

}  // namespace
}  // namespace orbu
