// The input half of a picture's life: it is taken in, analysed, and given its type and QP. No slice is coded here.
#pragma once

#include "h264/orbu.h"

namespace orbu {

struct enc_context;

// Makes a picture record for the input, as cur_picture.
void picture_begin(enc_context& enc, const orbu_picture_in& input);

// Has rate control type cur_picture or drop it.
void picture_encode(enc_context& enc);

// Gives every macroblock of cur_picture a first vector and its cost.
void picture_preanalyse(enc_context& enc);

}  // namespace orbu
