/*
 * Writes the NAL units other than slices: parameter sets, delimiters and end marks, filler and SEI
 * messages. The writers take what is due from enc.output.entry and the values from enc.sps,
 * enc.pps and enc.params, and put a header and the payload into w. They end in finish, which adds
 * the trailing bits, applies emulation prevention and stores the category in enc.output.desc. The
 * order of the calls is the order of the syntax, so a field moved or added alone makes the unit
 * unreadable.
 */
#include "h264/core/bitstream/nal_writers.h"

#include "h264/core/records/enc_context.h"
#include "h264/core/records/param_forms.h"
#include "h264/kernels/integer_math.h"

namespace orbu {

namespace {

constexpr uint32_t kSeiCategory = ORBU_NAL_NON_VCL | ORBU_NAL_SEI;
constexpr uint32_t kParameterSetCategory = ORBU_NAL_NON_VCL | ORBU_NAL_PARAMETER_SET;
constexpr uint32_t kMarkerCategory = ORBU_NAL_NON_VCL | ORBU_NAL_MARKER;

// By NAL code. Up to ORBU_CODE_FILLER the code is nal_unit_type (Table 7-1 of ITU-T H.264): 0 is unspecified, and 2
// to 4 are the slice data partitions, which the library never writes.
constexpr uint32_t kCategories[] = {
    ORBU_NAL_NON_VCL,                            // unspecified
    ORBU_NAL_SLICE,                              // ORBU_CODE_SLICE
    ORBU_NAL_SLICE,                              // partition A
    ORBU_NAL_SLICE,                              // partition B
    ORBU_NAL_SLICE,                              // partition C
    ORBU_NAL_SLICE,                              // ORBU_CODE_IDR_SLICE
    kSeiCategory,                                // any SEI message
    kParameterSetCategory | ORBU_NAL_SPS,        // ORBU_CODE_SPS
    kParameterSetCategory | ORBU_NAL_PPS,        // ORBU_CODE_PPS
    kMarkerCategory | ORBU_NAL_DELIMITER,        // ORBU_CODE_DELIMITER
    kMarkerCategory | ORBU_NAL_END_OF_SEQUENCE,  // ORBU_CODE_END_OF_SEQUENCE
    kMarkerCategory | ORBU_NAL_END_OF_STREAM,    // ORBU_CODE_END_OF_STREAM
    ORBU_NAL_NON_VCL | ORBU_NAL_FILLER,          // ORBU_CODE_FILLER
    kSeiCategory,                                // ORBU_CODE_SEI_USER_DATA
    kSeiCategory,                                // ORBU_CODE_SEI_RECOVERY_POINT
    kSeiCategory,                                // ORBU_CODE_SEI_PICTURE_TIMING
};
constexpr int kCodes = sizeof kCategories / sizeof kCategories[0];
static_assert(kCodes == ORBU_CODE_SEI_PICTURE_TIMING + 1, "one category for each code");

// The codes of the SEI messages lie above the nal_unit_type values, so the SEI writers put this
// type in the header and not entry.code. The three numbers below are payloadType values.
constexpr int kNalSei = 6;
constexpr int kSeiPictureTiming = 1;
constexpr int kSeiUserDataUnregistered = 5;
constexpr int kSeiRecoveryPoint = 6;

// Table E-1, from aspect_ratio_idc 1.
constexpr int kSampleAspects[][2] = {{1, 1},   {12, 11}, {10, 11}, {16, 11}, {40, 33}, {24, 11}, {20, 11},
                                     {32, 11}, {80, 33}, {18, 11}, {15, 11}, {64, 33}, {160, 99}};
constexpr int kExtendedSar = 255;

// Colour descriptions: 3 is reserved, and 2 says "unspecified".
int colour_code(int value) { return value == 3 ? 2 : value; }

void put_u32(bs_writer& w, uint32_t value) {
    bs_put_bits(w, value >> 16, 16);
    bs_put_bits(w, value & 0xFFFF, 16);
}

// Ends every NAL unit but the slices, whose data are scanned while they are written.
nal_result finish(enc_context& enc, bs_writer& w, bool trailing = true) {
    // End of sequence and end of stream have an empty RBSP and so no stop bit; they pass false.
    if (trailing) bs_put_trailing_bits(w, trailing_bits::always);
    // Runs after the trailing bits so that the last byte of the payload is scanned as well.
    bs_emulation_prevention(w);
    // This assigns the whole word, so a writer that adds a bit of its own must do so after finish.
    enc.output.desc.category = nal_category_of(enc.output.entry.code);
    return NAL_FINISHED;
}

void put_vui(const enc_context& enc, bs_writer& w) {
    const orbu_params& p = enc.params;
    const uint32_t flags = p.nVuiFlags;
    bs_put_bit(w, (flags & ORBU_VUI_ASPECT_RATIO) != 0);
    if (flags & ORBU_VUI_ASPECT_RATIO) {
        // The table holds reduced ratios only, so 24:22 has to become 12:11 to be found. A divisor
        // of 0 gives 0:0, which is not in the table and is sent as an extended ratio of 0 by 0, in
        // H.264 an unspecified one.
        const int divisor = enc_gcd(p.nAspectWidth, p.nAspectHeight);
        const int sar_w = divisor ? p.nAspectWidth / divisor : 0;
        const int sar_h = divisor ? p.nAspectHeight / divisor : 0;
        const int idc = aspect_ratio_idc(sar_w, sar_h);
        bs_put_bits(w, static_cast<uint32_t>(idc), 8);
        if (idc == kExtendedSar) {
            bs_put_bits(w, static_cast<uint32_t>(sar_w) & 0xFFFF, 16);
            bs_put_bits(w, static_cast<uint32_t>(sar_h) & 0xFFFF, 16);
        }
    }
    bs_put_bit(w, 0);  // overscan_info_present_flag
    bs_put_bit(w, (flags & ORBU_VUI_VIDEO_SIGNAL_TYPE) != 0);
    if (flags & ORBU_VUI_VIDEO_SIGNAL_TYPE) {
        // The parameter counts from 1 and the syntax from 0, so 1 is sent as 0.
        bs_put_bits(w, static_cast<uint32_t>(p.nVideoFormat - 1) & 7, 3);
        bs_put_bit(w, p.isFullRange != 0);
        bs_put_bit(w, (flags & ORBU_VUI_COLOUR_DESCRIPTION) != 0);
        if (flags & ORBU_VUI_COLOUR_DESCRIPTION) {
            bs_put_bits(w, static_cast<uint32_t>(colour_code(p.nColourPrimaries)), 8);
            bs_put_bits(w, static_cast<uint32_t>(colour_code(p.nTransferCharacteristics)), 8);
            bs_put_bits(w, static_cast<uint32_t>(colour_code(p.nMatrixCoefficients)), 8);
        }
    }
    bs_put_bit(w, 0);  // chroma_loc_info_present_flag
    bs_put_bit(w, (flags & ORBU_VUI_TIMING) != 0);
    if (flags & ORBU_VUI_TIMING) {
        // Two fields per frame. Without a frame duration, ticks are the caller's and no rate is fixed; H.264 has no
        // tick of length 0.
        int64_t scale = 2 * int64_t{p.nFrameRateNum};
        int64_t tick = p.nFrameRateDen;
        if (tick > 0) {
            // A rate of 50/2 gives scale 100 and tick 2, reduced to 50 and 1: 50 fields or 25
            // frames a second.
            const int64_t divisor = enc_gcd(static_cast<int>(scale), static_cast<int>(tick));
            if (divisor > 1) scale /= divisor, tick /= divisor;
        }
        const bool fixed = tick > 0;
        put_u32(w, static_cast<uint32_t>(fixed ? tick : 1));
        put_u32(w, static_cast<uint32_t>(scale));
        bs_put_bit(w, fixed);
    }
    bs_put_bit(w, 0);  // nal_hrd_parameters_present_flag
    bs_put_bit(w, 0);  // vcl_hrd_parameters_present_flag
    bs_put_bit(w, 0);  // pic_struct_present_flag: no picture timing SEI is sent
    bs_put_bit(w, 0);  // bitstream_restriction_flag
}

uint32_t u(int value) { return static_cast<uint32_t>(value); }

// Counts the bytes that emulation prevention adds to a run of payload bytes, given the zeros that precede it.
struct emulation_counter {
    // The length of the current run of zero bytes. It has to carry over from one part of the unit
    // to the next, so one counter serves the whole unit.
    int zeros = 0;
    int64_t bytes = 0;
    void add(uint8_t byte) {
        // After two zeros a byte of 0 to 3 gets an extra byte before it, which also ends the run.
        // The bytes 0, 0, 1 count as 4, and six zeros as 8, with an insertion before the third and
        // the fifth.
        if (zeros >= 2 && byte <= 3) ++bytes, zeros = 0;
        ++bytes;
        zeros = byte == 0 ? zeros + 1 : 0;
    }
};

}  // namespace

// A code outside the table gets 0, no category at all, instead of a read past the end.
uint32_t nal_category_of(int code) { return code >= 0 && code < kCodes ? kCategories[code] : 0; }

void nal_put_header(bs_writer& w, int nal_ref_idc, int nal_unit_type) {
    // The type fills the low five bits and nal_ref_idc the two above, which leaves the top bit 0
    // as H.264 demands. A sequence parameter set gives 3 << 5 | 7 = 0x67.
    bs_put_bits(w, u(nal_ref_idc << 5 | nal_unit_type), 8);
}

int aspect_ratio_idc(int width, int height) {
    for (int i = 0; i < static_cast<int>(sizeof kSampleAspects / sizeof kSampleAspects[0]); ++i) {
        // The table starts at idc 1, hence the added 1: 40:33 at index 4 gives 5.
        if (kSampleAspects[i][0] == width && kSampleAspects[i][1] == height) return i + 1;
    }
    return kExtendedSar;
}

nal_result nal_write_sps(enc_context& enc, bs_writer& w) {
    const sequence_values& s = enc.sps;
    const frame_geometry& g = enc.geometry;
    nal_put_header(w, NAL_REF_IDC_PARAMETER_SET, ORBU_CODE_SPS);
    bs_put_bits(w, u(s.profile_idc), 8);
    // constraint_set0_flag and constraint_set1_flag, which claim conformance to Baseline and Main;
    // constraint_set2_flag stays 0.
    bs_put_bit(w, s.profile_idc == PROFILE_BASELINE);
    bs_put_bit(w, s.profile_idc == PROFILE_MAIN);
    bs_put_bit(w, 0);
    bs_put_bit(w, s.constraint_set3_flag);
    bs_put_bits(w, 0, 4);
    bs_put_bits(w, u(s.level_idc), 8);
    bs_put_ue(w, 0);  // seq_parameter_set_id
    // Sent less 4, the smallest length allowed. A smaller value would wrap to a huge unsigned
    // number.
    bs_put_ue(w, u(s.log2_max_frame_num - 4));
    bs_put_ue(w, u(s.pic_order_cnt_type));
    // Only type 0 sends the length of the order count's low bits; type 2 derives the order from
    // frame_num.
    if (s.pic_order_cnt_type == 0) bs_put_ue(w, u(s.log2_max_pic_order_cnt_lsb - 4));
    bs_put_ue(w, u(s.num_ref_frames));
    bs_put_bit(w, 0);  // gaps_in_frame_num_value_allowed_flag
    bs_put_ue(w, u(g.coded_width / 16 - 1));
    // Counts map units, which span two macroblock rows once fields are allowed. A coded height of
    // 1088 gives 67 for frames only and 33 otherwise.
    bs_put_ue(w, u(g.coded_height / (s.frame_mbs_only_flag ? 16 : 32) - 1));
    bs_put_bit(w, s.frame_mbs_only_flag);
    if (!s.frame_mbs_only_flag) bs_put_bit(w, s.mb_adaptive_frame_field_flag);
    bs_put_bit(w, s.direct_8x8_inference_flag);
    const bool cropped = g.coded_width != enc.params.nWidth || g.coded_height != enc.params.nHeight;
    bs_put_bit(w, cropped);
    if (cropped) {
        // Left, right, top, bottom: the picture sits in the upper left corner, so only right and
        // bottom are cropped. A unit is 2 luma samples in 4:2:0, and 4 vertically where fields are
        // allowed. For 1080 lines in 1088 the bottom offset is 4, or 2 with fields.
        bs_put_ue(w, 0);
        bs_put_ue(w, u((g.coded_width - enc.params.nWidth) / 2));
        bs_put_ue(w, 0);
        bs_put_ue(w, u((g.coded_height - enc.params.nHeight) / (s.frame_mbs_only_flag ? 2 : 4)));
    }
    bs_put_bit(w, enc.params.nVuiFlags != 0);
    if (enc.params.nVuiFlags != 0) put_vui(enc, w);
    return finish(enc, w);
}

nal_result nal_write_pps(enc_context& enc, bs_writer& w) {
    const picture_values& p = enc.pps;
    nal_put_header(w, NAL_REF_IDC_PARAMETER_SET, ORBU_CODE_PPS);
    bs_put_ue(w, 0);  // pic_parameter_set_id
    bs_put_ue(w, 0);  // seq_parameter_set_id
    bs_put_bit(w, p.entropy_coding_mode_flag);
    bs_put_bit(w, 0);  // pic_order_present_flag
    bs_put_ue(w, 0);   // num_slice_groups_minus1
    // Sent less 1, for both lists alike; 0 and 1 both give 0, so the subtraction cannot go
    // negative.
    const int default_refs = p.num_ref_idx_default > 1 ? p.num_ref_idx_default - 1 : 0;
    bs_put_ue(w, u(default_refs));
    bs_put_ue(w, u(default_refs));
    bs_put_bit(w, p.weighted_pred_flag);
    // 2 is implicit weighting, where the decoder derives the weights of B slices from picture
    // distances and none are sent.
    bs_put_bits(w, p.weighted_bipred ? 2 : 0, 2);
    bs_put_se(w, p.pic_init_qp - 26);
    bs_put_se(w, 0);  // pic_init_qs_minus26
    bs_put_se(w, chroma_qp_index_offset(enc.params));
    // With this flag set each slice header must carry the deblocking fields, so the slice writer
    // depends on it.
    bs_put_bit(w, 1);  // deblocking_filter_control_present_flag
    bs_put_bit(w, enc.params.isConstrainedIntraPrediction != 0);
    bs_put_bit(w, 0);  // redundant_pic_cnt_present_flag
    return finish(enc, w);
}

nal_result nal_write_trivial(enc_context& enc, bs_writer& w) {
    const nal_entry& entry = enc.output.entry;
    nal_put_header(w, 0, entry.code);
    // The end marks are a header byte and nothing more.
    if (entry.code != ORBU_CODE_DELIMITER) return finish(enc, w, false);
    // primary_pic_type: I, P or B slices only, as far as the picture's type goes; any type without a picture.
    constexpr int kAnyType = 7;
    int type = kAnyType;
    if (entry.pic) type = entry.pic->is(PIC_I) ? 0 : entry.pic->is(PIC_P) ? 1 : entry.pic->is(PIC_B) ? 2 : kAnyType;
    bs_put_bits(w, u(type), 3);
    const nal_result result = finish(enc, w);
    // Has to follow finish, which overwrites the category.
    enc.output.desc.category |= ORBU_NAL_STARTS_ACCESS_UNIT;
    return result;
}

nal_result nal_write_filler(enc_context& enc, bs_writer& w) {
    nal_entry& entry = enc.output.entry;
    // Rounds down to whole bytes and can be 0 or less in a nearly full buffer, which the next line
    // turns into 0.
    const int room = (w.bits_left - 16) / 8;  // besides the header and the trailing byte
    const int bytes = entry.extra < room ? entry.extra : room > 0 ? room : 0;
    nal_put_header(w, 0, ORBU_CODE_FILLER);
    bs_put_run(w, 8 * bytes, 1);
    // What is still owed stays in the entry for the next call. With 100 bytes due and 400 bits
    // left, 48 are written and 52 remain, so the result is NAL_CONTINUES.
    entry.extra -= bytes;
    finish(enc, w);
    return entry.extra > 0 ? NAL_CONTINUES : NAL_FINISHED;
}

// Goes through the same bytes as nal_write_sei_user, the stop byte from finish included, without
// writing them. The two have to change together, or the check for room goes wrong.
int64_t sei_user_nal_size(const orbu_user_data& payload) {
    emulation_counter count;
    count.add(kNalSei);
    count.add(kSeiUserDataUnregistered);
    int64_t size = int64_t{ORBU_UUID_SIZE} + payload.length;
    // The size is a run of 255 bytes and a last byte below 255: 600 becomes 255, 255, 90. An exact
    // 255 still needs a 0 after it.
    for (; size >= 255; size -= 255) count.add(0xFF);
    count.add(static_cast<uint8_t>(size));
    for (int i = 0; i < ORBU_UUID_SIZE; ++i) count.add(payload.uuid[i]);
    const uint8_t* data = static_cast<const uint8_t*>(payload.data);
    for (int32_t i = 0; i < payload.length; ++i) count.add(data[i]);
    count.add(0x80);
    return count.bytes;
}

nal_result nal_write_sei_user(enc_context& enc, bs_writer& w) {
    const orbu_user_data& payload = *enc.output.entry.payload;
    // Tested before the first bit is written, so the entry stays due as it was and nothing has to
    // be undone.
    if (sei_user_nal_size(payload) > w.bits_left / 8) return NAL_DOES_NOT_FIT;
    nal_put_header(w, 0, kNalSei);
    bs_put_byte(w, kSeiUserDataUnregistered);
    int size = ORBU_UUID_SIZE + payload.length;
    for (; size >= 255; size -= 255) bs_put_byte(w, 0xFF);
    bs_put_byte(w, static_cast<uint8_t>(size));
    for (int i = 0; i < ORBU_UUID_SIZE; ++i) bs_put_byte(w, payload.uuid[i]);
    const uint8_t* data = static_cast<const uint8_t*>(payload.data);
    for (int32_t i = 0; i < payload.length; ++i) bs_put_byte(w, data[i]);
    // The message consists of whole bytes and needs no filling; the stop bit of the RBSP comes
    // from finish.
    bs_put_trailing_bits(w, trailing_bits::only_unaligned);
    return finish(enc, w);
}

nal_result nal_write_sei_recovery(enc_context& enc, bs_writer& w) {
    const int held = enc.output.entry.extra;
    // 0 stays 0, and any other count is sent one higher.
    const uint32_t frames = held ? u(held + 1) : 0;
    const int code_length = ue_length(frames);
    nal_put_header(w, 0, kNalSei);
    bs_put_byte(w, kSeiRecoveryPoint);
    // The size precedes the payload, so it is worked out first: the ue(v) code plus the 4 bits
    // after it, rounded up to bytes. A count of 0 takes 1 + 4 bits, so 1 byte; 31 takes 11 + 4, so
    // 2. Another field in the payload must be added here too.
    bs_put_byte(w, static_cast<uint8_t>((code_length + 4 + 7) / 8));
    bs_put_ue(w, frames);  // recovery_frame_cnt
    bs_put_bit(w, 1);      // exact_match_flag
    bs_put_bit(w, 0);      // broken_link_flag
    bs_put_bits(w, 0, 2);  // changing_slice_group_idc
    bs_put_trailing_bits(w, trailing_bits::only_unaligned);
    return finish(enc, w);
}

nal_result nal_write_sei_timing(enc_context& enc, bs_writer& w) {
    const picture* pic = enc.output.entry.pic;
    int pic_struct = 0;  // a frame
    // Without a picture, or for a frame, the value stays 0; a top field is 1 and a bottom field 2.
    if (pic && pic->is(PIC_FIELD)) pic_struct = pic->is(PIC_BOTTOM_FIELD) ? 2 : 1;
    nal_put_header(w, 0, kNalSei);
    bs_put_byte(w, kSeiPictureTiming);
    // The payload is 4 + 1 bits, which the filling below completes to this one byte.
    bs_put_byte(w, 1);
    bs_put_bits(w, u(pic_struct), 4);
    // pic_struct 0 to 2 calls for exactly one such flag; higher values would need more.
    bs_put_bit(w, 0);  // clock_timestamp_flag
    bs_put_trailing_bits(w, trailing_bits::only_unaligned);
    return finish(enc, w);
}

}  // namespace orbu
