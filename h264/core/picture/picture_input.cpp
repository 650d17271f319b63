/*
 * Turns caller input into a picture record with pool buffers, then has rate control type it or
 * drop it. picture_begin comes first: it fills the record and makes it cur_picture, on which
 * picture_encode works. picture_encode runs the analysis and, where vectors are of use,
 * picture_preanalyse, before rate_picture_start settles the outcome. Numbers and timestamps pass
 * to the next picture through enc.stream, so pictures have to come in input order.
 */
#include "h264/core/picture/picture_input.h"

#include <algorithm>
#include <cstring>

#include "h264/analysis/preanalysis.h"
#include "h264/core/prediction/field_coding.h"
#include "h264/core/prediction/reference_planes.h"
#include "h264/core/records/enc_context.h"
#include "h264/core/records/identity.h"
#include "h264/kernels/block_statistics.h"

namespace orbu {

namespace {

bool aligned(const void* p, uintptr_t unit) { return reinterpret_cast<uintptr_t>(p) % unit == 0; }

void take_user_data(picture& pic, const orbu_picture_in& in) {
    // Without user data the length is 0, which keeps nal_queue_picture from adding a message; a
    // negative length is clamped to 0 as well. user_sei points into this record, so it is valid
    // only as long as the record is.
    const uint8_t* uuid = in.uuid ? in.uuid : kLibraryUuid;
    std::memcpy(pic.uuid, uuid, sizeof pic.uuid);
    int length = 0;
    if (in.user_data) {
        length = std::clamp(in.user_data_length, 0, int{ORBU_MAX_USER_DATA});
        std::memcpy(pic.user_data, in.user_data, size_t(length));
    }
    pic.user_sei = {pic.user_data, length, pic.uuid};
}

void take_buffers(enc_context& enc, picture& pic) {
    frame_pools& pools = enc.store.pools;
    const frame_geometry& g = enc.geometry;
    pic.rc_info = buffer_pool_take<rc_frame_info>(pools.analysis);
    // Pool buffers are reused and may hold an earlier picture's data. The macroblock entries lie
    // directly behind the header in the same block, so they need no buffer of their own.
    std::memset(pic.rc_info, 0, rc_frame_info_bytes(g.mb_count));
    pic.rc_info->size = sizeof(rc_frame_info);
    pic.rc_info->mb_entries = reinterpret_cast<rc_mb_entry*>(pic.rc_info + 1);
    pic.mb_infos = buffer_pool_take<mb_info>(pools.mb_infos);
    std::memset(pic.mb_infos, 0, size_t(g.mb_count) * sizeof(mb_info));
    pic.rec_buffer = buffer_pool_take<uint8_t>(pools.planes);
    const plane_origins rec = locate_planes(g, pic.rec_buffer);
    pic.rec_y = rec.y;
    pic.rec_u = rec.u;
    pic.rec_v = rec.v;
}

// The caller's planes serve as they lie when the kernels can read them with aligned loads over the coded size.
bool needs_import(const enc_context& enc, const orbu_picture_in& in) {
    // 1080 lines are coded as 1088, so such input is imported whatever its alignment. A stride
    // divisible by 16 gives a chroma stride divisible by 8, which matches the alignment asked of u
    // and v.
    const orbu_params& p = enc.params;
    return p.isBlackAndWhite || p.nWidth != enc.geometry.coded_width || p.nHeight != enc.geometry.coded_height ||
           p.nStride % 16 || !aligned(in.y, 16) || !aligned(in.u, 8) || !aligned(in.v, 8);
}

// The means of the block that each macroblock's vector points to in the first reference, which fit fade weights.
void store_reference_means(enc_context& enc) {
    const mb_context& mb = enc.mb;
    const picture& ref = enc.reference(LIST_0, 0);
    rc_mb_entry& entry = *mb.rc_entry;
    const motion_vector mv = mb.info->analysis_mv;
    // Vectors are in quarter samples and are cut to whole ones: mb.x 16 and mv.x 7 give x = 17,
    // and chroma column (17 + 1) >> 1 = 9. Negative parts round down, so -1 >> 2 is -1.
    const int x = mb.x + (mv.x >> 2);
    const int y = mb.y + (mv.y >> 2);
    const int cx = (x + 1) >> 1;
    const int cy = (y + 1) >> 1;
    const int chroma_stride = ref.rec_stride / 2;
    entry.ref_mean_luma =
        static_cast<uint8_t>(pixel_mean_16x16(ref.rec_y + ptrdiff_t{y} * ref.rec_stride + x, ref.rec_stride));
    entry.ref_mean_cb =
        static_cast<uint8_t>(pixel_mean_8x8(ref.rec_u + ptrdiff_t{cy} * chroma_stride + cx, chroma_stride));
    entry.ref_mean_cr =
        static_cast<uint8_t>(pixel_mean_8x8(ref.rec_v + ptrdiff_t{cy} * chroma_stride + cx, chroma_stride));
}

bool worth_preanalysing(const enc_context& enc, const rc_frame_info& info) {
    return info.type != RC_TYPE_I && info.state != RC_STATE_DROP && info.state != RC_STATE_SKIP &&
           enc.speed_level() != ORBU_QUALITY_RANDOM;
}

}  // namespace

void picture_begin(enc_context& enc, const orbu_picture_in& in) {
    stream_state& stream = enc.stream;
    const frame_geometry& g = enc.geometry;
    auto* pic = buffer_pool_take<picture>(enc.store.pools.pictures);
    *pic = picture{};

    // A picture number of 0 continues from the last one.
    pic->pic_number = in.picture_number ? in.picture_number : stream.last_pic_number + 1;
    pic->order = stream.next_order++;
    // Steps of 2 leave a value free for the other field of a frame.
    pic->poc = pic->colocated_poc = 2 * pic->order;
    stream.next_pic_number = pic->pic_number + 1;
    pic->idr_count = stream.idr_count + 1;
    pic->poc_base = stream.poc_base;
    pic->frame_num = stream.last_reference_frame_num;

    const int ticks = enc.params.nFrameRateDen;
    pic->timestamp = ticks > 0 ? int64_t{pic->pic_number} * ticks : in.timestamp;
    // previous_timestamp does not move for a dropped picture, so the next one spans the gap: with
    // 1001 ticks, picture 5 after a dropped 4 lasts 5005 - 3003 = 2002.
    pic->duration = pic->timestamp - stream.previous_timestamp;
    stream.last_pic_number = pic->pic_number;

    pic->input_flags = in.flags;
    pic->tag = in.tag;
    pic->carried_count = in.carried_count + stream.carried_count;
    stream.carried_count = 0;
    take_user_data(*pic, in);

    take_buffers(enc, *pic);
    pic->mb_count = g.mb_count;
    pic->width = g.coded_width;
    pic->height = g.coded_height;
    pic->pad_x = g.pad_x;
    pic->pad_y = g.pad_y;
    pic->src_stride = enc.params.nStride;
    pic->rec_stride = g.plane_stride;
    pic->pic_flags = bits_if(enc.has(FEATURE_CABAC), PIC_CABAC) | bits_if(enc.has(FEATURE_DEBLOCKING), PIC_DEBLOCKING);
    pic->src_y = in.y;
    pic->src_u = in.u;
    pic->src_v = in.v;
    // A frame is its own frame, so code such as pic_set_flags can go through pic.frame for frames
    // and fields alike.
    pic->frame = pic;
    enc.cur_picture = pic;
    if (needs_import(enc, in)) picture_import(enc);
    // The combing detector reads the coded size, which only an imported copy is sure to hold.
    pic->pic_flags |= field_decide_picture(*pic, enc);
}

void picture_encode(enc_context& enc) {
    picture& pic = *enc.cur_picture;
    rc_frame_info& info = *pic.rc_info;
    stream_state& stream = enc.stream;
    picture_analyse(enc, (pic.input_flags & ORBU_PICTURE_INTRA) != 0);
    if (worth_preanalysing(enc, info)) {
        if (pic.is(PIC_FIELD_PAIR) && pic.top_field && pic.bottom_field) {
            for (picture* field : {pic.top_field, pic.bottom_field}) {
                // The preanalysis works on cur_picture, so each field stands in for a while and
                // the frame is put back afterwards.
                enc.cur_picture = field;
                picture_preanalyse(enc);
            }
            enc.cur_picture = &pic;
        } else {
            picture_preanalyse(enc);
        }
    }
    rate_picture_start(enc);

    if (info.state == RC_STATE_DROP) {
        pic.pic_flags |= PIC_DROPPED;
        --stream.next_order;  // the count stays gapless over the pictures that are coded
        return;
    }
    switch (info.type) {
        case RC_TYPE_I:
            pic_set_flags(pic, PIC_I | PIC_INTRA | PIC_IDR | bits_if(enc.has(FEATURE_P_PICTURES), PIC_REFERENCE));
            pic_set_field(pic, &picture::poc_base, pic.order);
            pic.idr_pic_id = stream.next_idr_pic_id;
            // idr_pic_id ranges up to 65535 in the stream, after which it restarts at 0.
            stream.next_idr_pic_id = (stream.next_idr_pic_id + 1) & 0xFFFF;
            break;
        case RC_TYPE_P: pic_set_flags(pic, PIC_P | PIC_INTER | PIC_REFERENCE); break;
        default: pic_set_flags(pic, PIC_B | PIC_INTER | PIC_HELD); break;
    }
    if (info.state == RC_STATE_SKIP) pic.pic_flags |= PIC_ALL_SKIPPED;
    if (pic.is(PIC_SECOND_FIELD)) pic.pic_flags &= ~PIC_IDR;
    stream.previous_pic_number = pic.pic_number;
    stream.poc_base = pic.poc_base;
    stream.previous_timestamp = pic.timestamp;
}

// Against the newest reference, before rate control types the picture.
void picture_preanalyse(enc_context& enc) {
    analysis_refs_prepare(enc);
    // Without a reference there is nothing to search, and the vectors stay as they are.
    if (enc.lists.search_refs_l0 == 0) return;
    const picture& pic = *enc.cur_picture;
    const bool fade = pic.rc_info->fade != 0;
    for (int address = 0; address < pic.mb_count; ++address) {
        // The order matters: the neighbours are set up before the search, and
        // store_reference_means reads the vector that the search has found.
        mb_setup_neighbours(enc, address);
        me_preanalyse_mb(enc);
        if (fade) store_reference_means(enc);
    }
}

}  // namespace orbu
