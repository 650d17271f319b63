// Padded planes: the caller's picture in a buffer of our own, and a reference's border and half-sample planes, so that
// prediction reads any block within the vector margin without a bounds check.
#include "h264/core/prediction/reference_planes.h"

#include <cstring>

#include "h264/core/records/enc_context.h"
#include "h264/kernels/inter_prediction.h"
#include "h264/kernels/planes.h"

namespace orbu {
namespace {

// The half-sample planes are filtered over the picture and this much around it; the rest of their border repeats
// that area, which equals filtering the edge-replicated reference there.
constexpr int kFilteredLeft = 16;
constexpr int kFilteredAbove = 4;

// The full-sample plane is left out: it is the reconstruction itself and does not come from the
// pool.
constexpr int kHalfPlanes[] = {LUMA_HORIZONTAL_HALF, LUMA_VERTICAL_HALF, LUMA_CENTRE_HALF};

constexpr uint8_t kGrey = 128;

bool is_field(const picture& pic) { return pic.is(PIC_FIELD); }

void picture_pad(const picture& pic) {
    // Only references are read outside their edges, so other pictures need no border.
    if (!pic.is(PIC_REFERENCE)) return;
    plane_pad(pic.rec_y, pic.width, pic.height, pic.rec_stride, pic.pad_x, pic.pad_y);
    for (uint8_t* chroma : {pic.rec_u, pic.rec_v}) {
        plane_pad(chroma, pic.width / 2, pic.height / 2, pic.rec_stride / 2, pic.pad_x / 2, pic.pad_y / 2);
    }
}

// A frame's plane set read as one of its fields, and back.
void to_field_form(luma_plane_set& set) {
    // A field owns every second line of the frame's planes. A stride of 1000, a padded height of
    // 800 and an origin of -32 become 2000, 400 and -16.
    set.stride *= 2;
    set.padded_height /= 2;
    set.origin_y /= 2;
    set.prepared_as_fields = true;
}

void to_frame_form(luma_plane_set& set) {
    set.stride /= 2;
    set.padded_height *= 2;
    set.origin_y *= 2;
    // The flag stays true in frame form as well, because it tells how the samples were filtered,
    // not how the set is laid out. reference_set_structure reads it from the frame.
    set.prepared_as_fields = true;
}

void take_half_planes(enc_context& enc, picture& pic) {
    luma_plane_set& set = pic.luma_planes;
    for (const int plane : kHalfPlanes) set.planes[plane] = buffer_pool_take<uint8_t>(enc.store.pools.half_planes);
    set.holds_half_planes = true;

    if (is_field(pic)) {
        // The frame receives the first field's set with the ownership flag still on, so a release
        // through the frame returns the buffers. The second field takes none and finds them
        // through the frame.
        const picture& first = pic.first_field ? *pic.first_field : pic;
        pic.frame->luma_planes = first.luma_planes;
        to_frame_form(pic.frame->luma_planes);
    } else if (enc.has(FEATURE_PICTURE_ADAPTIVE) && pic.top_field && pic.bottom_field) {
        // Both fields get a view of the frame's buffers, so nothing is filtered twice when the
        // frame is later referenced by field.
        for (picture* field : {pic.top_field, pic.bottom_field}) {
            field->luma_planes = set;
            field->luma_planes.holds_half_planes = false;  // the frame gives them back
            to_field_form(field->luma_planes);
        }
        // The bottom field begins one frame line further down.
        for (const int plane : kHalfPlanes) pic.bottom_field->luma_planes.planes[plane] += pic.rec_stride;
    }
}

void release_half_planes(enc_context& enc, picture& frame) {
    luma_plane_set& set = frame.luma_planes;
    // A second call does nothing, so no buffer goes back to the pool twice.
    if (!set.holds_half_planes) return;
    for (const int plane : kHalfPlanes) buffer_pool_give(enc.store.pools.half_planes, set.planes[plane]);
    set.holds_half_planes = false;
}

void build_half_planes(enc_context& enc, const picture& pic) {
    const luma_plane_set& set = pic.luma_planes;
    const int width = pic.width + 2 * kFilteredLeft;
    const int height = pic.height + 2 * kFilteredAbove;
    // The offset of picture position (-16, -4) in each plane. `src` below points to the same
    // position in the reconstruction, so input and output stay aligned.
    const ptrdiff_t area = set.position(-kFilteredLeft, -kFilteredAbove);
    // This lies in the border, so picture_pad must have run before the filter reads it.
    const uint8_t* src = pic.rec_y - kFilteredAbove * pic.rec_stride - kFilteredLeft;
    hpel_filter(src, pic.rec_stride, width, height, nullptr, set.planes[LUMA_HORIZONTAL_HALF] + area,
                set.planes[LUMA_VERTICAL_HALF] + area, set.planes[LUMA_CENTRE_HALF] + area, set.stride,
                enc.mb.hpel_row);
    for (const int plane : kHalfPlanes) {
        // Only the rest of the border is left to fill: with 32 samples of padding, 16 at each side
        // and 28 above and below. The padding must be at least 16 by 4.
        plane_pad(set.planes[plane] + area, width, height, set.stride, pic.pad_x - kFilteredLeft,
                  pic.pad_y - kFilteredAbove);
    }
}

}  // namespace

void picture_import(enc_context& enc) {
    picture& pic = *enc.cur_picture;
    // The buffer doubles as the mark of a finished import. Afterwards the source pointers lead
    // into that buffer, so copying again with the caller's stride would read the wrong lines.
    if (pic.src_buffer) return;
    const frame_geometry& g = enc.geometry;
    const orbu_params& params = enc.params;
    pic.src_buffer = buffer_pool_take<uint8_t>(enc.store.pools.planes);
    const plane_origins origins = locate_planes(g, pic.src_buffer);

    plane_copy_padded(pic.src_y, params.nWidth, params.nHeight, params.nStride, origins.y, g.coded_width,
                      g.coded_height, g.plane_stride);
    const int chroma_stride = g.plane_stride / 2;
    const uint8_t* caller_chroma[2] = {pic.src_u, pic.src_v};
    uint8_t* own_chroma[2] = {origins.u, origins.v};
    for (int c = 0; c < 2; ++c) {
        // The caller's chroma is not read at all here; the neutral value makes both planes
        // colourless.
        if (params.isBlackAndWhite) {
            for (int y = 0; y < g.coded_height / 2; ++y)
                std::memset(own_chroma[c] + y * chroma_stride, kGrey, g.coded_width / 2);
        } else {
            plane_copy_padded(caller_chroma[c], params.nWidth / 2, params.nHeight / 2, params.nStride / 2,
                              own_chroma[c], g.coded_width / 2, g.coded_height / 2, chroma_stride);
        }
    }

    // The pointers move only after the copies, which still read the caller's planes through them.
    pic.src_y = origins.y;
    pic.src_u = origins.u;
    pic.src_v = origins.v;
    pic.src_stride = g.plane_stride;
    if (pic.top_field && pic.bottom_field) {
        for (picture* field : {pic.top_field, pic.bottom_field}) {
            // The fields share the frame's copy: the bottom one starts a line lower, and both step
            // over two lines at a time.
            const int row = field == pic.bottom_field ? 1 : 0;
            field->src_y = origins.y + row * g.plane_stride;
            field->src_u = origins.u + row * chroma_stride;
            field->src_v = origins.v + row * chroma_stride;
            field->src_stride = 2 * g.plane_stride;
        }
    }

    plane_pad(origins.y, pic.width, pic.height, pic.src_stride, pic.pad_x, pic.pad_y);
    for (uint8_t* chroma : own_chroma) {
        plane_pad(chroma, pic.width / 2, pic.height / 2, pic.src_stride / 2, pic.pad_x / 2, pic.pad_y / 2);
    }
}

void reference_prepare(enc_context& enc, picture& pic) {
    // Kept on the frame even when a field is prepared, since reference_set_structure looks only
    // there.
    pic.frame->luma_planes.prepared_as_fields = is_field(pic);
    picture_pad(pic);

    luma_plane_set& set = pic.luma_planes;
    set.origin_x = -pic.pad_x;
    set.origin_y = -pic.pad_y;
    set.padded_height = pic.height + 2 * pic.pad_y;
    set.stride = pic.rec_stride;
    // No copy is made: this is the corner of the reconstruction's own padded buffer, so
    // position(0, 0) leads back to rec_y.
    set.planes[LUMA_FULL] = pic.rec_y - ptrdiff_t{pic.pad_y} * pic.rec_stride - pic.pad_x;
    if (!set.holds_half_planes) {
        // After a release the old pointers would still name buffers that are back in the pool.
        for (const int plane : kHalfPlanes) set.planes[plane] = nullptr;
    }

    if (!pic.is(PIC_REFERENCE) || !enc.has(FEATURE_HALF_SAMPLE)) return;
    // The second field shares the buffers its frame got from the first, so the first has to be
    // prepared before it.
    if (!pic.is(PIC_SECOND_FIELD) && !set.holds_half_planes) take_half_planes(enc, pic);
    if (is_field(pic)) {
        // A field filters every second line of its frame's half planes.
        const ptrdiff_t line = pic.is(PIC_BOTTOM_FIELD) ? enc.geometry.plane_stride : 0;
        for (const int plane : kHalfPlanes) set.planes[plane] = pic.frame->luma_planes.planes[plane] + line;
    }
    build_half_planes(enc, pic);
}

void reference_prepare_frame(enc_context& enc, picture& pic) {
    // Releasing first makes reference_prepare take buffers anew and, where fields can be chosen
    // per picture, renew the fields' views of them. `pic` may be the frame or a field.
    release_half_planes(enc, *pic.frame);
    reference_prepare(enc, *pic.frame);
}

void reference_prepare_fields(enc_context& enc, picture& pic) {
    picture& frame = *pic.frame;
    release_half_planes(enc, frame);
    if (frame.top_field) reference_prepare(enc, *frame.top_field);
    if (frame.bottom_field) reference_prepare(enc, *frame.bottom_field);
}

void reference_set_structure(enc_context& enc, picture& pic, bool fields) {
    // Filtering is repeated only when the structure changes; otherwise the planes already fit.
    if (pic.frame->luma_planes.prepared_as_fields == fields) return;
    if (fields) {
        reference_prepare_fields(enc, pic);
    } else {
        reference_prepare_frame(enc, pic);
    }
}

void plane_weight(enc_context& enc, picture& pic) {
    if (!pic.weights.present) return;
    const plane_weighting& luma = pic.weights.planes[PLANE_Y];
    // The offset matches that of rec_y in its padded buffer, so the weighted plane can be
    // addressed with the same stride and positions. Each call overwrites the previous picture's
    // result.
    uint8_t* origin = enc.store.weighted_plane + ptrdiff_t{pic.pad_y} * pic.rec_stride + pic.pad_x;
    weight_wxh(pic.rec_y, pic.rec_stride, luma.weight, luma.offset, pic.width, pic.height, origin, pic.rec_stride);
    // The border is made from the weighted edge samples, so it has to come after the weighting.
    plane_pad(origin, pic.width, pic.height, pic.rec_stride, pic.pad_x, pic.pad_y);
}

}  // namespace orbu
