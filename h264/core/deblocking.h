// The deblocking filter (8.7). Edge strengths are worked out as each macroblock is coded; the samples are filtered a
// row later, when no intra prediction needs them unfiltered any more.
#pragma once

#include "h264/core/mb_record.h"

namespace orbu {

struct enc_context;

// The macroblocks that are coded but not yet filtered. They are also the current macroblock's neighbours.
struct deblock_window {
    mb_record** records;  // a ring of `length` entries
    int length;
    int oldest;
    int count;

    // The record coded `distance` macroblocks before the one that comes next; null beyond the picture's start.
    const mb_record* back(int distance) const {
        if (distance > count) return nullptr;
        const int index = oldest + count - distance;
        return records[index < length ? index : index - length];
    }
};

// Empties the window and sizes it for cur_picture.
void deblock_window_begin(enc_context& enc);

// Takes a record for the next macroblock.
mb_record* deblock_window_append(enc_context& enc);

// Filters and releases the oldest macroblock if the window is full; all of them at the picture's end.
void deblock_window_advance(enc_context& enc);
void deblock_window_drain(enc_context& enc);

// A picture that nothing predicts from is filtered only when the caller wants to see it.
bool deblocking_needed(const enc_context& enc);

void deblock_mb(const enc_context& enc, const mb_record& record);

}  // namespace orbu
