// What holds for the slice being coded.
#pragma once

namespace orbu {

// As slice_type of Table 7-6.
enum slice_kind : int { SLICE_P = 0, SLICE_B = 1, SLICE_I = 2 };

// The row of the CABAC initialisation table that follows those of the three cabac_init_idc values.
constexpr int CABAC_INIT_I_SLICE = 3;

struct slice_state {
    slice_kind slice_type;
    int index;  // within the picture; -1 before the first slice
    int retry_count;
    int first_mb;
    int mb_count;  // coded so far
    int qp;        // the picture's QP at the slice header, then the predictor of mb_qp_delta
    int cabac_init_idc;
    bool deblocking;
    int filter_offset_a;  // even, -12..12
    int filter_offset_b;
    bool direct_spatial_mv_pred_flag;
};

}  // namespace orbu
