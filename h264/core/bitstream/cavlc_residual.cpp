/*
 * Codes a list of levels and runs as a variable-length residual block: the coefficient token,
 * trailing-one signs, remaining levels, then zero runs. One template does this for two sinks, one
 * that writes and one that only counts, so measured and written sizes follow the same decisions. A
 * level too large for the syntax is clamped and reported, and coding goes on to the end of the
 * block.
 */
#include "h264/core/bitstream/cavlc_residual.h"

#include "h264/core/bitstream/cavlc_tables.h"

namespace orbu {

namespace {

// The largest level_suffix of an escape (level_prefix 15), in 12 bits.
constexpr int kEscapeSuffixMax = 4095;
constexpr int kEscapePrefix = 15;

struct bit_writer_sink {
    bs_writer& w;
    void put(uint32_t value, int n) { bs_put_bits(w, value, n); }
};

struct bit_count_sink {
    int bits = 0;
    void put(uint32_t, int n) { bits += n; }
};

template <typename Sink>
void put_code(Sink& sink, const vlc_code& code) {
    sink.put(code.value, static_cast<int>(code.length));
}

// level_prefix as zeros and a one, then the suffix. Returns false when the code lies beyond the syntax, in which case
// the largest code is written instead.
template <typename Sink>
bool put_level(Sink& sink, int code, int suffix_length) {
    // With suffix_length 2, code 45 has prefix 11 and suffix 01. With 0, codes 14 to 29 use prefix
    // 14 and four bits, and larger ones escape.
    int prefix;
    int suffix;
    int suffix_bits;
    bool fits = true;
    if (suffix_length == 0 && code < 14) {
        prefix = code, suffix = 0, suffix_bits = 0;
    } else if (suffix_length == 0 && code < 30) {
        prefix = 14, suffix = code - 14, suffix_bits = 4;
    } else if (suffix_length > 0 && (code >> suffix_length) < kEscapePrefix) {
        prefix = code >> suffix_length;
        suffix = code - (prefix << suffix_length), suffix_bits = suffix_length;
    } else {
        prefix = kEscapePrefix, suffix_bits = 12;
        suffix = code - (suffix_length == 0 ? 30 : kEscapePrefix << suffix_length);
        if (suffix > kEscapeSuffixMax) {
            suffix = kEscapeSuffixMax - ((suffix ^ kEscapeSuffixMax) & 1);  // keep the sign
            fits = false;
        }
    }
    sink.put(1, prefix + 1);
    if (suffix_bits) sink.put(static_cast<uint32_t>(suffix), suffix_bits);
    return fits;
}

template <typename Sink>
int code_residual(Sink& sink, int nc, const int16_t* levels, const uint8_t* runs, int total, int max_coeff) {
    // Codes 0 and 1 are +1 and -1, so this counts up to three leading levels of magnitude 1.
    int trailing_ones = 0;
    while (trailing_ones < total && trailing_ones < 3 && levels[trailing_ones] <= 1) ++trailing_ones;
    put_code(sink, coeff_token_tab[coeff_token_column_of(nc)][total][trailing_ones]);
    if (total == 0) return 0;

    bool fits = true;
    for (int i = 0; i < trailing_ones; ++i) sink.put(static_cast<uint32_t>(levels[i] & 1), 1);

    int suffix_length = total > 10 && trailing_ones < 3 ? 1 : 0;
    for (int i = trailing_ones; i < total; ++i) {
        int code = levels[i];
        // Taken before the code is lowered, as the suffix length adapts to the true magnitude.
        const int magnitude = (code >> 1) + 1;
        if (i == trailing_ones && trailing_ones < 3) code -= 2;  // such a level cannot be 1, which the decoder knows
        fits &= put_level(sink, code, suffix_length);
        // A first level above 3 takes the length from 0 through 1 to 2.
        if (suffix_length == 0) suffix_length = 1;
        if (suffix_length < 6 && magnitude > (3 << (suffix_length - 1))) ++suffix_length;
    }

    // A full block has no zeros to describe.
    if (total < max_coeff) {
        const int total_zeros = max_coeff - runs[0] - total;
        put_code(sink,
                 max_coeff == 4 ? total_zeros_chroma_dc_tab[total_zeros][total] : total_zeros_tab[total_zeros][total]);
        int zeros_left = total_zeros;
        // The lowest coefficient's remaining zeros are inferred. With 16 positions and runs {10,
        // 1, 0}, total_zeros is 3 and runs 1 and 0 are sent, leaving 2 unsent.
        for (int i = 1; zeros_left > 0 && i < total; ++i) {
            put_code(sink, run_before_tab[runs[i]][run_before_column(zeros_left)]);
            zeros_left -= runs[i];
        }
    }
    return fits ? total : CAVLC_LEVEL_TOO_LARGE;
}

}  // namespace

int cavlc_write_residual(bs_writer& w, int nc, const int16_t* levels, const uint8_t* runs, int total, int max_coeff) {
    bit_writer_sink sink{w};
    return code_residual(sink, nc, levels, runs, total, max_coeff);
}

// For a level that does not fit, this counts the clamped block and gives no sign of it.
int cavlc_block_bits(int nc, const int16_t* levels, const uint8_t* runs, int total, int max_coeff) {
    bit_count_sink sink;
    code_residual(sink, nc, levels, runs, total, max_coeff);
    return sink.bits;
}

void cavlc_levels_to_coeffs(const int16_t* levels, const uint8_t* runs, int total, int max_coeff, int* coeffs) {
    int pos = max_coeff - 1;
    for (int i = 0; i < total; ++i) {
        for (int r = 0; r < runs[i]; ++r) coeffs[pos--] = 0;
        const int code = levels[i];
        // Code 4 gives 3 and code 5 gives -3.
        coeffs[pos--] = code & 1 ? -(code + 1) / 2 : (code + 2) / 2;
    }
    while (pos >= 0) coeffs[pos--] = 0;
}

}  // namespace orbu
