/*
 * Packs bits, most significant first, into a 32-bit word and stores each full word that fits in
 * the caller's buffer. asp_bits_init starts a writer, every put goes through asp_put_bits, and
 * asp_bits_flush comes last to store the whole bytes left in the current word. Bits of an
 * unfinished byte are not stored, so a caller aligns with stuffing or zeros before the flush.
 */
#include "mpeg4/bit_writer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace {

// dmv_length codes of ISO/IEC 14496-2 Table B-33, by the length L of the differential.
constexpr uint16_t kDmvLengthCodes[15] = {0, 2, 3, 4, 5, 6, 14, 30, 62, 126, 254, 510, 1022, 2046, 4094};
constexpr int32_t DIFFERENTIAL_MAX = 16383;

// Codes 0 to 3 have leading zeros that bit_width would drop: 2 is sent as 010, in three bits. From
// 4 up the first bit is a one, so 14 takes four.
int dmv_length_bits(uint16_t code) {
    if (code <= 1) return 2;
    if (code <= 3) return 3;
    return std::bit_width(code);
}

uint8_t* byte_at(const asp_bit_writer* writer, uint32_t offset) {
    return reinterpret_cast<uint8_t*>(writer->buffer) + offset;
}

uint32_t whole_words(const asp_bit_writer* writer) { return writer->capacity / 4; }

// Stores the first `count` bytes of the current word in stream order.
void store_bytes(asp_bit_writer* writer, uint32_t count) {
    uint8_t* out = byte_at(writer, 4 * writer->word_index);
    for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(writer->current_word >> (24 - 8 * i));
}

}  // namespace

uint32_t asp_bswap32(uint32_t x) { return (x >> 24) | ((x >> 8) & 0xFF00) | ((x << 8) & 0xFF0000) | (x << 24); }

void asp_bits_init(asp_bit_writer* writer, const asp_output* output) {
    writer->bit_pos = writer->word_index = writer->bytes_done = writer->overflow = 0;
    writer->current_word = 0;
    writer->buffer = output->buffer;
    writer->capacity = output->capacity;
}

void asp_bits_reset(asp_bit_writer* writer) {
    writer->bit_pos = writer->word_index = writer->bytes_done = writer->capacity = writer->overflow = 0;
    writer->current_word = 0;
    writer->buffer = nullptr;
}

void asp_put_bits(asp_bit_writer* writer, uint32_t value, int n) {
    if (n <= 0 || writer->overflow) return;
    n = std::min(n, 32);
    // Drops whatever value holds above its low n bits. n is at least 1 here, as a shift by 32
    // would be undefined.
    const uint32_t v = value << (32 - n);
    writer->current_word |= v >> writer->bit_pos;
    writer->bit_pos += static_cast<uint32_t>(n);
    if (writer->bit_pos < 32) return;

    const bool fits = writer->word_index < whole_words(writer);
    if (fits) store_bytes(writer, 4);
    if (writer->word_index + 1 >= whole_words(writer)) {
        // The writer stays on the last word: counted as stored when it was.
        writer->overflow = 1;
        // bit_pos 32 lets the counts include the word just stored although word_index stays: with
        // capacity 8, two full words count as 64 bits.
        writer->bit_pos = fits ? 32 : 0;
        writer->current_word = 0;
        return;
    }
    ++writer->word_index;
    writer->bit_pos -= 32;
    // Bits that did not fit open the next word: 5 bits put at position 30 leave 3, which a shift
    // by 29 moves to the top.
    writer->current_word = writer->bit_pos != 0 ? value << (32 - writer->bit_pos) : 0;
}

void asp_put_stuffing(asp_bit_writer* writer) {
    const uint32_t k = writer->bit_pos & 7;
    // With 3 bits of a byte used, k is 3 and 0x7F >> 3 in 5 bits gives 01111.
    asp_put_bits(writer, 0x7Fu >> k, static_cast<int>(8 - k));
}

void asp_put_zero_align(asp_bit_writer* writer) {
    const uint32_t n = (0u - writer->bit_pos) & 7;
    if (n != 0) asp_put_bits(writer, 0, static_cast<int>(n));
}

void asp_bits_flush(asp_bit_writer* writer) {
    uint32_t n = writer->bit_pos / 8 + 4 * writer->word_index;
    if (!writer->overflow && writer->bit_pos >= 8) {
        const uint32_t start = 4 * writer->word_index;
        const uint32_t room = writer->capacity > start ? writer->capacity - start : 0;
        const uint32_t stored = std::min(writer->bit_pos / 8, room);
        store_bytes(writer, stored);
        n = start + stored;
    }
    writer->bytes_done += n;
}

uint32_t asp_bits_count(const asp_bit_writer* writer) {
    return writer->bit_pos + 8 * (writer->bytes_done + 4 * writer->word_index);
}

uint32_t asp_bytes_count(const asp_bit_writer* writer) {
    return writer->bit_pos / 8 + 4 * writer->word_index + writer->bytes_done;
}

void asp_put_signed(asp_bit_writer* writer, int32_t d) {
    // The limit keeps length at 14 or less, the last index of the code table. 5 has length 3, so
    // 100, 101 and the marker go out; for -5 the low bits of -6 give 010 in place of 101.
    d = std::clamp(d, -DIFFERENTIAL_MAX, DIFFERENTIAL_MAX);
    const uint32_t magnitude = static_cast<uint32_t>(std::abs(d));
    const int length = std::bit_width(magnitude);
    const uint16_t code = kDmvLengthCodes[length];
    asp_put_bits(writer, code, dmv_length_bits(code));
    // Negative differentials are sent as the one's complement of their magnitude.
    if (length != 0) asp_put_bits(writer, static_cast<uint32_t>(d > 0 ? d : d - 1), length);
    asp_put_bits(writer, 1, 1);
}
