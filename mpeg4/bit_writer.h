// The big-endian bit writer of the MPEG-4 library, and the warping-point differential of global motion
// (dmv_length, dmv_code and a marker bit, as ISO/IEC 14496-2 codes a sprite trajectory).
//
// Bits fill a 32-bit word from the top; whole words go to the buffer in stream byte order. The writer never stores
// past `capacity`: a word that fills the last whole word of the buffer, or that would pass it, sets `overflow`, and
// from then on it ignores every put and reports only what it stored.
#pragma once

#include <cstdint>

// The output descriptor that the bit writer starts from.
struct asp_output {
    uint32_t reserved0;  // not read
    uint32_t* buffer;    // the caller's buffer
    uint32_t capacity;   // its size, bytes
    uint32_t reserved3;  // not read
};

struct asp_bit_writer {
    uint32_t bit_pos;       // bits already used in the current word, 0..31
    uint32_t word_index;    // index of the current word in the buffer
    uint32_t bytes_done;    // bytes handed out by earlier flushes
    uint32_t capacity;      // size of the buffer, bytes
    uint32_t overflow;      // 1 once a full word would have passed capacity
    uint32_t* buffer;       // the output, in stream byte order
    uint32_t current_word;  // the word being filled, from its most significant bit
};

void asp_bits_init(asp_bit_writer* writer, const asp_output* output);
void asp_bits_reset(asp_bit_writer* writer);
// The low n bits of value, n = 0..32.
void asp_put_bits(asp_bit_writer* writer, uint32_t value, int n);
// A zero bit and ones up to the byte boundary; a whole byte 01111111 when aligned.
void asp_put_stuffing(asp_bit_writer* writer);
void asp_put_zero_align(asp_bit_writer* writer);
// Stores the current word's whole bytes and books every byte written so far in bytes_done. It is final: read the
// counts before it, and bytes_done after it.
void asp_bits_flush(asp_bit_writer* writer);
uint32_t asp_bits_count(const asp_bit_writer* writer);
uint32_t asp_bytes_count(const asp_bit_writer* writer);
uint32_t asp_bswap32(uint32_t x);
// One warping-point differential, |d| <= 16383; larger magnitudes are limited to that.
void asp_put_signed(asp_bit_writer* writer, int32_t d);
