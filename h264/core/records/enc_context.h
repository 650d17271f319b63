// One encoder: what an orbu_handle points to. Each part is declared beside the code that owns it.
#pragma once

#include <cstdint>

#include "h264/core/bitstream/cabac_encoder.h"
#include "h264/core/interface/nal_output.h"
#include "h264/core/interface/statistics.h"
#include "h264/core/macroblock/deblocking.h"
#include "h264/core/macroblock/mb_context.h"
#include "h264/core/memory/memory.h"
#include "h264/core/picture/frame_store.h"
#include "h264/core/picture/nal_queue.h"
#include "h264/core/picture/reference_lists.h"
#include "h264/core/ratecontrol/encoder_rate.h"
#include "h264/core/records/frame_geometry.h"
#include "h264/core/records/sequence.h"
#include "h264/core/records/slice_state.h"
#include "h264/core/records/stream_state.h"
#include "h264/orbu.h"

namespace orbu {

// The bytes "ORBU".
constexpr uint32_t ENC_MAGIC = 'O' | 'R' << 8 | 'B' << 16 | 'U' << 24;

// Allocated zeroed; there is no constructor.
struct enc_context {
    uint32_t magic;
    mem_account memory;

    orbu_params params;  // validated, in the internal form
    sequence_values sps;
    picture_values pps;
    frame_geometry geometry;

    stream_state stream;
    rate_state rate;
    frame_store store;

    picture* cur_picture;  // the one being taken in, or the one whose slices are being coded
    reference_lists lists;
    slice_state slice;
    deblock_window unfiltered;
    mb_context mb;
    cabac_encoder cabac;

    statistics_state stats;
    ring_buffer nal_queue;
    output_state output;

    uint32_t analysis_flags() const { return params.Feature; }
    bool has(uint32_t features) const { return (analysis_flags() & features) != 0; }
    int speed_level() const { return params.Quality; }
    const picture& reference(int list, int index) const { return *lists.ref_list(list)[index]; }
};

// Null unless the handle is that of an open encoder.
enc_context* context_of(orbu_handle handle);

}  // namespace orbu
