// The slice header (7.3.3 of ITU-T H.264) of the slice that enc.slice describes.
#pragma once

#include "h264/core/bitstream/bs_writer.h"

namespace orbu {

struct enc_context;
struct picture;

// 2 for an IDR picture, 1 for another reference picture, 0 otherwise.
int slice_nal_ref_idc(const picture& pic);

// Also sets the slice QP, which is the first predictor of mb_qp_delta.
void slice_header_write(enc_context& enc, bs_writer& w, int nal_ref_idc);

}  // namespace orbu
