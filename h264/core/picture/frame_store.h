// Where pictures live: the pools they are made from, the sliding window of references, and the B pictures that wait
// for their next reference.
#pragma once

#include <cstdint>

#include "h264/core/memory/buffer_pool.h"
#include "h264/core/records/picture.h"

namespace orbu {

struct enc_context;

struct frame_pools {
    buffer_pool planes;
    buffer_pool pictures;
    buffer_pool mb_infos;
    buffer_pool mb_records;
    buffer_pool analysis;  // rc_frame_info with its entries
    buffer_pool half_planes;
};

struct frame_store {
    frame_pools pools;
    picture** dpb_refs;  // oldest first; a frame with field records has three entries
    int dpb_count;
    int dpb_capacity;
    picture** bqueue;  // in input order
    int bqueue_count;
    int bqueue_max;
    uint8_t* weighted_plane;  // the luma of the first reference with its explicit weights applied
};

// Sets up geometry, arrays and pools. After ORBU_ERR_OUT_OF_MEMORY frame_store_free still has to run.
int frame_store_setup(enc_context& enc);
void frame_store_free(enc_context& enc);

// Gives a frame, its fields and their buffers back to the pools. Does nothing for a field.
void dpb_release_picture(enc_context& enc, picture* pic);

// Stores cur_picture, pushing out the oldest frame when the window is full.
void dpb_add_reference(enc_context& enc);
void dpb_remove_oldest(enc_context& enc);
void dpb_remove_all(enc_context& enc);

// Holds cur_picture back, drops it or queues it for output, as its type says.
void picture_dispatch(enc_context& enc);

// Queues the held pictures for output. Unless they are to stay B pictures behind a reference that is queued or coded
// already, the last one becomes that reference.
enum class held_b { last_becomes_reference, all_stay_b };
void bqueue_flush(enc_context& enc, held_b rule);
void bqueue_release_all(enc_context& enc);

}  // namespace orbu
