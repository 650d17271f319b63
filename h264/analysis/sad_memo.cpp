// A plane's rows are valid while their run carries its generation, so taking a slot over clears nothing.
#include "h264/analysis/sad_memo.h"

#include <algorithm>

#include "h264/kernels/distortion.h"

namespace orbu {
namespace {

// Measures grid columns first to last of a row.
void measure(me_memo_plane& plane, int row, int first, int last) {
    // Grid positions are turned back into vectors: with `left` at -24, column 24 measures
    // horizontal vector 0.
    const int y = plane.top + row;
    const uint8_t* ref = plane.ref + y * plane.ref_stride + plane.left;
    for (int column = first; column <= last; ++column) {
        sad_16x16_quadrants(plane.src, plane.src_stride, ref + column, plane.ref_stride,
                            plane.sads[row * ME_MEMO_SPAN + column].sad);
    }
}

}  // namespace

// A null `ref` matches no look-up. The generations are left alone, since restarting them could
// make old runs look valid.
void me_memo_forget(me_sad_memo& memo) {
    for (me_memo_plane& plane : memo.planes) plane.ref = nullptr;
    memo.next = 0;
}

me_memo_plane* me_memo_plane_of(me_sad_memo& memo, const uint8_t* src, int src_stride, const uint8_t* ref,
                                int ref_stride) {
    for (me_memo_plane& plane : memo.planes) {
        if (plane.ref == ref && plane.src == src && plane.ref_stride == ref_stride && plane.src_stride == src_stride)
            return &plane;
    }
    me_memo_plane& plane = memo.planes[memo.next];
    memo.next = (memo.next + 1) % ME_MEMO_PLANES;
    // The new generation empties all the slot's runs at once. Zero is skipped, so a run marked 0
    // counts as empty.
    if (++plane.generation == 0) {  // after 2^32 planes, old runs could look valid again
        for (me_memo_run& run : plane.runs) run.generation = 0;
        plane.generation = 1;
    }
    plane.src = src;
    plane.src_stride = src_stride;
    plane.ref = ref;
    plane.ref_stride = ref_stride;
    // The old grid position belongs to another plane; until me_memo_place runs, the slot covers no
    // vector.
    plane.placed = false;
    return &plane;
}

void me_memo_place(me_memo_plane& plane, int x, int y) {
    if (plane.placed) return;
    plane.placed = true;
    // Around x = 5 the columns hold vectors -19 to 28.
    plane.left = x - ME_MEMO_SPAN / 2;
    plane.top = y - ME_MEMO_SPAN / 2;
}

// Does not check its range: the caller must make sure that the placed grid covers both ends.
const me_quadrant_sads* me_memo_row(me_memo_plane& plane, int left, int right, int y) {
    const int row = y - plane.top;
    const int first = left - plane.left;
    const int last = right - plane.left;
    me_memo_run& run = plane.runs[row];
    if (run.generation != plane.generation) {
        measure(plane, row, first, last);
        run = {plane.generation, first, last};
    } else {
        // With columns 10 to 20 measured, a request for 25 to 30 measures 21 to 30, closing the
        // gap. Both tests need the old bounds, so the run is widened afterwards.
        if (first < run.first) measure(plane, row, first, run.first - 1);
        if (last > run.last) measure(plane, row, run.last + 1, last);
        run.first = std::min(run.first, first);
        run.last = std::max(run.last, last);
    }
    return &plane.sads[row * ME_MEMO_SPAN + first];
}

}  // namespace orbu
