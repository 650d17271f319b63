/*
 * Allocates the picture storage once, then moves pictures through it until their buffers return to
 * the pools. picture_dispatch routes a typed picture: a held one waits in bqueue, a dropped one is
 * released, others go to the NAL queue. Held pictures leave for that queue through bqueue_flush,
 * or through picture_end once the reference they wait for is coded. frame_store_setup has to run
 * first, and frame_store_free releases the pictures before it destroys the pools they came from.
 */
#include "h264/core/picture/frame_store.h"

#include "h264/core/picture/nal_queue.h"
#include "h264/core/prediction/reference_planes.h"
#include "h264/core/ratecontrol/rate_controller.h"
#include "h264/core/records/enc_context.h"

namespace orbu {

namespace {

struct pool_sizes {
    int b;  // the longest run of B pictures
    int r;  // reference frames
    int structures;
    int width_mbs;
};

pool_sizes sizes_of(const enc_context& enc) {
    return {enc.params.nMaxConsecutiveBFrames, enc.sps.num_ref_frames, enc.has(FEATURE_FIELD_CODING) ? 3 : 1,
            enc.geometry.coded_width / 16};
}

int create_pools(enc_context& enc) {
    const pool_sizes s = sizes_of(enc);
    const frame_geometry& g = enc.geometry;
    frame_pools& pools = enc.store.pools;
    // The held B pictures, the references and the current picture can be alive together. With b =
    // 2, r = 1 and field coding that gives 4 live pictures, 4 + 2 + 1 = 7 planes and 4 * 3 = 12
    // picture records.
    const int live_pictures = s.b + s.r + 1;
    const int mb_info_sets = live_pictures * (enc.has(FEATURE_PICTURE_ADAPTIVE) ? 2 : 1);
    const int mb_records = (s.width_mbs + 2) * (enc.has(FEATURE_MACROBLOCK_ADAPTIVE) ? 2 : 1);
    const int half_planes = enc.has(FEATURE_HALF_SAMPLE) ? 3 * (s.r + 1) : 0;
    mem_account& a = enc.memory;
    // Every live picture has a reconstruction; held B pictures and the current one also need their own source copy.
    if (buffer_pool_create(a, pools.planes, live_pictures + s.b + 1, g.plane_size) < 0 ||
        buffer_pool_create(a, pools.pictures, live_pictures * s.structures, sizeof(picture)) < 0 ||
        buffer_pool_create(a, pools.mb_infos, mb_info_sets, size_t(g.mb_count) * sizeof(mb_info)) < 0 ||
        buffer_pool_create(a, pools.mb_records, mb_records, sizeof(mb_record)) < 0 ||
        buffer_pool_create(a, pools.analysis, s.b + 1, rc_frame_info_bytes(g.mb_count)) < 0 ||
        buffer_pool_create(a, pools.half_planes, half_planes, g.plane_size) < 0)
        return ORBU_ERR_OUT_OF_MEMORY;
    return ORBU_OK;
}

void destroy_pools(frame_pools& pools) {
    buffer_pool_destroy(pools.planes);
    buffer_pool_destroy(pools.pictures);
    buffer_pool_destroy(pools.mb_infos);
    buffer_pool_destroy(pools.mb_records);
    buffer_pool_destroy(pools.analysis);
    buffer_pool_destroy(pools.half_planes);
}

void give_half_planes(buffer_pool& pool, luma_plane_set& set) {
    // The flag keeps the planes from going back twice; planes before LUMA_VERTICAL_HALF are left
    // alone.
    if (!set.holds_half_planes) return;
    for (int plane = LUMA_VERTICAL_HALF; plane < LUMA_PLANES; ++plane) buffer_pool_give(pool, set.planes[plane]);
    set.holds_half_planes = false;
}

bool same_frame(const picture* a, const picture* b) { return a->frame == b->frame; }

// A null picture, such as a missing field record, is ignored, and so is one that finds the window
// full.
void append_reference(frame_store& store, picture* pic) {
    if (pic && store.dpb_count < store.dpb_capacity) store.dpb_refs[store.dpb_count++] = pic;
}

}  // namespace

int frame_store_setup(enc_context& enc) {
    enc.geometry = derive_geometry(enc.params);
    const pool_sizes s = sizes_of(enc);
    frame_store& store = enc.store;
    store.dpb_capacity = s.structures * s.r;
    store.bqueue_max = s.b;
    // The extra entry keeps the request above zero bytes when there are no references or no B
    // pictures, so a null result means a failed allocation.
    store.dpb_refs = mem_alloc_array<picture*>(size_t(store.dpb_capacity) + 1, enc.memory);
    store.bqueue = mem_alloc_array<picture*>(size_t(store.bqueue_max) + 1, enc.memory);
    deblock_window& window = enc.unfiltered;
    window.capacity = (s.width_mbs + 2) * (enc.has(FEATURE_MACROBLOCK_ADAPTIVE) ? 2 : 1);
    window.records = mem_alloc_array<mb_record*>(size_t(window.capacity), enc.memory);
    if (!store.dpb_refs || !store.bqueue || !window.records) return ORBU_ERR_OUT_OF_MEMORY;
    if (enc.has(FEATURE_WEIGHTED_PREDICTION)) {
        store.weighted_plane = static_cast<uint8_t*>(mem_alloc_aligned(enc.geometry.plane_size, enc.memory));
        if (!store.weighted_plane) return ORBU_ERR_OUT_OF_MEMORY;
    }
    const int result = create_pools(enc);
    stream_counters_reset(enc.stream, enc.params);
    return result;
}

void frame_store_free(enc_context& enc) {
    frame_store& store = enc.store;
    // Pictures go back while the pools and arrays still exist. The null tests cover a setup that
    // failed before the arrays were made.
    if (store.dpb_refs) dpb_remove_all(enc);
    if (store.bqueue) bqueue_release_all(enc);
    mem_free_aligned(store.dpb_refs);
    mem_free_aligned(store.bqueue);
    mem_free_aligned(store.weighted_plane);
    deblock_window_begin(enc);
    mem_free_aligned(enc.unfiltered.records);
    enc.unfiltered = {};
    destroy_pools(store.pools);
    store = {};
}

// Every pointer is cleared as its buffer goes back, so that nothing returns to a pool twice.
void dpb_release_picture(enc_context& enc, picture* pic) {
    if (!pic || pic->is(PIC_FIELD)) return;
    frame_pools& pools = enc.store.pools;
    // The fields' macroblock infos go back through the top field alone, and before its record
    // does, since the pointer is read from that record.
    if (enc.has(FEATURE_PICTURE_ADAPTIVE) && pic->top_field) buffer_pool_give(pools.mb_infos, pic->top_field->mb_infos);
    buffer_pool_give(pools.pictures, pic->top_field);
    buffer_pool_give(pools.pictures, pic->bottom_field);
    buffer_pool_give(pools.analysis, pic->rc_info);
    give_half_planes(pools.half_planes, pic->luma_planes);
    buffer_pool_give(pools.planes, pic->rec_buffer);
    buffer_pool_give(pools.planes, pic->src_buffer);
    buffer_pool_give(pools.mb_infos, pic->mb_infos);
    // Compared before the last give, which clears pic.
    if (enc.cur_picture == pic) enc.cur_picture = nullptr;
    buffer_pool_give(pools.pictures, pic);
}

// A frame enters as itself; a field pair enters as its frame and both fields, the first field once it is coded.
void dpb_add_reference(enc_context& enc) {
    picture* pic = enc.cur_picture;
    frame_store& store = enc.store;
    // With r = 2 and field coding the capacity is 6: two frames of three entries fill it, and the
    // next first field pushes out the older one. The second field then finds room for its two
    // entries.
    if (store.dpb_count >= store.dpb_capacity) dpb_remove_oldest(enc);
    if (!pic->is(PIC_FIRST_FIELD)) append_reference(store, pic->frame);
    if (!pic->is(PIC_SECOND_FIELD)) {
        append_reference(store, pic->frame->first_field ? pic->frame->first_field : pic->frame->top_field);
    }
    if (!pic->is(PIC_FIRST_FIELD)) {
        append_reference(store, pic->frame->second_field ? pic->frame->second_field : pic->frame->bottom_field);
    }
}

// Takes out the oldest frame with every entry of its fields, which follow it, and releases the frame.
void dpb_remove_oldest(enc_context& enc) {
    frame_store& store = enc.store;
    if (store.dpb_count == 0) return;
    picture* const oldest = store.dpb_refs[0];
    // With entries A, A top, A bottom, B the count ends at 3, and B moves to the front.
    int removed = 1;
    while (removed < store.dpb_count && same_frame(store.dpb_refs[removed], oldest)) ++removed;
    for (int i = removed; i < store.dpb_count; ++i) store.dpb_refs[i - removed] = store.dpb_refs[i];
    store.dpb_count -= removed;
    // The search lists may still name the removed pictures, so they are emptied before the records
    // return to the pool.
    enc.lists.search_refs_l0 = enc.lists.search_refs_l1 = 0;
    dpb_release_picture(enc, oldest->frame);
}

void dpb_remove_all(enc_context& enc) {
    while (enc.store.dpb_count > 0) dpb_remove_oldest(enc);
}

void picture_dispatch(enc_context& enc) {
    picture* pic = enc.cur_picture;
    // Pictures held before an IDR picture cannot refer to it, so they leave ahead of it.
    if (pic->is(PIC_IDR)) bqueue_flush(enc, held_b::last_becomes_reference);
    if (pic->is(PIC_HELD) && (!pic->first_field || !pic->first_field->is(PIC_CODED))) {
        frame_store& store = enc.store;
        store.bqueue[store.bqueue_count++] = pic;
        picture_import(enc);
        return;
    }
    // A dropped picture cannot become the reference that the held ones wait for, so the last of
    // those takes its place.
    if (pic->rc_info->state == RC_STATE_DROP) {
        bqueue_flush(enc, held_b::last_becomes_reference);
        dpb_release_picture(enc, pic);
        enc.cur_picture = nullptr;
        return;
    }
    nal_queue_picture(enc, pic);
}

void bqueue_flush(enc_context& enc, held_b rule) {
    frame_store& store = enc.store;
    if (rule == held_b::last_becomes_reference && store.bqueue_count > 0) {
        // Queued first because the others now refer to it: held 1, 2, 3 leave as 3, 1, 2. The
        // count drops beforehand, so a recovery point entry for it records the 2 that follow.
        picture* last = store.bqueue[--store.bqueue_count];
        pic_set_flags(*last, PIC_P | PIC_REFERENCE, PIC_B | PIC_HELD);
        last->rc_info->type = RC_TYPE_P;
        rc_picture_promote(enc.rate.controller, last->rc_info);
        nal_queue_picture(enc, last);
    }
    for (int i = 0; i < store.bqueue_count; ++i) nal_queue_picture(enc, store.bqueue[i]);
    store.bqueue_count = 0;
}

void bqueue_release_all(enc_context& enc) {
    frame_store& store = enc.store;
    for (int i = 0; i < store.bqueue_count; ++i) dpb_release_picture(enc, store.bqueue[i]);
    store.bqueue_count = 0;
}

// Works on the whole frame even when given a field; a bit in both masks ends up set.
void pic_set_flags(picture& pic, uint32_t set, uint32_t clear) {
    for (picture* p : {pic.frame, pic.frame->top_field, pic.frame->bottom_field}) {
        if (p) p->pic_flags = (p->pic_flags & ~clear) | set;
    }
}

// A frame passes the value to its fields and a top field to its frame, while a bottom field
// changes only itself.
void pic_set_field(picture& pic, int picture::*member, int value) {
    pic.*member = value;
    if (!pic.is(PIC_FIELD)) {
        if (pic.top_field) pic.top_field->*member = value;
        if (pic.bottom_field) pic.bottom_field->*member = value;
    } else if (pic.is(PIC_TOP_FIELD)) {
        pic.frame->*member = value;
    }
}

}  // namespace orbu
