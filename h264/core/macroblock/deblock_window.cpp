/*
 * Keeps coded macroblock records in a ring and gives them back to their pool in coding order.
 * Records are appended at the newest end; one leaves at the oldest, filtered on the way out, or
 * discarded when a new picture begins.
 */
#include "h264/core/macroblock/deblock_window.h"

#include "h264/core/records/enc_context.h"

namespace orbu {

namespace {

mb_record*& oldest_slot(deblock_window& window) { return window.records[window.oldest]; }

// What becomes of the oldest record's macroblock as the record is given back.
enum class on_release { discard, filter };

void release_oldest(enc_context& enc, on_release action) {
    deblock_window& window = enc.unfiltered;
    mb_record*& slot = oldest_slot(window);
    // Filtering has to come first, since the record goes back to the pool on the next line.
    if (action == on_release::filter && deblocking_applies(enc)) deblock_mb(enc, *slot);
    buffer_pool_give(enc.store.pools.mb_records, slot);
    window.oldest = window.oldest + 1 == window.capacity ? 0 : window.oldest + 1;
    --window.count;
}

}  // namespace

void deblock_window_begin(enc_context& enc) {
    deblock_window& window = enc.unfiltered;
    while (window.count > 0) release_oldest(enc, on_release::discard);
    window.oldest = 0;
    const picture* pic = enc.cur_picture;
    const int width_mbs = pic ? pic->width_mbs() : 0;
    // Macroblock-adaptive pictures need twice the reach: 120 macroblocks give 122, or 244 with
    // pairs.
    window.length = (width_mbs + 2) * (pic && pic->is(PIC_MB_ADAPTIVE) ? 2 : 1);
}

mb_record* deblock_window_append(enc_context& enc) {
    deblock_window& window = enc.unfiltered;
    // The count must be below the capacity, or this lands on the oldest entry.
    int index = window.oldest + window.count;
    if (index >= window.capacity) index -= window.capacity;
    mb_record* record = buffer_pool_take<mb_record>(enc.store.pools.mb_records);
    window.records[index] = record;
    ++window.count;
    return record;
}

void deblock_window_advance(enc_context& enc) {
    if (enc.unfiltered.count >= enc.unfiltered.length) release_oldest(enc, on_release::filter);
}

void deblock_window_drain(enc_context& enc) {
    while (enc.unfiltered.count > 0) release_oldest(enc, on_release::filter);
}

}  // namespace orbu
