// Writes the bits of one NAL unit, most significant first, and inserts its emulation-prevention bytes.
//
// The writer never checks its room: callers keep their own margin from bits_left. A byte need not be cleared before it
// is written; the first bit that goes into a byte sets all of it.
#pragma once

#include <cstdint>

namespace orbu {

struct bs_writer {
    uint8_t* cur;      // the byte that the next bit goes into
    int bits_written;  // since bs_init, emulation-prevention bytes included
    int bits_left;
    int bit_offset;     // where the first byte starts; always 0
    uint8_t* scan_pos;  // where the next emulation-prevention scan starts
};

// A larger buffer is used only up to this size, so that its size in bits stays a positive 32-bit value.
constexpr int BS_MAX_BUFFER = 0x0FFFFFFF;

inline void bs_init(bs_writer& w, uint8_t* buffer, int64_t size) {
    const int bytes = size > BS_MAX_BUFFER ? BS_MAX_BUFFER : size < 0 ? 0 : static_cast<int>(size);
    w = {buffer, 0, 8 * bytes, 0, buffer};
}

inline bool bs_aligned(const bs_writer& w) { return (w.bits_written & 7) == 0; }
inline int bs_bytes(const bs_writer& w) { return w.bits_written >> 3; }

inline void bs_put_bit(bs_writer& w, int bit) {
    const int used = w.bits_written & 7;
    if (used == 0) {
        *w.cur = static_cast<uint8_t>(bit << 7);
    } else {
        *w.cur |= static_cast<uint8_t>(bit << (7 - used));
        if (used == 7) ++w.cur;
    }
    ++w.bits_written;
    --w.bits_left;
}

// The n low bits of value, which must be below 2^n. n is at most 24 on a byte boundary, 17 anywhere.
inline void bs_put_bits(bs_writer& w, uint32_t value, int n) {
    const int used = w.bits_written & 7;
    const int free = 8 - used;
    uint8_t* p = w.cur;
    if (used == 0) *p = 0;
    w.bits_written += n;
    w.bits_left -= n;
    if (n < free) {
        *p |= static_cast<uint8_t>(value << (free - n));
        return;
    }
    int rest = n - free;
    *p++ |= static_cast<uint8_t>(value >> rest);
    while (rest >= 8) {
        rest -= 8;
        *p++ = static_cast<uint8_t>(value >> rest);
    }
    if (rest > 0) *p = static_cast<uint8_t>(value << (8 - rest));
    w.cur = p;
}

// At a byte boundary.
inline void bs_put_byte(bs_writer& w, uint8_t byte) {
    *w.cur++ = byte;
    w.bits_written += 8;
    w.bits_left -= 8;
}

// The length of ue(v) of k.
inline int ue_length(uint32_t k) {
    int zeros = 0;
    for (uint32_t m = k + 1; m > 1; m >>= 1) ++zeros;
    return 2 * zeros + 1;
}

inline int se_code_num(int v) { return v > 0 ? 2 * v - 1 : -2 * v; }
inline int se_length(int v) { return ue_length(static_cast<uint32_t>(se_code_num(v))); }

// ue(v) of k, 0 to 131,070.
inline void bs_put_ue(bs_writer& w, uint32_t k) {
    const uint32_t value = k + 1;
    const int zeros = ue_length(k) >> 1;
    if (zeros < 12) {
        bs_put_bits(w, value, 2 * zeros + 1);
    } else {
        bs_put_bits(w, 0, zeros);
        bs_put_bits(w, value, zeros + 1);
    }
}

inline void bs_put_se(bs_writer& w, int v) { bs_put_ue(w, static_cast<uint32_t>(se_code_num(v))); }

// te(v) with the given range (the largest value).
inline void bs_put_te(bs_writer& w, int range, int v) {
    if (range > 1) {
        bs_put_ue(w, static_cast<uint32_t>(v));
    } else if (range == 1) {
        bs_put_bit(w, 1 - v);
    }
}

// The bit that fills a byte up to its end.
enum class fill_bit { zero, one };

inline void bs_align(bs_writer& w, fill_bit fill) {
    const int used = w.bits_written & 7;
    if (used) bs_put_bits(w, fill == fill_bit::one ? (1u << (8 - used)) - 1 : 0, 8 - used);
}

// rbsp_trailing_bits, always; or only where the writer is unaligned, the alignment that ends an SEI payload.
enum class trailing_bits { always, only_unaligned };

inline void bs_put_trailing_bits(bs_writer& w, trailing_bits when) {
    if (when == trailing_bits::only_unaligned && bs_aligned(w)) return;
    bs_put_bit(w, 1);
    bs_align(w, fill_bit::zero);
}

void bs_put_run(bs_writer& w, int count, int bit);

// Inserts 0x03 where two zero bytes are followed by a byte below 4, over the complete bytes not yet scanned.
void bs_emulation_prevention(bs_writer& w);

}  // namespace orbu
