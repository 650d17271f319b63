// A plane's entries are valid while their stamp equals its generation, so taking a slot over clears nothing.
#include "h264/analysis/sad_memo.h"

#include <cstring>

#include "h264/kernels/distortion.h"

namespace orbu {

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
    if (++plane.generation == 0) {  // after 2^32 planes, old stamps could match again
        std::memset(plane.stamps, 0, sizeof plane.stamps);
        plane.generation = 1;
    }
    plane.src = src;
    plane.src_stride = src_stride;
    plane.ref = ref;
    plane.ref_stride = ref_stride;
    plane.placed = false;
    return &plane;
}

void me_memo_place(me_memo_plane& plane, int x, int y) {
    if (plane.placed) return;
    plane.placed = true;
    plane.left = x - ME_MEMO_SPAN / 2;
    plane.top = y - ME_MEMO_SPAN / 2;
}

void me_memo_measure(me_memo_plane& plane, int x, int y) {
    const int entry = (y - plane.top) * ME_MEMO_SPAN + (x - plane.left);
    sad_16x16_quadrants(plane.src, plane.src_stride, plane.ref + y * plane.ref_stride + x, plane.ref_stride,
                        plane.sads[entry].sad);
    plane.stamps[entry] = plane.generation;
}

const me_quadrant_sads* me_memo_row(me_memo_plane& plane, int left, int right, int y) {
    const int first = (y - plane.top) * ME_MEMO_SPAN + (left - plane.left);
    for (int x = left; x <= right; ++x) {
        if (plane.stamps[first + x - left] != plane.generation) me_memo_measure(plane, x, y);
    }
    return &plane.sads[first];
}

}  // namespace orbu
