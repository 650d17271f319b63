#include "mpeg4/bit_writer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace {

// dmv_length codes of ISO/IEC 14496-2 Table B-33, by the length L of the differential.
constexpr uint16_t kDmvLengthCodes[15] = {0, 2, 3, 4, 5, 6, 14, 30, 62, 126, 254, 510, 1022, 2046, 4094};
constexpr int32_t DIFFERENTIAL_MAX = 16383;

int dmv_length_bits(uint16_t code) {
    if (code <= 1) return 2;
    if (code <= 3) return 3;
    return std::bit_width(code);
}

uint8_t* byte_at(const asp_encoder* enc, uint32_t offset) { return reinterpret_cast<uint8_t*>(enc->buffer) + offset; }

uint32_t whole_words(const asp_encoder* enc) { return enc->capacity / 4; }

// Stores the first `count` bytes of the current word in stream order.
void store_bytes(asp_encoder* enc, uint32_t count) {
    uint8_t* out = byte_at(enc, 4 * enc->word_index);
    for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(enc->current_word >> (24 - 8 * i));
}

}  // namespace

uint32_t asp_bswap32(uint32_t x) { return (x >> 24) | ((x >> 8) & 0xFF00) | ((x << 8) & 0xFF0000) | (x << 24); }

void asp_bits_init(asp_encoder* enc, const asp_output* output) {
    enc->bit_pos = enc->word_index = enc->bytes_done = enc->overflow = 0;
    enc->current_word = 0;
    enc->buffer = output->buffer;
    enc->capacity = output->capacity;
}

void asp_bits_reset(asp_encoder* enc) {
    enc->bit_pos = enc->word_index = enc->bytes_done = enc->capacity = enc->overflow = 0;
    enc->current_word = 0;
    enc->buffer = nullptr;
}

void asp_put_bits(asp_encoder* enc, uint32_t value, int n) {
    if (n <= 0 || enc->overflow) return;
    n = std::min(n, 32);
    const uint32_t v = value << (32 - n);
    enc->current_word |= v >> enc->bit_pos;
    enc->bit_pos += static_cast<uint32_t>(n);
    if (enc->bit_pos < 32) return;

    const bool fits = enc->word_index < whole_words(enc);
    if (fits) store_bytes(enc, 4);
    if (enc->word_index + 1 >= whole_words(enc)) {
        // The writer stays on the last word: counted as stored when it was.
        enc->overflow = 1;
        enc->bit_pos = fits ? 32 : 0;
        enc->current_word = 0;
        return;
    }
    ++enc->word_index;
    enc->bit_pos -= 32;
    enc->current_word = enc->bit_pos != 0 ? value << (32 - enc->bit_pos) : 0;
}

void asp_put_stuffing(asp_encoder* enc) {
    const uint32_t k = enc->bit_pos & 7;
    asp_put_bits(enc, 0x7Fu >> k, static_cast<int>(8 - k));
}

void asp_put_zero_align(asp_encoder* enc) {
    const uint32_t n = (0u - enc->bit_pos) & 7;
    if (n != 0) asp_put_bits(enc, 0, static_cast<int>(n));
}

void asp_bits_flush(asp_encoder* enc) {
    uint32_t n = enc->bit_pos / 8 + 4 * enc->word_index;
    if (!enc->overflow && enc->bit_pos >= 8) {
        const uint32_t start = 4 * enc->word_index;
        const uint32_t room = enc->capacity > start ? enc->capacity - start : 0;
        const uint32_t stored = std::min(enc->bit_pos / 8, room);
        store_bytes(enc, stored);
        n = start + stored;
    }
    enc->bytes_done += n;
}

uint32_t asp_bits_count(const asp_encoder* enc) { return enc->bit_pos + 8 * (enc->bytes_done + 4 * enc->word_index); }

uint32_t asp_bytes_count(const asp_encoder* enc) { return enc->bit_pos / 8 + 4 * enc->word_index + enc->bytes_done; }

void asp_put_signed(asp_encoder* enc, int32_t d) {
    d = std::clamp(d, -DIFFERENTIAL_MAX, DIFFERENTIAL_MAX);
    const uint32_t magnitude = static_cast<uint32_t>(std::abs(d));
    const int length = std::bit_width(magnitude);
    const uint16_t code = kDmvLengthCodes[length];
    asp_put_bits(enc, code, dmv_length_bits(code));
    // Negative differentials are sent as the one's complement of their magnitude.
    if (length != 0) asp_put_bits(enc, static_cast<uint32_t>(d > 0 ? d : d - 1), length);
    asp_put_bits(enc, 1, 1);
}
