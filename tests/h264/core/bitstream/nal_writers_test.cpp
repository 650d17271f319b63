// Parameter sets, SEI messages, delimiters and slice headers as FFmpeg's header parser reads them.
#include "h264/core/bitstream/nal_writers.h"

#include <gtest/gtest.h>

#include "h264/core/bitstream/bs_writer.h"
#include "h264/core/records/enc_context.h"
#include "h264/core/records/identity.h"
#include "test_stream.h"

namespace orbu {
namespace {

int64_t value_of(const std::string& trace, const std::string& name) {
    // Takes the last occurrence. A name that is missing from the trace gives -999, so the
    // comparison fails with a message instead of reading an empty vector.
    const std::vector<int64_t> values = trace_values(trace, name);
    return values.empty() ? -999 : values.back();
}

// These tests look at headers, so the pictures are all I_PCM, which is allowed in every slice type
// and needs no prediction or residual.
void make_pcm(test_stream&, int, mb_record& rec, mb_residual&) {
    rec.mb_type = MB_PCM;
    rec.flags = MB_FLAG_INTRA | MB_FLAG_PCM;
    rec.cbp = 0x2F;
}

// A one-picture stream whose sequence parameter set the test has shaped.
std::string trace_of_sequence(int width, int height, void (*shape)(orbu_params&)) {
    test_stream stream(width, height, false);
    // Has to come before the parameter sets are written, because they take their fields from these
    // parameters.
    shape(stream.enc().params);
    stream.write_parameter_sets();
    stream.write_picture({SLICE_I, true, false, 0, 0}, make_pcm);
    return trace_headers(stream.bytes());
}

TEST(NalWriters, DescribeSizeAndCropping) {
    const std::string trace = trace_of_sequence(1920, 1080, [](orbu_params&) {});
    // 1920 / 16 = 120 macroblocks. 1080 lines need 68 rows, which is 1088 lines; the 8 spare lines
    // are cropped in units of two, giving an offset of 4.
    EXPECT_EQ(value_of(trace, "pic_width_in_mbs_minus1"), 119);
    EXPECT_EQ(value_of(trace, "pic_height_in_map_units_minus1"), 67);
    EXPECT_EQ(value_of(trace, "frame_cropping_flag"), 1);
    EXPECT_EQ(value_of(trace, "frame_crop_right_offset"), 0);
    EXPECT_EQ(value_of(trace, "frame_crop_bottom_offset"), 4);
    EXPECT_EQ(value_of(trace, "vui_parameters_present_flag"), 0);
}

TEST(NalWriters, DescribeAspectRatioTimingAndColour) {
    struct vui_case {
        const char* name;
        void (*shape)(orbu_params&);
        std::vector<std::pair<const char*, int64_t>> expected;
    };
    // In the timing cases a tick is half a frame, so the time scale is twice the rate: 25 per
    // second becomes 1 and 50. A denominator of 0 means that the numerator is a clock, not a rate,
    // so the rate is not declared fixed. The ratio 32:22 is first reduced to 16:11, which has the
    // code 4.
    const vui_case cases[] = {
        {"16:11 reduced",
         [](orbu_params& p) { p.nVuiFlags = ORBU_VUI_ASPECT_RATIO, p.nAspectWidth = 32, p.nAspectHeight = 22; },
         {{"aspect_ratio_idc", 4}, {"pic_struct_present_flag", 0}}},
        {"4:3 extended",
         [](orbu_params& p) { p.nVuiFlags = ORBU_VUI_ASPECT_RATIO, p.nAspectWidth = 4, p.nAspectHeight = 3; },
         {{"aspect_ratio_idc", 255}, {"sar_width", 4}, {"sar_height", 3}}},
        {"25 per second",
         [](orbu_params& p) { p.nVuiFlags = ORBU_VUI_TIMING, p.nFrameRateNum = 25, p.nFrameRateDen = 1; },
         {{"num_units_in_tick", 1}, {"time_scale", 50}, {"fixed_frame_rate_flag", 1}}},
        {"NTSC",
         [](orbu_params& p) { p.nVuiFlags = ORBU_VUI_TIMING, p.nFrameRateNum = 30000, p.nFrameRateDen = 1001; },
         {{"num_units_in_tick", 1001}, {"time_scale", 60000}, {"fixed_frame_rate_flag", 1}}},
        {"the caller's timestamps",
         [](orbu_params& p) { p.nVuiFlags = ORBU_VUI_TIMING, p.nFrameRateNum = 90000, p.nFrameRateDen = 0; },
         {{"num_units_in_tick", 1}, {"time_scale", 180000}, {"fixed_frame_rate_flag", 0}}},
        {"reserved colour codes",
         [](orbu_params& p) {
             p.nVuiFlags = ORBU_VUI_VIDEO_SIGNAL_TYPE | ORBU_VUI_COLOUR_DESCRIPTION;
             p.nVideoFormat = 3, p.isFullRange = 1;
             // The code 3 is reserved in all three tables and is replaced by 2, unspecified.
             p.nColourPrimaries = 3, p.nTransferCharacteristics = 3, p.nMatrixCoefficients = 3;
         },
         {{"video_format", 2},
          {"video_full_range_flag", 1},
          {"colour_primaries", 2},
          {"transfer_characteristics", 2},
          {"matrix_coefficients", 2}}},
    };
    for (const vui_case& c : cases) {
        const std::string trace = trace_of_sequence(64, 48, c.shape);
        for (const auto& [name, value] : c.expected) EXPECT_EQ(value_of(trace, name), value) << c.name << ": " << name;
    }
}

// The marking follows nal_ref_idc, so IDR pictures that nothing predicts from carry it too; non-reference pictures
// have none.
TEST(NalWriters, MarkEveryPictureThatIsSentAsAReference) {
    test_stream stream(32, 32, true);
    stream.write_parameter_sets();
    // The second flag says that nothing predicts from this picture, yet an IDR picture must have a
    // nonzero nal_ref_idc; 2 is expected below.
    stream.write_picture({SLICE_I, true, false, 0, 0}, make_pcm);
    stream.write_picture({SLICE_P, false, true, 1, 4}, make_pcm);
    stream.write_picture({SLICE_B, false, false, 2, 2}, make_pcm);
    stream.write_picture({SLICE_I, true, false, 0, 0}, make_pcm);
    const std::string trace = trace_headers(stream.bytes());
    const std::vector<int64_t> ref_idcs = trace_values(trace, "nal_ref_idc");
    ASSERT_GE(ref_idcs.size(), 4u);
    // The parameter sets come first and carry a nal_ref_idc too, so only the last four values
    // belong to the pictures.
    EXPECT_EQ(std::vector<int64_t>(ref_idcs.end() - 4, ref_idcs.end()), (std::vector<int64_t>{2, 1, 0, 2}));
    EXPECT_EQ(trace_values(trace, "slice_type"), (std::vector<int64_t>{7, 5, 6, 7}));
    // The two IDR pictures carry this flag, the P picture carries the adaptive marking flag
    // instead, and the B picture has neither.
    EXPECT_EQ(trace_values(trace, "no_output_of_prior_pics_flag").size(), 2u);
    EXPECT_EQ(trace_values(trace, "adaptive_ref_pic_marking_mode_flag").size(), 1u);
    // Consecutive IDR pictures must have different identifiers, or a decoder could take them for
    // one picture.
    EXPECT_EQ(trace_values(trace, "idr_pic_id"), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(trace_values(trace, "pic_order_cnt_lsb"), (std::vector<int64_t>{0, 4, 2, 0}));
    EXPECT_EQ(trace_values(trace, "cabac_init_idc").size(), 2u);
    std::string error;
    decode_stream(stream.bytes(), error);
    EXPECT_EQ(error, "");
}

// One explicit weight set on the first reference, on the smallest denominators that hold the weights.
TEST(NalWriters, WriteThePredictionWeights) {
    test_stream stream(32, 32, false);
    // The picture parameter set carries this flag, so it must be set before the sets are written;
    // without it the slice headers have no weight table.
    stream.enc().pps.weighted_pred_flag = true;
    picture reference{};
    reference.weights.present = true;
    // The weights are in 64ths. 80 / 64 is 5 / 4, so luma needs the denominator 4, log2 2, and the
    // weight 5.
    reference.weights.planes[PLANE_Y] = {80, -3};
    reference.weights.planes[PLANE_CB] = {64, 0};
    // 96 / 64 is 3 / 2. Both chroma planes share one denominator, so Cb with weight 1 is sent as 2
    // / 2.
    reference.weights.planes[PLANE_CR] = {96, 2};
    stream.enc().lists.ref_list0[0] = &reference;
    // Both entries are the same picture, weights included, yet only index 0 is expected to send
    // them.
    stream.enc().lists.ref_list0[1] = &reference;
    stream.write_parameter_sets();
    stream.write_picture({SLICE_I, true, true, 0, 0}, make_pcm);
    stream.write_picture({SLICE_P, false, true, 1, 2}, make_pcm);
    stream.write_picture({SLICE_P, false, true, 2, 4, 2}, make_pcm);
    const std::string trace = trace_headers(stream.bytes());
    EXPECT_EQ(trace_values(trace, "luma_log2_weight_denom"), (std::vector<int64_t>{2, 2}));
    EXPECT_EQ(trace_values(trace, "chroma_log2_weight_denom"), (std::vector<int64_t>{1, 1}));
    EXPECT_EQ(trace_values(trace, "luma_weight_l0[0]"), (std::vector<int64_t>{5, 5}));
    EXPECT_EQ(trace_values(trace, "luma_offset_l0[0]"), (std::vector<int64_t>{-3, -3}));
    EXPECT_EQ(trace_values(trace, "chroma_weight_l0[0][0]"), (std::vector<int64_t>{2, 2}));
    EXPECT_EQ(trace_values(trace, "chroma_weight_l0[0][1]"), (std::vector<int64_t>{3, 3}));
    EXPECT_EQ(trace_values(trace, "chroma_offset_l0[0][1]"), (std::vector<int64_t>{2, 2}));
    // The second reference of the last picture keeps its default weights.
    EXPECT_EQ(trace_values(trace, "luma_weight_l0_flag[1]"), (std::vector<int64_t>{0}));
    EXPECT_EQ(trace_values(trace, "chroma_weight_l0_flag[1]"), (std::vector<int64_t>{0}));
    std::string error;
    decode_stream(stream.bytes(), error);
    EXPECT_EQ(error, "");
}

// Writes one NAL unit into a buffer of `size` bytes.
struct written_nal {
    std::vector<uint8_t> bytes;
    nal_result result;
    // Refers to the caller's context, which must outlive this result.
    enc_context& enc;
};

written_nal write_one(enc_context& enc, nal_result (*writer)(enc_context&, bs_writer&), nal_entry entry, int size) {
    // The writer is told only `size`; the 16 bytes behind it are a guard that must still read 0xA5
    // afterwards.
    std::vector<uint8_t> buffer(static_cast<size_t>(size) + 16, 0xA5);
    bs_writer w;
    bs_init(w, buffer.data(), size);
    // The writer finds its work in this entry and may change it, as filler does when it leaves a
    // rest.
    enc.output.entry = entry;
    const nal_result result = writer(enc, w);
    for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xA5) << "canary";
    // Cuts off the guard and the unused part, so the tests can compare the NAL unit as a whole.
    buffer.resize(static_cast<size_t>(bs_bytes(w)));
    return {buffer, result, enc};
}

TEST(NalWriters, SplitsFillerOverBuffers) {
    auto enc = std::make_unique<enc_context>();
    written_nal nal = write_one(*enc, nal_write_filler, {ORBU_CODE_FILLER, nullptr, nullptr, 3000}, 1024);
    EXPECT_EQ(nal.result, NAL_CONTINUES);
    ASSERT_EQ(nal.bytes.size(), 1024u);
    EXPECT_EQ(nal.bytes.front(), 0x0C);
    EXPECT_EQ(nal.bytes.back(), 0x80);
    // Of 1024 bytes one is the header and one the trailing bits, which leaves 1022 for filler;
    // 3000 - 1022 = 1978 stay due for the next buffer.
    EXPECT_EQ(std::count(nal.bytes.begin(), nal.bytes.end(), 0xFF), 1022);
    EXPECT_EQ(enc->output.entry.extra, 1978);
    EXPECT_EQ(enc->output.desc.category, 0x402u);
}

TEST(NalWriters, CodeSeiPayloadSizes) {
    auto enc = std::make_unique<enc_context>();
    // With the 16 bytes of the UUID the payload is exactly 255 bytes. Sizes are coded as a run of
    // 0xFF and a final smaller byte, so 255 needs 0xFF and then 0.
    std::vector<uint8_t> data(239, 0x55);
    const orbu_user_data user = {data.data(), 239, kLibraryUuid};
    written_nal nal = write_one(*enc, nal_write_sei_user, {ORBU_CODE_SEI_USER_DATA, nullptr, &user, 0}, 1024);
    ASSERT_EQ(nal.result, NAL_FINISHED);
    EXPECT_EQ(std::vector<uint8_t>(nal.bytes.begin(), nal.bytes.begin() + 4), (std::vector<uint8_t>{6, 5, 0xFF, 0}));
    // Type and size bytes, UUID, data and one byte of trailing bits.
    EXPECT_EQ(nal.bytes.size(), 4u + 16 + 239 + 1);

    const struct {
        int extra;
        std::vector<uint8_t> bytes;
    } recoveries[] = {{0, {6, 6, 1, 0xC4, 0x80}}, {2, {6, 6, 2, 0x24, 0x40, 0x80}}};
    // For extra 0 the payload is 1, 1, 0, 00, then a one and zeros up to the byte boundary:
    // 11000100 is 0xC4. For extra 2 the first code is five bits long, which makes nine bits and so
    // two payload bytes.
    for (const auto& r : recoveries) {
        EXPECT_EQ(
            write_one(*enc, nal_write_sei_recovery, {ORBU_CODE_SEI_RECOVERY_POINT, nullptr, nullptr, r.extra}, 128)
                .bytes,
            r.bytes)
            << r.extra;
    }
}

// 1,024 zero bytes of user data grow by a third with emulation prevention; a buffer that cannot hold them is left
// alone and the message stays due.
TEST(NalWriters, RefuseUserDataThatDoesNotFit) {
    auto enc = std::make_unique<enc_context>();
    std::vector<uint8_t> zeros(1024, 0);
    const orbu_user_data user = {zeros.data(), 1024, kLibraryUuid};
    // About one byte is added for every two zeros, roughly 512 on top of the 1024, so the first
    // buffer below is too small and the second large enough.
    EXPECT_GT(sei_user_nal_size(user), 1500);
    EXPECT_EQ(write_one(*enc, nal_write_sei_user, {ORBU_CODE_SEI_USER_DATA, nullptr, &user, 0}, 1024).result,
              NAL_DOES_NOT_FIT);
    written_nal nal = write_one(*enc, nal_write_sei_user, {ORBU_CODE_SEI_USER_DATA, nullptr, &user, 0}, 2048);
    ASSERT_EQ(nal.result, NAL_FINISHED);
    // The predicted size must be exact, inserted bytes included, because callers can use it to
    // choose a buffer.
    EXPECT_EQ(static_cast<int64_t>(nal.bytes.size()), sei_user_nal_size(user));
    for (size_t i = 2; i < nal.bytes.size(); ++i) {
        // After two zeros only a 3 or a value above 3 may follow; 0, 1 and 2 would look like a
        // start code or are forbidden.
        EXPECT_FALSE(nal.bytes[i - 2] == 0 && nal.bytes[i - 1] == 0 && nal.bytes[i] <= 3 && nal.bytes[i] != 3) << i;
    }
}

TEST(NalWriters, WriteDelimitersAndEndMarkers) {
    auto enc = std::make_unique<enc_context>();
    picture pic{};
    pic.pic_flags = PIC_B;
    // The picture type takes three bits: 2 allows I, P and B slices, and 010 with the stop bit is
    // 0x50. Without a picture the type is 7, anything, which gives 0xF0.
    EXPECT_EQ(write_one(*enc, nal_write_trivial, {ORBU_CODE_DELIMITER, &pic, nullptr, 0}, 128).bytes,
              (std::vector<uint8_t>{0x09, 0x50}));
    EXPECT_EQ(enc->output.desc.category, 0x8Au | ORBU_NAL_STARTS_ACCESS_UNIT);
    EXPECT_EQ(write_one(*enc, nal_write_trivial, {ORBU_CODE_DELIMITER, nullptr, nullptr, 0}, 128).bytes,
              (std::vector<uint8_t>{0x09, 0xF0}));
    // The header byte is the whole NAL unit; with no payload there are no trailing bits either.
    EXPECT_EQ(write_one(*enc, nal_write_trivial, {ORBU_CODE_END_OF_STREAM, nullptr, nullptr, 0}, 128).bytes,
              (std::vector<uint8_t>{0x0B}));
    EXPECT_EQ(enc->output.desc.category, 0x20Au);
}

}  // namespace
}  // namespace orbu
