/*
 * Checks the bit writer by filling small local buffers and comparing the bits, bytes and counters
 * with values worked out by hand. A test binds a bs_writer to its buffer with bs_init, puts codes
 * into it, then reads the result from the buffer and the writer's own fields. The writer keeps a
 * position and two bit counters that must stay in step, both while it writes and when the
 * emulation prevention scan lengthens the data in place.
 */
#include "h264/core/bitstream/bs_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orbu {
namespace {

// The bits written so far, as '0' and '1'.
std::string bits_of(const bs_writer& w, const uint8_t* buffer) {
    std::string bits;
    // Bits are packed from the most significant end: bit 10 is in byte 1 and is shifted down by 7
    // - 2 = 5.
    for (int i = 0; i < w.bits_written; ++i) bits += (buffer[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return bits;
}

struct code_case {
    const char* name;
    void (*write)(bs_writer&);
    const char* bits;
};

TEST(BitWriter, WritesExpGolombAndTruncatedCodes) {
    const code_case cases[] = {
        {"ue 0", [](bs_writer& w) { bs_put_ue(w, 0); }, "1"},
        {"ue 1", [](bs_writer& w) { bs_put_ue(w, 1); }, "010"},
        {"ue 2", [](bs_writer& w) { bs_put_ue(w, 2); }, "011"},
        {"ue 3", [](bs_writer& w) { bs_put_ue(w, 3); }, "00100"},
        {"ue 7", [](bs_writer& w) { bs_put_ue(w, 7); }, "0001000"},
        {"ue 131070", [](bs_writer& w) { bs_put_ue(w, 131070); }, "000000000000000011111111111111111"},
        {"se 1", [](bs_writer& w) { bs_put_se(w, 1); }, "010"},
        {"se -1", [](bs_writer& w) { bs_put_se(w, -1); }, "011"},
        {"se 0", [](bs_writer& w) { bs_put_se(w, 0); }, "1"},
        {"te range 1 value 0", [](bs_writer& w) { bs_put_te(w, 1, 0); }, "1"},
        {"te range 1 value 1", [](bs_writer& w) { bs_put_te(w, 1, 1); }, "0"},
        {"te range 0", [](bs_writer& w) { bs_put_te(w, 0, 0); }, ""},
        {"te range 2", [](bs_writer& w) { bs_put_te(w, 2, 1); }, "010"},
        {"aligned align", [](bs_writer& w) { bs_align(w, fill_bit::one); }, ""},
        {"aligned conditional trailing", [](bs_writer& w) { bs_put_trailing_bits(w, trailing_bits::only_unaligned); },
         ""},
        {"aligned trailing", [](bs_writer& w) { bs_put_trailing_bits(w, trailing_bits::always); }, "10000000"},
        {"align with ones", [](bs_writer& w) { bs_put_bits(w, 0, 3), bs_align(w, fill_bit::one); }, "00011111"},
        {"run of 11 zeros after 3 ones", [](bs_writer& w) { bs_put_run(w, 3, 1), bs_put_run(w, 11, 0); },
         "11100000000000"},
    };
    for (const code_case& c : cases) {
        // The buffer may stay uninitialised because bits_of stops at bits_written and so reads no
        // byte that the writer has not stored.
        uint8_t buffer[8];
        bs_writer w;
        bs_init(w, buffer, sizeof buffer);
        c.write(w);
        EXPECT_EQ(bits_of(w, buffer), c.bits) << c.name;
        // The eight bytes hold 64 bits, so the sum must hold even for the cases that write
        // nothing.
        EXPECT_EQ(w.bits_written + w.bits_left, 64) << c.name;
    }
}

TEST(BitWriter, ClearsTheRestOfEachByteItStarts) {
    // Starting from all ones makes a stale bit visible; in a zeroed buffer a missing clear would
    // go unnoticed.
    uint8_t buffer[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    bs_writer w;
    bs_init(w, buffer, sizeof buffer);
    bs_put_bits(w, 0b101, 3);
    bs_put_bits(w, 0xABC, 12);  // five bits into the first byte, seven into the second
    // 0xABC is 10101 0111100: the first five bits complete 101 to 10110101, and the other seven
    // leave the last bit of byte 1 at 0.
    EXPECT_EQ(buffer[0], 0b10110101);
    EXPECT_EQ(buffer[1], 0b01111000);
    EXPECT_EQ(w.cur, buffer + 1);
}

// 24 bits on a byte boundary and 17 with one bit free both end on a byte boundary: the next write must go after them.
TEST(BitWriter, MovesOnAfterFillingThreeBytes) {
    uint8_t buffer[8] = {};
    bs_writer w;
    bs_init(w, buffer, sizeof buffer);
    bs_put_bits(w, 0x123456, 24);
    bs_put_bits(w, 0x7F, 7);
    // The top bit of the 17 is 1 and completes 0x7F to 0xFF; the remaining 16 bits are the bytes
    // 0xAB and 0xCD.
    bs_put_bits(w, 0x1ABCD, 17);
    bs_put_bits(w, 0xE, 4);
    const std::vector<uint8_t> expected = {0x12, 0x34, 0x56, 0xFF, 0xAB, 0xCD, 0xE0};
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 7), expected);
    // 52 bits are written, so the position is byte 6, which is only half full.
    EXPECT_EQ(w.cur, buffer + 6);
}

TEST(BitWriter, StoresLongRunsAsWholeBytes) {
    uint8_t buffer[4] = {};
    bs_writer w;
    bs_init(w, buffer, sizeof buffer);
    bs_put_run(w, 24, 1);
    EXPECT_EQ(w.cur, buffer + 3);
    EXPECT_EQ(buffer[0] & buffer[1] & buffer[2], 0xFF);
    EXPECT_EQ(w.bits_left, 8);
}

TEST(BitWriter, CapsTheSizeOfAHugeBuffer) {
    uint8_t byte;
    bs_writer w;
    // Only one byte backs the claimed size, so nothing may be written here. 2^30 bytes would be
    // 2^33 bits, more than a 32-bit counter holds.
    bs_init(w, &byte, int64_t{1} << 30);
    EXPECT_GT(w.bits_left, 0);
    EXPECT_EQ(w.bits_left, 8 * BS_MAX_BUFFER);
}

std::vector<uint8_t> prevent_emulation(const std::vector<uint8_t>& bytes) {
    // At most one byte is inserted for two bytes of input, so twice the size leaves room to spare.
    std::vector<uint8_t> buffer(bytes.size() * 2 + 2);
    bs_writer w;
    bs_init(w, buffer.data(), static_cast<int>(buffer.size()));
    for (uint8_t b : bytes) bs_put_byte(w, b);
    bs_emulation_prevention(w);
    // The scan must move the inserted bytes from bits_left to bits_written, or later size checks
    // would be wrong.
    EXPECT_EQ(w.bits_written + w.bits_left, 8 * static_cast<int>(buffer.size()));
    return {buffer.data(), w.cur};
}

TEST(BitWriter, InsertsEmulationPreventionBytes) {
    using bytes = std::vector<uint8_t>;
    EXPECT_EQ(prevent_emulation({0, 0, 0, 1}), (bytes{0, 0, 3, 0, 1}));
    EXPECT_EQ(prevent_emulation({0, 0, 3}), (bytes{0, 0, 3, 3}));
    // The count of zeros starts again after an inserted 3, so five zeros need two insertions.
    EXPECT_EQ(prevent_emulation({0, 0, 0, 0, 0}), (bytes{0, 0, 3, 0, 0, 3, 0}));
    EXPECT_EQ(prevent_emulation({0, 0, 4}), (bytes{0, 0, 4}));
    EXPECT_EQ(prevent_emulation({5, 0, 0, 2, 0, 0, 1}), (bytes{5, 0, 0, 3, 2, 0, 0, 3, 1}));
    // Zeros at the very end get no 3, because no byte follows them yet.
    EXPECT_EQ(prevent_emulation({0, 1, 0, 0, 0xFF, 0, 0}), (bytes{0, 1, 0, 0, 0xFF, 0, 0}));
}

// The slice loop scans after every macroblock; a pattern that spans two of them is found by the later scan, and the
// incomplete byte at the end moves with the tail.
TEST(BitWriter, FindsPatternsAcrossScans) {
    uint8_t buffer[16] = {};
    bs_writer w;
    bs_init(w, buffer, sizeof buffer);
    bs_put_byte(w, 0x65);
    bs_put_byte(w, 0);
    bs_put_byte(w, 0);
    bs_emulation_prevention(w);
    // A second scan with nothing new must change nothing: still 24 bits.
    bs_emulation_prevention(w);
    EXPECT_EQ(w.bits_written, 24);
    bs_put_byte(w, 1);
    bs_put_bits(w, 0b101, 3);
    bs_emulation_prevention(w);
    EXPECT_EQ(w.bits_written, 8 * 5 + 3);
    const std::vector<uint8_t> expected = {0x65, 0, 0, 3, 1, 0b10100000};
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 6), expected);
    // The next bits must join the byte that was moved: 101 and 11 give 10111000.
    bs_put_bits(w, 0b11, 2);
    EXPECT_EQ(buffer[5], 0b10111000);
}

}  // namespace
}  // namespace orbu
