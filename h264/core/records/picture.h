// A frame or field on its way through the encoder, and what it keeps for later pictures as a reference.
#pragma once

#include <cstdint>

#include "h264/core/prediction/luma_plane_set.h"
#include "h264/core/ratecontrol/rc_frame_info.h"
#include "h264/core/records/block_layout.h"
#include "h264/core/records/motion_vector.h"
#include "h264/kernels/inter_prediction.h"
#include "h264/orbu.h"

namespace orbu {

enum pic_flag : uint32_t {
    PIC_I = 0x1,
    PIC_P = 0x2,
    PIC_B = 0x4,
    PIC_INTRA = 0x10,
    PIC_INTER = 0x20,
    PIC_ALL_SKIPPED = 0x40,
    PIC_FIELD = 0x80,
    PIC_TOP_FIELD = 0x100,
    PIC_BOTTOM_FIELD = 0x200,
    PIC_STRUCTURE = PIC_FIELD | PIC_TOP_FIELD | PIC_BOTTOM_FIELD,
    PIC_FIRST_FIELD = 0x400,
    PIC_SECOND_FIELD = 0x800,
    PIC_CABAC = 0x1000,
    PIC_DEBLOCKING = 0x2000,
    PIC_FIELD_PAIR = 0x4000,  // a frame that is coded as two fields
    PIC_MB_ADAPTIVE = 0x8000,
    PIC_REFERENCE = 0x1000000,
    PIC_RECOVERY_POINT = 0x2000000,  // intra but not IDR; only open GOPs have such pictures
    PIC_IDR = 0x4000000,
    PIC_SET_UP = 0x10000000,  // its first slice has begun
    PIC_CODED = 0x20000000,
    PIC_HELD = 0x40000000,  // a B picture, which waits for its next reference
    PIC_DROPPED = 0x80000000,
};

// The bits when the condition holds, else none.
constexpr uint32_t bits_if(bool condition, uint32_t bits) { return condition ? bits : 0; }

// One macroblock of a picture, as motion search and direct prediction of later pictures read it.
struct mb_info {
    stored_vector analysis_mv;  // from the pre-analysis, then from the 16x16 search in the first reference
    int32_t analysis_cost;
    int8_t analysis_ref;
    bool is_field;              // in a macroblock-adaptive frame
    uint16_t zero_motion_mask;  // bit n: colZeroFlag of luma block n (8.4.1.2.2)
    // The list-0 motion of each quadrant's outer corner block.
    int8_t corner_refs[QUADRANTS];
    stored_vector corner_mvs[QUADRANTS];
};

constexpr int WEIGHT_LOG2_DENOMINATOR = 6;
static_assert(UNIT_WEIGHT == 1 << WEIGHT_LOG2_DENOMINATOR);

struct plane_weighting {
    int weight = UNIT_WEIGHT;
    int offset = 0;

    bool operator==(const plane_weighting&) const = default;
};

// How the picture being coded weights this reference (8.4.2.3).
struct explicit_weights {
    bool present = false;
    plane_weighting planes[PLANE_COUNT];
};

struct picture {
    // The caller's planes, or the copy in src_buffer.
    const uint8_t* src_y;
    const uint8_t* src_u;
    const uint8_t* src_v;
    // Sample (0, 0) of the padded planes in rec_buffer.
    uint8_t* rec_y;
    uint8_t* rec_u;
    uint8_t* rec_v;
    uint8_t* src_buffer;
    uint8_t* rec_buffer;
    // For luma; chroma has half of each.
    int src_stride;
    int rec_stride;
    int width;  // the coded size
    int height;
    int pad_x;
    int pad_y;

    luma_plane_set luma_planes;
    explicit_weights weights;
    rc_frame_info* rc_info;  // null once the picture is accounted
    mb_info* mb_infos;
    int mb_count;

    picture* frame;      // a frame points to itself
    picture* top_field;  // null without field coding
    picture* bottom_field;
    picture* first_field;  // null unless the frame is coded as two fields
    picture* second_field;

    uint32_t pic_flags;
    uint32_t input_flags;  // orbu_picture_flag
    int pic_number;        // the caller's: it may repeat or jump, so the stream's syntax is derived from `order`
    int order;             // display position among the pictures that are coded
    int poc;               // 2 x order, and one more in a second field
    int poc_base;          // the order of the last IDR picture
    int colocated_poc;     // of its first list-0 reference
    int idr_count;         // pictures coded since the last IDR picture
    int idr_pic_id;
    int frame_num;  // not yet reduced to its bit width
    int64_t timestamp;
    int64_t duration;

    // The record points into the two arrays; its length is 0 when there is no message.
    orbu_user_data user_sei;
    uint8_t user_data[ORBU_MAX_USER_DATA];
    uint8_t uuid[ORBU_UUID_SIZE];
    uint32_t tag;

    // Bytes, for rate control.
    int carried_count;  // of packaging
    int filler_bytes;
    int bytes_out;  // of the NAL units other than slices
    int slice_bytes;

    bool is(uint32_t flag) const { return (pic_flags & flag) != 0; }
    int width_mbs() const { return width / MB_SIZE; }
    int height_mbs() const { return height / MB_SIZE; }
    uint8_t* rec_plane(int plane) const { return plane == PLANE_Y ? rec_y : plane == PLANE_CB ? rec_u : rec_v; }
};

// Changes the flags of the picture's frame and of both its fields.
void pic_set_flags(picture& pic, uint32_t set, uint32_t clear = 0);

// Stores a value in the picture, in the fields of a frame, and in the frame of a top field.
void pic_set_field(picture& pic, int picture::*member, int value);

}  // namespace orbu
