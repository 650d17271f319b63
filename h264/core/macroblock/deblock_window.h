// The macroblocks of the current picture that are coded but not yet filtered, oldest first. They are also the current
// macroblock's neighbours. The slice loop keeps the window; a macroblock is filtered when it leaves it, a row and two
// macroblocks later, once no intra prediction needs its unfiltered samples any more.
#pragma once

#include "h264/core/records/mb_record.h"

namespace orbu {

struct enc_context;

struct deblock_window {
    mb_record** records;  // a ring of `capacity` entries
    int capacity;         // width in macroblocks + 2, for every picture the pools allow
    int length;           // the window of the current picture
    int oldest;
    int count;

    // The record coded `distance` macroblocks before the one that comes next; null beyond the picture's start.
    const mb_record* back(int distance) const {
        if (distance > count || distance <= 0) return nullptr;
        const int index = oldest + count - distance;
        return records[index < capacity ? index : index - capacity];
    }
};

// Empties the window and sizes it for cur_picture.
void deblock_window_begin(enc_context& enc);

// Takes a record for the next macroblock, which becomes the newest entry.
mb_record* deblock_window_append(enc_context& enc);

// Filters and releases the oldest macroblock if the window is full; all of them at the picture's end.
void deblock_window_advance(enc_context& enc);
void deblock_window_drain(enc_context& enc);

}  // namespace orbu
