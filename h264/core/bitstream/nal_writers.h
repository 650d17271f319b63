// One writer per kind of NAL unit: header byte, RBSP, trailing bits and emulation prevention, and the category word of
// the unit in enc.output.desc. The slice's writer, which codes the slice data as it writes them, is the picture's
// output (picture_output.h).
#pragma once

#include <cstdint>

#include "h264/core/bitstream/bs_writer.h"
#include "h264/orbu.h"

namespace orbu {

struct enc_context;
struct picture;

// What is due: one NAL unit, or all slices of a picture.
struct nal_entry {
    int code;  // orbu_nal_code
    picture* pic;
    const orbu_user_data* payload;  // of a user-data SEI message
    int extra;                      // filler bytes still owed; the recovery count
};

enum nal_result : int {
    NAL_FINISHED,
    NAL_CONTINUES,     // the entry stays due: more slices, or more filler
    NAL_DOES_NOT_FIT,  // nothing is handed out and the entry stays due as it was
};

// Writes the NAL unit of enc.output.entry.
using nal_writer = nal_result (*)(enc_context& enc, bs_writer& w);

// The category word of a kind of NAL unit; a slice's is completed by its writer.
uint32_t nal_category_of(int code);

nal_result nal_write_sps(enc_context& enc, bs_writer& w);
nal_result nal_write_pps(enc_context& enc, bs_writer& w);
nal_result nal_write_trivial(enc_context& enc, bs_writer& w);  // delimiter, end of sequence, end of stream
nal_result nal_write_filler(enc_context& enc, bs_writer& w);
nal_result nal_write_sei_user(enc_context& enc, bs_writer& w);
nal_result nal_write_sei_recovery(enc_context& enc, bs_writer& w);
nal_result nal_write_sei_timing(enc_context& enc, bs_writer& w);

// The bytes of a user-data SEI NAL unit, emulation prevention included.
int64_t sei_user_nal_size(const orbu_user_data& payload);

// aspect_ratio_idc of a reduced sample aspect ratio (Table E-1), or 255 (Extended_SAR).
int aspect_ratio_idc(int width, int height);

constexpr int NAL_REF_IDC_IDR = 2;
constexpr int NAL_REF_IDC_REFERENCE = 1;
constexpr int NAL_REF_IDC_PARAMETER_SET = 3;

void nal_put_header(bs_writer& w, int nal_ref_idc, int nal_unit_type);

}  // namespace orbu
