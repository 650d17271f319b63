// The bit writer read back bit by bit, and its behaviour at the end of the buffer.
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "mpeg4/asp_encoder.h"
#include "mpeg4/bit_writer.h"

namespace {

struct Writer : ::testing::Test {
    std::unique_ptr<asp_encoder> enc = std::make_unique<asp_encoder>();
    // Room for the writer, and guard bytes behind it that must stay as they are.
    static constexpr uint8_t kGuard = 0xA5;
    // 64 words are 256 bytes, filled with the guard value so that an unwritten byte can be told
    // from a written one.
    std::vector<uint32_t> storage = std::vector<uint32_t>(64, 0xA5A5A5A5u);

    // The capacity is in bytes. Starting again does not refill the storage, so a test that looks
    // at the guard bytes a second time has to do that itself.
    void start(uint32_t capacity) {
        const asp_output output = {0, storage.data(), capacity, 0};
        asp_bits_init(enc.get(), &output);
    }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(storage.data()); }
    // Reads the stream from the highest bit of each byte down: bit 9, for example, is bit 6 of
    // byte 1.
    std::string bits(uint32_t from, uint32_t count) const {
        std::string out;
        for (uint32_t i = from; i < from + count; ++i) out += (bytes()[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
        return out;
    }
};

TEST_F(Writer, StoresBitsInStreamOrder) {
    start(64);
    asp_put_bits(enc.get(), 0x12, 8);
    asp_put_bits(enc.get(), 0x345, 12);
    asp_put_bits(enc.get(), 0x6, 4);
    EXPECT_EQ(asp_bits_count(enc.get()), 24u);
    asp_bits_flush(enc.get());
    EXPECT_EQ(enc->bytes_done, 3u);
    EXPECT_EQ(bytes()[0], 0x12);
    EXPECT_EQ(bytes()[1], 0x34);
    EXPECT_EQ(bytes()[2], 0x56);
    EXPECT_EQ(bytes()[3], kGuard);  // a partial word stores only its whole bytes
}

// The 32-bit value starts at bit 3, so 29 of its bits end the first word and 3 open the second.
// The 36 bits written are then padded to 40.
TEST_F(Writer, CarriesValuesAcrossWords) {
    start(64);
    asp_put_bits(enc.get(), 0x5, 3);
    asp_put_bits(enc.get(), 0xDEADBEEF, 32);
    asp_put_bits(enc.get(), 0x1, 1);
    asp_put_zero_align(enc.get());
    EXPECT_EQ(asp_bits_count(enc.get()), 40u);
    asp_bits_flush(enc.get());
    EXPECT_EQ(bits(0, 40), "1011101111010101101101111101110111110000");
    EXPECT_EQ(asp_bswap32(0x11223344), 0x44332211u);
}

// Stuffing is a 0 followed by ones up to the boundary: 01111 after three bits. On a boundary it
// still adds a whole byte, 01111111.
TEST_F(Writer, StuffsUpToTheByteBoundary) {
    start(64);
    asp_put_bits(enc.get(), 0, 3);
    asp_put_stuffing(enc.get());
    EXPECT_EQ(asp_bits_count(enc.get()), 8u);
    asp_put_stuffing(enc.get());
    EXPECT_EQ(asp_bits_count(enc.get()), 16u);
    asp_bits_flush(enc.get());
    EXPECT_EQ(bits(0, 16), "0000111101111111");
}

TEST_F(Writer, AlignsWithZerosOnlyOffAByteBoundary) {
    start(64);
    asp_put_bits(enc.get(), 7, 3);
    asp_put_zero_align(enc.get());
    EXPECT_EQ(asp_bits_count(enc.get()), 8u);
    asp_put_zero_align(enc.get());
    EXPECT_EQ(asp_bits_count(enc.get()), 8u);
    asp_put_bits(enc.get(), 1, 1);
    asp_bits_flush(enc.get());
    EXPECT_EQ(bits(0, 9), "111000001");
}

// Reads one warping-point differential: dmv_length by ISO/IEC 14496-2 Table B-33, dmv_code and the marker.
int32_t read_differential(const std::string& stream, size_t& at) {
    // The index is the number of bits in the dmv_code that follows; length 0 has no such code and
    // means the value 0.
    static const char* const kLengths[15] = {"00",       "010",       "011",        "100",         "101",
                                             "110",      "1110",      "11110",      "111110",      "1111110",
                                             "11111110", "111111110", "1111111110", "11111111110", "111111111110"};
    int length = -1;
    // No entry is the beginning of another, so at most one can match and the direction of the
    // search does not matter.
    for (int l = 14; l >= 0 && length < 0; --l) {
        const std::string code = kLengths[l];
        if (stream.compare(at, code.size(), code) == 0) {
            length = l;
            at += code.size();
        }
    }
    EXPECT_GE(length, 0);
    int32_t value = 0;
    if (length > 0) {
        const std::string code = stream.substr(at, static_cast<size_t>(length));
        at += static_cast<size_t>(length);
        const int32_t raw = static_cast<int32_t>(std::stoul(code, nullptr, 2));
        // With length 3, the code 101 is 5 as it stands, while 010 is 2 - 8 + 1 = -5.
        value = code[0] == '1' ? raw : raw - (1 << length) + 1;  // a leading 0 marks the one's complement
    }
    EXPECT_EQ(stream[at], '1') << "marker";
    ++at;
    return value;
}

TEST_F(Writer, WritesWarpingPointDifferentialsThatReadBack) {
    start(256);
    asp_put_signed(enc.get(), 0);
    EXPECT_EQ(asp_bits_count(enc.get()), 3u);
    asp_put_signed(enc.get(), 5);
    asp_put_signed(enc.get(), -5);
    asp_bits_flush(enc.get());
    EXPECT_EQ(bits(0, 3 + 7 + 7),
              "001"
              "1001011"
              "1000101");

    // The largest values need length 14, the last in the table: 16383 is fourteen ones and -16383
    // fourteen zeros.
    const std::vector<int32_t> values = {1, -1, 2, -3, 31, -32, 64, 1000, -4095, 8191, 16383, -16383};
    start(256);
    for (int32_t v : values) asp_put_signed(enc.get(), v);
    const uint32_t count = asp_bits_count(enc.get());
    asp_bits_flush(enc.get());
    const std::string stream = bits(0, count);
    size_t at = 0;
    for (int32_t v : values) EXPECT_EQ(read_differential(stream, at), v);
    // The reader must end exactly where the writer did, so no value may be followed by extra bits.
    EXPECT_EQ(at, count);
}

TEST_F(Writer, StopsAtTheLastWholeWordOfTheBuffer) {
    struct scenario {
        uint32_t capacity;
        uint32_t stored;  // bytes that reach the buffer
    };
    // Storage is by whole 32-bit words: of 6 bytes the first 4 are used, and 3 bytes hold no word
    // at all.
    for (const scenario& s : {scenario{8, 8}, scenario{6, 4}, scenario{3, 0}, scenario{12, 12}}) {
        storage.assign(64, 0xA5A5A5A5u);
        start(s.capacity);
        // Ten words are 40 bytes, more than the largest capacity here, so the writer overflows in
        // each scenario.
        for (int i = 0; i < 10; ++i) asp_put_bits(enc.get(), 0x0F0F0F0F, 32);
        EXPECT_EQ(enc->overflow, 1u) << s.capacity;
        // If these bits were counted after the overflow, the byte count below would pass the bytes
        // stored.
        asp_put_bits(enc.get(), 0xFFFFFFFF, 17);  // ignored
        EXPECT_EQ(asp_bytes_count(enc.get()), s.stored) << s.capacity;
        asp_bits_flush(enc.get());
        EXPECT_EQ(enc->bytes_done, s.stored) << s.capacity;
        for (uint32_t i = 0; i < s.stored; ++i) EXPECT_EQ(bytes()[i], 0x0F) << s.capacity << " byte " << i;
        for (uint32_t i = s.stored; i < 64; ++i) ASSERT_EQ(bytes()[i], kGuard) << s.capacity << " byte " << i;
    }
}

// The flag rises when the last word is filled, not when a bit is lost. Both words are in the
// buffer and count as 8 bytes, although word_index stays on the last word, 1.
TEST_F(Writer, AnExactlyFullBufferOverflowsOnItsLastWord) {
    start(8);
    asp_put_bits(enc.get(), 0x11223344, 32);
    EXPECT_EQ(enc->overflow, 0u);
    asp_put_bits(enc.get(), 0x55667788, 32);
    EXPECT_EQ(enc->overflow, 1u);
    EXPECT_EQ(enc->word_index, 1u);
    asp_bits_flush(enc.get());
    EXPECT_EQ(enc->bytes_done, 8u);
    EXPECT_EQ(bytes()[7], 0x88);
    asp_bits_reset(enc.get());
    EXPECT_EQ(enc->buffer, nullptr);
    EXPECT_EQ(asp_bits_count(enc.get()), 0u);
}

}  // namespace
