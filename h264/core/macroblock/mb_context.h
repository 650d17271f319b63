// Everything that deciding, predicting and writing the current macroblock reads: its place in the planes, its
// neighbours, its search window and its lambdas.
#pragma once

#include <cstddef>
#include <cstdint>

#include "h264/core/records/mb_record.h"
#include "h264/core/records/picture.h"

namespace orbu {

struct enc_context;

// Which neighbours intra prediction may use.
enum intra_avail_bit : unsigned {
    AVAIL_TOP = 1,
    AVAIL_LEFT = 2,
    AVAIL_TOP_LEFT = 4,
    AVAIL_TOP_RIGHT = 8,
    AVAIL_COMBINATIONS = 16
};

// A 4x4 block and its neighbours A, B, C and D (6.4.11.4): null outside the slice, or when not yet coded. Chroma blocks
// have only `entry`, `left` and `top`.
struct mb_block_desc {
    mv_entry* entry;
    const mv_entry* left;
    const mv_entry* top;
    const mv_entry* top_right;
    const mv_entry* top_left;
    unsigned intra_avail;
};

// Null where there is none.
struct mb_neighbours {
    // Within the slice.
    const mb_record* left;
    const mb_record* top;
    const mb_record* top_right;
    const mb_record* top_left;
    const mb_record* previous;  // in coding order
    // Within the picture, for the deblocking filter.
    const mb_record* picture_left;
    const mb_record* picture_top;
};

// Full-sample displacements. Integer searches stay strictly between the bounds.
struct mv_search_window {
    int min_x;
    int max_x;
    int min_y;
    int max_y;
};

// The quantised residual as the kernels leave it: level codes from the highest frequency down, each with the run of
// zeros above it. The counts are in the mb_record.
struct mb_residual {
    int16_t levels[MB_BLOCKS][16];
    int16_t dc_levels[PLANE_COUNT][16];
    uint8_t runs[MB_BLOCKS][16];
    uint8_t dc_runs[PLANE_COUNT][16];
};

struct mb_bit_counts {
    int total;
    int residual;
};

constexpr int PRED_BUF_SIZE = 4096;

// The direct motion of the four quadrants (8.4.1.2), derived once for the macroblock. mb_setup_context forgets it.
struct direct_derivation {
    bool known;
    partition_motion quadrants[QUADRANTS];
};

// The samples of the last trial prediction of the whole macroblock (its direct motion, or that of P_Skip), so that
// coding the same motion need not predict it again. mb_setup_context empties it.
struct trial_samples {
    partition_motion motion[QUADRANTS];  // of the samples held
    bool has_luma;
    bool has_chroma;
    alignas(16) uint8_t luma[MB_SIZE * MB_SIZE];  // rows of 16
    alignas(16) uint8_t chroma[2][CHROMA_MB_SIZE * CHROMA_MB_SIZE];
};

struct me_sad_memo;

struct mb_context {
    // Set by mb_setup_position.
    int address;
    int x;  // luma samples
    int y;
    mb_info* info;
    rc_mb_entry* rc_entry;
    int src_stride;  // luma; chroma has half
    int rec_stride;
    const uint8_t* src[PLANE_COUNT];
    uint8_t* rec[PLANE_COUNT];
    ptrdiff_t luma_offset;  // of the macroblock in any reconstructed picture
    ptrdiff_t chroma_offset;

    // Set by mb_setup_neighbours.
    const uint8_t* preanalysis_ref;  // the first list-0 reference at the macroblock, weighted if it has weights
    mv_search_window window;
    int lambda_me;
    int lambda_sad;
    int lambda_rd;

    // Set by mb_setup_context.
    int lambda_chroma_rd;
    mb_record* record;
    mb_neighbours neighbours;
    unsigned intra_avail;
    mb_block_desc blocks[MB_BLOCKS];
    trial_samples trial;
    direct_derivation direct;

    mb_bit_counts bits;  // what writing the macroblock took

    // Work buffers.
    uint8_t* pred_buf;  // PRED_BUF_SIZE aligned bytes; any prediction or coding step may overwrite them
    mb_residual* residual;
    int16_t* hpel_row;      // for the half-sample filter
    me_sad_memo* sad_memo;  // what the full-sample searches of the macroblock have measured

    const uint8_t* src_block(int block) const { return src[PLANE_Y] + block_y(block) * src_stride + block_x(block); }
    uint8_t* rec_block(int block) const { return rec[PLANE_Y] + block_y(block) * rec_stride + block_x(block); }
    bool field_scan() const { return record->is(MB_FLAG_FIELD); }

    // A reference's reconstruction at the macroblock.
    const uint8_t* ref_luma(const picture& ref) const { return ref.rec_y + luma_offset; }
    const uint8_t* ref_chroma(const picture& ref, int plane) const { return ref.rec_plane(plane) + chroma_offset; }

    // The macroblocks that hold a luma block's neighbours A and B.
    const mb_record* record_left_of(int block) const { return block_x(block) ? record : neighbours.left; }
    const mb_record* record_above(int block) const { return block_y(block) ? record : neighbours.top; }
};

// Each of these does what the one before does, and more. The last takes a record for the macroblock.
void mb_setup_position(enc_context& enc, int address);
void mb_setup_neighbours(enc_context& enc, int address);
void mb_setup_context(enc_context& enc, int address);

// After ORBU_ERR_OUT_OF_MEMORY mb_buffers_free still has to run.
int mb_buffers_create(enc_context& enc);
void mb_buffers_free(mb_context& mb);

}  // namespace orbu
