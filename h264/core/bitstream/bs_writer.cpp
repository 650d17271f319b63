#include "h264/core/bitstream/bs_writer.h"

#include <algorithm>
#include <cstring>

namespace orbu {

void bs_put_run(bs_writer& w, int count, int bit) {
    const int first = bs_aligned(w) ? 0 : std::min(count, 8 - (w.bits_written & 7));
    if (first > 0) bs_put_bits(w, bit ? (1u << first) - 1 : 0, first);
    const int bytes = (count - first) / 8;
    std::memset(w.cur, bit ? 0xFF : 0x00, static_cast<size_t>(bytes));
    w.cur += bytes;
    w.bits_written += 8 * bytes;
    w.bits_left -= 8 * bytes;
    const int last = count - first - 8 * bytes;
    if (last > 0) bs_put_bits(w, bit ? (1u << last) - 1 : 0, last);
}

void bs_emulation_prevention(bs_writer& w) {
    uint8_t* p = w.scan_pos;
    // The byte at cur may be incomplete; it moves with the tail but is never examined.
    while (w.cur - p >= 3) {
        if (p[1] != 0) {
            p += 2;
        } else if (p[0] != 0) {
            p += 1;
        } else if (p[2] <= 3) {
            const size_t partial = bs_aligned(w) ? 0 : 1;
            std::memmove(p + 3, p + 2, static_cast<size_t>(w.cur - (p + 2)) + partial);
            p[2] = 0x03;
            ++w.cur;
            w.bits_written += 8;
            w.bits_left -= 8;
            p += 2;  // zeros are counted again after the inserted byte
        } else {
            p += 3;
        }
    }
    w.scan_pos = p;
}

}  // namespace orbu
