// Where the stream stands: the counters that number its pictures, and what its start and end have left to do.
#pragma once

#include <cstdint>

#include "h264/orbu.h"

namespace orbu {

struct stream_state {
    bool headers_pending;  // the next access unit carries the parameter sets and the banner
    bool ended;

    // In input order.
    int last_pic_number;
    int previous_pic_number;  // of the last picture that was not dropped
    int64_t previous_timestamp;
    int next_pic_number;  // the next that rate control wants
    int next_order;
    int poc_base;
    int carried_count;  // packaging bytes, which the next picture takes to rate control

    // In coding order.
    int idr_count;  // pictures since the last IDR picture
    int next_idr_pic_id;
    int last_reference_frame_num;
};

inline void stream_counters_reset(stream_state& stream, const orbu_params& params) {
    stream = {
        .headers_pending = true,
        .last_pic_number = -1,
        .previous_pic_number = -1,
        .previous_timestamp = -params.nFrameRateDen,
        .next_pic_number = -1,
        .poc_base = -params.nMinGopSize,
        .idr_count = -1,
        .last_reference_frame_num = -1,
    };
}

}  // namespace orbu
