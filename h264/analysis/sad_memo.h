// The SADs of a macroblock's four 8x8 quadrants at the full-sample vectors that its exhaustive searches have measured,
// kept for each reference plane it is searched in. A 16x16, 16x8, 8x16 or 8x8 partition's SAD at a vector is the sum
// of the quadrants it covers, so one pass over the macroblock serves every partition at that vector, and a vector that
// one search has measured costs the searches after it a look-up.
#pragma once

#include <cstdint>

#include "h264/core/records/block_layout.h"

namespace orbu {

// Vectors along each side of a plane's grid; the grid is placed around the first exhaustive search of the plane.
constexpr int ME_MEMO_SPAN = 48;
// Planes kept at once: a B macroblock searches both lists' first references in turn.
constexpr int ME_MEMO_PLANES = 4;

// A partition as the quadrants it covers, bit q for quadrant q.
constexpr unsigned ME_WHOLE_MACROBLOCK = (1U << QUADRANTS) - 1;

// The four quadrants' SADs at one vector.
struct me_quadrant_sads {
    uint16_t sad[QUADRANTS];  // 8 x 8 x 255 fits
};

// The vectors of one row of the grid that have been measured: one run from `first` to `last`, grid columns.
struct me_memo_run {
    uint32_t generation;  // the run is empty unless this is its plane's
    int first;
    int last;
};

struct me_memo_plane {
    const uint8_t* src;  // the macroblock in the source picture
    int src_stride;
    const uint8_t* ref;  // the plane's sample co-located with the macroblock; null while the slot is free
    int ref_stride;
    bool placed;
    int left;  // the vector of the grid's first entry, in full samples
    int top;
    uint32_t generation;  // rows whose run carries it hold this plane's sums
    me_memo_run runs[ME_MEMO_SPAN];
    me_quadrant_sads sads[ME_MEMO_SPAN * ME_MEMO_SPAN];
};

struct me_sad_memo {
    int next;  // the slot the next new plane takes
    me_memo_plane planes[ME_MEMO_PLANES];
};

// A new macroblock: every plane is forgotten.
void me_memo_forget(me_sad_memo& memo);

// The slot of the plane at `ref` for the macroblock at `src`; a plane it does not hold takes the oldest slot.
me_memo_plane* me_memo_plane_of(me_sad_memo& memo, const uint8_t* src, int src_stride, const uint8_t* ref,
                                int ref_stride);

// Places the grid around full-sample vector (x, y) unless it has been placed already.
void me_memo_place(me_memo_plane& plane, int x, int y);

// Whether the grid holds a place for vector (x, y).
inline bool me_memo_covers(const me_memo_plane& plane, int x, int y) {
    return plane.placed && static_cast<unsigned>(x - plane.left) < ME_MEMO_SPAN &&
           static_cast<unsigned>(y - plane.top) < ME_MEMO_SPAN;
}

// The quadrants' SADs at vector (x, y) where they have been measured, or null.
inline const me_quadrant_sads* me_memo_find(const me_memo_plane& plane, int x, int y) {
    if (!me_memo_covers(plane, x, y)) return nullptr;
    const int row = y - plane.top;
    const int column = x - plane.left;
    const me_memo_run& run = plane.runs[row];
    if (run.generation != plane.generation || column < run.first || column > run.last) return nullptr;
    return &plane.sads[row * ME_MEMO_SPAN + column];
}

// The covered vectors (left, y) to (right, y) as consecutive entries, measuring those not measured yet. A row's run
// stays whole: where the new vectors leave a gap beside it, the gap is measured too.
const me_quadrant_sads* me_memo_row(me_memo_plane& plane, int left, int right, int y);

// The SAD of the partition made of the quadrants in `quadrants` (bit q for quadrant q).
inline int me_partition_sad(const me_quadrant_sads& sads, unsigned quadrants) {
    int sum = 0;
    for (int q = 0; q < QUADRANTS; ++q) {
        if (quadrants & (1U << q)) sum += sads.sad[q];
    }
    return sum;
}

}  // namespace orbu
