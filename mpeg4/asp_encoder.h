// The MPEG-4 part 2 encoder context: rate control, statistics, bit writer, global motion and the current macroblock.
// The library has no picture loop of its own; its caller fills the context and calls the pieces in picture order.
//
// Each part is declared beside the code that owns it; a piece that needs only one part takes that part.
#pragma once

#include <cstdint>

#include "mpeg4/bit_writer.h"
#include "mpeg4/global_motion.h"
#include "mpeg4/macroblock.h"
#include "mpeg4/rate_control.h"
#include "mpeg4/rate_model.h"
#include "mpeg4/two_pass_stats.h"

// The picture's size and the padding of its planes.
struct asp_picture_geometry {
    int32_t width;          // pixels
    int32_t height;         // pixels
    int32_t mb_width;       // macroblocks per row
    int32_t mb_height;      // macroblock rows
    uint32_t mb_count;      // macroblocks per picture
    uint32_t mv_range_max;  // dwMaxMvRange: the largest vector range, and the border of the padded reference planes
};

// Zeroed when allocated; the caller fills the settings and the geometry, then starts the rate control.
struct asp_encoder : asp_rc_settings,
                     asp_picture_geometry,
                     asp_picture_state,
                     asp_gop,
                     asp_picture_measures,
                     asp_quantisers,
                     asp_rate_budget,
                     asp_rate_model,
                     asp_two_pass,
                     asp_peak_window,
                     asp_sampling,
                     asp_rc_statistics,
                     asp_pending_change,
                     asp_bit_writer,
                     asp_motion_fields,
                     asp_global_motion,
                     asp_current_mb {};
