// The big-endian bit writer of the MPEG-4 library, and the warping-point differential of global motion
// (dmv_length, dmv_code and a marker bit, as ISO/IEC 14496-2 codes a sprite trajectory).
//
// Bits fill a 32-bit word from the top; whole words go to the buffer in stream byte order. The writer never stores
// past `capacity`: a word that fills the last whole word of the buffer, or that would pass it, sets `overflow`, and
// from then on it ignores every put and reports only what it stored.
#pragma once

#include <cstdint>

#include "mpeg4/asp_encoder.h"

void asp_bits_init(asp_encoder* enc, const asp_output* output);
void asp_bits_reset(asp_encoder* enc);
// The low n bits of value, n = 0..32.
void asp_put_bits(asp_encoder* enc, uint32_t value, int n);
// A zero bit and ones up to the byte boundary; a whole byte 01111111 when aligned.
void asp_put_stuffing(asp_encoder* enc);
void asp_put_zero_align(asp_encoder* enc);
// Stores the current word's whole bytes and books every byte written so far in bytes_done. It is final: read the
// counts before it, and bytes_done after it.
void asp_bits_flush(asp_encoder* enc);
uint32_t asp_bits_count(const asp_encoder* enc);
uint32_t asp_bytes_count(const asp_encoder* enc);
uint32_t asp_bswap32(uint32_t x);
// One warping-point differential, |d| <= 16383; larger magnitudes are limited to that.
void asp_put_signed(asp_encoder* enc, int32_t d);
