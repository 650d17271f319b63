/*
 * Turns pictures into the ordered list of NAL units to write, kept as entries in a fixed ring.
 * nal_queue_picture lets nal_queue_headers go first, then adds the optional user data and the
 * slice entry. Entries point to their picture and its user data without copying them, so the
 * picture has to outlive its entries.
 */
#include "h264/core/picture/nal_queue.h"

#include "h264/core/records/enc_context.h"
#include "h264/core/records/identity.h"

namespace orbu {

namespace {

void queue(enc_context& enc, int code, picture* pic, const orbu_user_data* payload = nullptr, int extra = 0) {
    *static_cast<nal_entry*>(ring_buffer_push(enc.nal_queue)) = {code, pic, payload, extra};
}

}  // namespace

int nal_queue_create(enc_context& enc) {
    return ring_buffer_create(enc.nal_queue, NAL_QUEUE_ENTRIES, sizeof(nal_entry), enc.memory);
}

void nal_queue_free(enc_context& enc) { ring_buffer_free(enc.nal_queue); }

void nal_queue_headers(enc_context& enc, picture* pic) {
    queue(enc, ORBU_CODE_DELIMITER, pic);
    // The flag falls after queueing, so one request yields one set. The SPS precedes the PPS,
    // which refers to it.
    if (enc.stream.headers_pending) {
        queue(enc, ORBU_CODE_SPS, pic);
        queue(enc, ORBU_CODE_PPS, pic);
        queue(enc, ORBU_CODE_SEI_USER_DATA, pic, &kBannerMessage);
        enc.stream.headers_pending = false;
    }
    if (pic->is(PIC_RECOVERY_POINT)) queue(enc, ORBU_CODE_SEI_RECOVERY_POINT, pic, nullptr, enc.store.bqueue_count);
}

void nal_queue_picture(enc_context& enc, picture* pic) {
    // The fields go in coding order; a pair lacking either field record is queued as one picture.
    if (pic->is(PIC_FIELD_PAIR) && pic->first_field && pic->second_field) {
        nal_queue_picture(enc, pic->first_field);
        nal_queue_picture(enc, pic->second_field);
        return;
    }
    nal_queue_headers(enc, pic);
    if (pic->user_sei.length > 0) queue(enc, ORBU_CODE_SEI_USER_DATA, pic, &pic->user_sei);
    queue(enc, pic->is(PIC_IDR) ? ORBU_CODE_IDR_SLICE : ORBU_CODE_SLICE, pic);
}

void nal_queue_filler(enc_context& enc, picture* pic, int bytes) {
    *static_cast<nal_entry*>(ring_buffer_insert_second(enc.nal_queue)) = {ORBU_CODE_FILLER, pic, nullptr, bytes};
}

void nal_queue_end_of_sequence(enc_context& enc) {
    const ring_buffer& ring = enc.nal_queue;
    // The last entry is looked up before the push: read index 62 and 4 entries in a ring of 64
    // give (62 + 3) % 64 = 1.
    queue(enc, ORBU_CODE_END_OF_SEQUENCE, static_cast<nal_entry*>(ring_buffer_peek_at(ring, ring.count - 1))->pic);
}

void nal_queue_end_of_stream(enc_context& enc) {
    const ring_buffer& ring = enc.nal_queue;
    queue(enc, ORBU_CODE_END_OF_STREAM, static_cast<nal_entry*>(ring_buffer_peek_at(ring, ring.count - 1))->pic);
}

}  // namespace orbu
