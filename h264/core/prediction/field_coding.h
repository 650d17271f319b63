// Frame or field coding of interlaced pictures: the combing detector, the choice of the picture structure, and the
// conversions of co-located macroblock data between a frame and its two fields, which direct prediction reads in
// either structure.
#pragma once

#include <cstdint>

namespace orbu {

struct enc_context;
struct picture;

// True when the 16x32 macroblock pair whose top-left luma sample is `pair` alternates from line to line.
bool field_combing_count(const uint8_t* pair, int stride);

// The structure bits to OR into the picture's flags: 0 (frame), PIC_FIELD_PAIR or PIC_MB_ADAPTIVE. The macroblocks'
// field flags, in pair order, stand only in a macroblock-adaptive frame. The picture's source must be imported first.
uint32_t field_decide_picture(picture& pic, const enc_context& enc);

// Co-located data from a frame record into its two field records, and from a field into its frame record.
void colocated_frame_to_field(picture& frame);
void colocated_field_to_frame(picture& field);
void colocated_convert(const enc_context& enc, picture& pic);

}  // namespace orbu
