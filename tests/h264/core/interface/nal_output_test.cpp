// The output entries of a real encoder: what each packaging hands out, in what order, and what it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "h264/orbu.h"
#include "tests/h264/core/bitstream/test_stream.h"
#include "tests/support/decoder_bridge.h"
#include "tests/support/preset_params.h"
#include "tests/support/scenes.h"

namespace {

// Owns one open encoder for the length of a test. The constructor opens it from the preset with a
// GOP size of 1 and a constant quantizer, and take() feeds it scene pictures. The tests then pull
// the output through the handle themselves, so output left unread stays pending between calls to
// take().
struct encoder {
    orbu_handle handle = nullptr;
    int width;
    int height;
    // Scene position for the next take(), which moves it on by one. It is separate from the
    // picture number, which the caller passes and which stays 0 unless given.
    int next = 0;

    encoder(int w, int h, uint32_t features, int qp = 26, int slice_bytes = 0, void (*shape)(orbu_params&) = nullptr)
        : width(w), height(h) {
        orbu_params p = preset_at(w, h);
        p.nMaxGopSize = 1;
        p.Feature = features;
        p.RateMode = ORBU_RATE_CONSTANT_QP;
        p.nQuantizer = qp;
        // Quantizer and minimum get the same value, so the minimum cannot lie above the quantizer
        // even for a low qp such as 6.
        p.nMinQuantizer = qp;
        p.nMaxNumBytesPerSlice = slice_bytes;
        // Runs after the other settings and just before opening, so a test can override whatever
        // was set above.
        if (shape) shape(p);
        // EXPECT and not ASSERT, because the fatal form returns from the function, which a
        // constructor does not allow. A failed open is reported and the test runs on.
        EXPECT_EQ(orbu_open(&p, &handle), ORBU_OK);
    }
    ~encoder() { orbu_close(&handle); }

    // Takes the next picture of a scene; its planes must outlive the output.
    void take(scene_kind kind, const void* user_data = nullptr, int user_length = 0, int number = 0) {
        pictures.push_back(draw_scene(kind, width, height, next++, 9));
        const scene_picture& s = pictures.back();
        orbu_picture_in in{};
        in.size = sizeof in;
        in.y = s.y, in.u = s.u, in.v = s.v;
        in.user_data = user_data;
        in.user_data_length = user_length;
        in.picture_number = number;
        // A fatal failure here leaves take() only; the calling test goes on with its next
        // statement.
        ASSERT_EQ(orbu_encode_picture(handle, &in), ORBU_OK);
    }

    // Keeps the drawn pictures as long as the encoder. Members are destroyed after the
    // destructor's body, so the handle is closed before these go.
    std::vector<scene_picture> pictures;
};

constexpr uint32_t kCavlc = FEATURE_INTRA_PREDICTION | FEATURE_DEBLOCKING;
constexpr uint32_t kCabac = kCavlc | FEATURE_CABAC;

TEST(NalOutput, HandsOutAnAccessUnitInStreamOrder) {
    encoder e(64, 48, kCabac);
    e.take(scene_kind::moving_shapes);
    std::vector<uint32_t> categories;
    std::vector<uint8_t> buffer(4096);
    orbu_nal_desc desc{};
    while (orbu_output_pending(e.handle)) {
        ASSERT_EQ(orbu_get_nal(e.handle, buffer.data(), 4096, 0, &desc), ORBU_OK);
        categories.push_back(desc.category);
        // With a caller's buffer, each unit is written from the buffer's first byte, so the next
        // call overwrites it.
        EXPECT_EQ(desc.data, buffer.data());
        EXPECT_EQ(desc.picture_number, 0);
        EXPECT_EQ(desc.next_picture_number, 1);
    }
    ASSERT_EQ(categories.size(), 5u);
    // The start flag belongs to the first unit alone and the end flag to the last. A single slice
    // is first, last and only slice at once.
    EXPECT_EQ(categories[0], 0x8Au | ORBU_NAL_STARTS_ACCESS_UNIT);
    EXPECT_EQ(categories[1], 0x26u);
    EXPECT_EQ(categories[2], 0x46u);
    EXPECT_EQ(categories[3], 0x12u);
    EXPECT_EQ(categories[4], ORBU_NAL_SLICE | ORBU_NAL_IDR | ORBU_NAL_REFERENCE | ORBU_NAL_I_SLICE | ORBU_NAL_FRAME |
                                 ORBU_NAL_FIRST_SLICE | ORBU_NAL_LAST_SLICE | ORBU_NAL_ONLY_SLICE |
                                 ORBU_NAL_ENDS_ACCESS_UNIT);
    EXPECT_EQ(orbu_get_nal(e.handle, buffer.data(), 4096, 0, &desc), ORBU_ERR_NO_OUTPUT);

    // With only slices asked for, the slice ends the access unit.
    e.take(scene_kind::moving_shapes);
    // Asking for slices alone passes over the units queued ahead of the slice. They are dropped,
    // not kept for later, since nothing is pending after this one call.
    ASSERT_EQ(orbu_get_nal(e.handle, buffer.data(), 4096, ORBU_NAL_SLICE, &desc), ORBU_OK);
    EXPECT_EQ(desc.category & (ORBU_NAL_SLICE | ORBU_NAL_ENDS_ACCESS_UNIT), ORBU_NAL_SLICE | ORBU_NAL_ENDS_ACCESS_UNIT);
    EXPECT_FALSE(orbu_output_pending(e.handle));
}

TEST(NalOutput, RefusesBadCallsAndChangesNothing) {
    encoder e(32, 32, kCavlc);
    e.take(scene_kind::gradient);
    std::vector<uint8_t> buffer(4096);
    orbu_nal_desc desc{};
    orbu_au_desc au{};
    // Each size here is the stated one; the buffer really holds 4096 bytes. The limit for a NAL
    // unit lies at 1024, which a later test passes with success, so 1023 is one too few.
    EXPECT_EQ(orbu_get_nal(e.handle, buffer.data(), 1023, 0, &desc), ORBU_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(orbu_get_access_unit(e.handle, buffer.data(), 2047, 1, 0, &au), ORBU_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(orbu_get_nal_fragments(e.handle, buffer.data(), 3, 0, &desc), ORBU_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(orbu_get_nal(e.handle, buffer.data(), 4096, 0, nullptr), ORBU_ERR_BAD_POINTER);
    // A size of 0, as left by the empty initializer, is accepted throughout these tests; 41 is
    // not.
    desc.size = 41;
    EXPECT_EQ(orbu_get_nal(e.handle, buffer.data(), 4096, 0, &desc), ORBU_ERR_BAD_SIZE);
    // Back to 0, or the later calls with this descriptor would be refused for its size and not for
    // the reason under test.
    desc.size = 0;
    EXPECT_EQ(orbu_get_access_unit(e.handle, buffer.data(), 4096, 6, 0, &au), ORBU_ERR_BAD_ARGUMENT);
    char not_an_encoder[64] = "ORBX";
    EXPECT_EQ(orbu_get_nal(reinterpret_cast<orbu_handle>(not_an_encoder), buffer.data(), 4096, 0, &desc),
              ORBU_ERR_BAD_HANDLE);
    // This entry has no error code to return, so a bad handle reads as nothing pending.
    EXPECT_FALSE(orbu_output_pending(reinterpret_cast<orbu_handle>(not_an_encoder)));

    // Once the delimiter has gone, the rest is not an access unit.
    ASSERT_EQ(orbu_get_nal(e.handle, buffer.data(), 4096, 0, &desc), ORBU_OK);
    EXPECT_EQ(desc.category & ORBU_NAL_DELIMITER, ORBU_NAL_DELIMITER);
    EXPECT_EQ(orbu_get_access_unit(e.handle, buffer.data(), 4096, 1, 0, &au), ORBU_ERR_NOT_AT_ACCESS_UNIT);
    // The refused calls must not have moved the queue: the unit right after the delimiter is still
    // the next one out.
    ASSERT_EQ(orbu_get_nal(e.handle, buffer.data(), 4096, 0, &desc), ORBU_OK);
    EXPECT_EQ(desc.category, 0x26u);
}

TEST(NalOutput, WritesHeaderUnitsOnDemand) {
    encoder e(32, 32, kCavlc);
    // The last 16 bytes are a guard beyond the stated 128; they must still hold 0xA5 after the
    // write.
    std::vector<uint8_t> buffer(128 + 16, 0xA5);
    orbu_nal_desc desc{};
    ASSERT_EQ(orbu_write_filler(e.handle, buffer.data(), 128, &desc), ORBU_OK);
    ASSERT_EQ(desc.length, 128);
    EXPECT_EQ(buffer[0], 0x0C);
    // One header byte, 126 bytes of 0xFF and the closing 0x80 make up the 128 asked for.
    EXPECT_EQ(std::count(buffer.begin() + 1, buffer.begin() + 127, 0xFF), 126);
    EXPECT_EQ(buffer[127], 0x80);
    EXPECT_EQ(std::count(buffer.begin() + 128, buffer.end(), 0xA5), 16);

    EXPECT_EQ(orbu_write_sps(e.handle, buffer.data(), 127, &desc), ORBU_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(orbu_write_header_nal(e.handle, buffer.data(), 128, 6, nullptr, &desc), ORBU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(orbu_write_header_nal(e.handle, buffer.data(), 128, ORBU_CODE_SEI_USER_DATA, nullptr, &desc),
              ORBU_ERR_BAD_ARGUMENT);
    const uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(orbu_write_user_sei(e.handle, buffer.data(), 128, nullptr, data, -1, &desc), ORBU_ERR_BAD_ARGUMENT);
    ASSERT_EQ(orbu_write_user_sei(e.handle, buffer.data(), 128, nullptr, data, 4, &desc), ORBU_OK);
    // NAL header, payload type, payload size, 16-byte identifier, the 4 data bytes and the
    // trailing bits: 24 in all. The identifier takes its place even when the caller passes null
    // for it.
    EXPECT_EQ(desc.length, 1 + 1 + 1 + 16 + 4 + 1);

    // 1,024 zero bytes take about 1,560 with emulation prevention.
    std::vector<uint8_t> zeros(1024, 0);
    std::vector<uint8_t> big(1024 + 16, 0xA5);
    // The payload is 16 + 1024 = 1040 bytes, whose size takes five bytes (four of 255, then 20).
    // With header, type and trailing byte that makes 1048, and about one extra byte for every two
    // zeros brings it near 1560.
    EXPECT_EQ(orbu_write_user_sei(e.handle, big.data(), 1024, nullptr, zeros.data(), 1024, &desc),
              ORBU_ERR_BUFFER_TOO_SMALL);
    // Even a refused write must stay within the stated 1024 bytes.
    EXPECT_EQ(std::count(big.begin() + 1024, big.end(), 0xA5), 16);
    big.assign(2048, 0);
    ASSERT_EQ(orbu_write_user_sei(e.handle, big.data(), 2048, nullptr, zeros.data(), 1024, &desc), ORBU_OK);
    EXPECT_GT(desc.length, 1500);
}

// A picture's user data that do not fit the buffer stay due until a larger buffer comes.
TEST(NalOutput, KeepsUserDataThatDoNotFitQueued) {
    encoder e(32, 32, kCavlc);
    std::vector<uint8_t> zeros(1024, 0);
    orbu_nal_desc desc{};
    std::vector<uint8_t> buffer(1024 + 16, 0xA5);
    e.take(scene_kind::gradient, zeros.data(), 1024);
    int refusals = 0;
    int user_data_length = 0;
    while (orbu_output_pending(e.handle)) {
        // States 1024 bytes until the first refusal and 4096 from then on, in step with the buffer
        // enlarged below. The retry must yield the refused unit.
        const int code = orbu_get_nal(e.handle, buffer.data(), refusals ? 4096 : 1024, 0, &desc);
        if (code == ORBU_ERR_BUFFER_TOO_SMALL) {
            ++refusals;
            buffer.assign(4096 + 16, 0xA5);
            continue;
        }
        ASSERT_EQ(code, ORBU_OK);
        // Units of this category also occur without user data, as the first test shows, so the
        // length tells them apart.
        if (desc.category == 0x12u && desc.length > 1000) user_data_length = desc.length;
    }
    EXPECT_EQ(refusals, 1);
    // More than the 1024 bytes put in, so the unit came out whole, with its emulation prevention
    // bytes.
    EXPECT_GT(user_data_length, 1500);
}

// Into the own buffer, each packet is built where its NAL unit lies; the packets carry the NAL units of the plain
// entry, and pending output includes what is still to be sent of the last one.
TEST(NalOutput, FragmentsRebuildTheSameNalUnits) {
    std::vector<std::vector<uint8_t>> plain;
    orbu_statistics plain_statistics{};
    {
        encoder e(176, 144, kCabac);
        for (int i = 0; i < 2; ++i) {
            e.take(scene_kind::noise);
            orbu_nal_desc desc{};
            while (orbu_output_pending(e.handle)) {
                // A null buffer makes the encoder use its own, and desc.data points there. The
                // bytes are copied out before the next call.
                ASSERT_EQ(orbu_get_nal(e.handle, nullptr, 0, 0, &desc), ORBU_OK);
                plain.emplace_back(desc.data, desc.data + desc.length);
            }
        }
        ASSERT_EQ(orbu_get_statistics(e.handle, &plain_statistics), ORBU_OK);
    }
    for (const bool own : {true, false}) {
        encoder e(176, 144, kCabac);
        std::vector<std::vector<uint8_t>> rebuilt;
        std::vector<uint8_t> unit;
        std::vector<uint8_t> caller(1400);
        int packets = 0;
        int overhead = 0;  // two header bytes per packet, less the NAL header byte that none of them sends
        for (int i = 0; i < 2; ++i) {
            e.take(scene_kind::noise);
            orbu_nal_desc desc{};
            while (orbu_output_pending(e.handle)) {
                // The packet limit of 1400 applies to the encoder's own buffer too, so it is
                // passed even with a null pointer.
                ASSERT_EQ(orbu_get_nal_fragments(e.handle, own ? nullptr : caller.data(), 1400, 0, &desc), ORBU_OK);
                ASSERT_LE(desc.length, 1400);
                ++packets;
                const uint8_t* p = desc.data;
                // Type 28 in the low five bits marks a fragment (FU-A in RTP); other packets are a
                // whole NAL unit.
                if ((p[0] & 0x1F) != 28) {
                    rebuilt.emplace_back(p, p + desc.length);
                    continue;
                }
                // A unit sent in three packets costs 1 + 2 + 2 = 5 bytes more than the plain one.
                overhead += p[1] & 0x80 ? 1 : 2;
                if (p[1] & 0x80) {
                    ASSERT_TRUE(unit.empty());
                    // The top three bits come from the first byte and the type from the second:
                    // 0x7C and 0x85 give back 0x65.
                    unit.push_back(static_cast<uint8_t>((p[0] & 0xE0) | (p[1] & 0x1F)));
                }
                unit.insert(unit.end(), p + 2, p + desc.length);
                // The end bit completes the unit. A moved-from vector has no specified content, so
                // it is cleared for the emptiness check at the next start.
                if (p[1] & 0x40) rebuilt.push_back(std::move(unit)), unit.clear();
            }
        }
        // Guards against an empty comparison: at least one unit must really have been fragmented.
        EXPECT_GT(packets, static_cast<int>(plain.size())) << "own " << own;
        EXPECT_TRUE(rebuilt == plain) << "own " << own;
        orbu_statistics statistics{};
        ASSERT_EQ(orbu_get_statistics(e.handle, &statistics), ORBU_OK);
        // The statistics count bytes as handed out, packet headers included, so both runs differ
        // by exactly the overhead.
        EXPECT_EQ(statistics.bytes - plain_statistics.bytes, overhead) << "own " << own;
    }
}

// A reset drops the rest of a fragmented NAL unit; nothing of it comes out afterwards.
TEST(NalOutput, ForgetsUnsentFragmentsOnReset) {
    encoder e(176, 144, kCabac);
    e.take(scene_kind::noise);
    orbu_nal_desc desc{};
    std::vector<uint8_t> packet(200);
    // Small units ahead of the slice take the first calls; the two checks below make sure that the
    // sixth packet is a fragment from inside a unit.
    for (int i = 0; i < 6; ++i) ASSERT_EQ(orbu_get_nal_fragments(e.handle, packet.data(), 200, 0, &desc), ORBU_OK);
    ASSERT_EQ(packet[0] & 0x1F, 28);
    ASSERT_FALSE(packet[1] & 0x40);  // the slice is not through yet
    ASSERT_TRUE(orbu_output_pending(e.handle));
    ASSERT_EQ(orbu_reset(e.handle), ORBU_OK);
    EXPECT_FALSE(orbu_output_pending(e.handle));
    e.take(scene_kind::noise);
    ASSERT_EQ(orbu_get_nal_fragments(e.handle, packet.data(), 200, 0, &desc), ORBU_OK);
    // The encoder is usable after the reset, and its first packet opens a new access unit instead
    // of continuing the old slice.
    EXPECT_EQ(desc.category & ORBU_NAL_DELIMITER, ORBU_NAL_DELIMITER);
}

// A two-byte length cannot describe a NAL unit above 65,535 bytes, so such a picture comes in more slices.
TEST(NalOutput, SplitsSlicesForShortLengthPrefixes) {
    for (const int mode : {ORBU_AU_LENGTH_2, ORBU_AU_LENGTH_4}) {
        // Noise at a quantizer of 6 makes the picture large enough; the run with four-byte lengths
        // proves that it exceeds the limit.
        encoder e(352, 288, kCavlc, 6);
        e.take(scene_kind::noise);
        std::vector<uint8_t> buffer(1 << 20);
        orbu_au_desc au{};
        ASSERT_EQ(orbu_get_access_unit(e.handle, buffer.data(), 1 << 20, mode, 0, &au), ORBU_OK);
        std::vector<uint8_t> stream;
        int largest = 0;
        int slices = 0;
        const int prefix = mode == ORBU_AU_LENGTH_2 ? 2 : 4;
        for (int at = 0; at < au.length;) {
            int n = 0;
            // Lengths are big-endian: bytes 0x01 0x02 give 258. They do not count the prefix
            // itself.
            for (int i = 0; i < prefix; ++i) n = n << 8 | buffer[at + i];
            at += prefix;
            ASSERT_LE(at + n, au.length);
            largest = std::max(largest, n);
            // Type 5 is a slice of an IDR picture; parameter sets and other units are not counted.
            slices += (buffer[static_cast<size_t>(at)] & 0x1F) == 5;
            // The decoder is fed a byte stream, so each length prefix gives way to a start code.
            const uint8_t start[] = {0, 0, 0, 1};
            stream.insert(stream.end(), start, start + 4);
            stream.insert(stream.end(), buffer.begin() + at, buffer.begin() + at + n);
            at += n;
        }
        if (mode == ORBU_AU_LENGTH_2) {
            EXPECT_LE(largest, 0xFFFF);
            EXPECT_GT(slices, 1);
        } else {
            EXPECT_GT(largest, 0xFFFF);  // the picture does need the split
        }
        std::vector<uint8_t> pictures;
        std::string complaint;
        EXPECT_TRUE(ffmpeg_decode(stream, pictures, complaint)) << complaint;
    }
}

// What a parser reads in the headers of an all-intra stream whose pictures are numbered in steps of 8 and that takes
// the caller's timestamps.
TEST(NalOutput, NumbersAndMarksIntraPictures) {
    encoder e(64, 48, kCavlc, 30, 0, [](orbu_params& p) {
        p.nFrameRateNum = 90000;
        // With this denominator, the headers should show a tick of one unit and no fixed frame
        // rate, as checked below.
        p.nFrameRateDen = 0;
    });
    std::vector<uint8_t> stream;
    for (int i = 0; i < 3; ++i) {
        e.take(scene_kind::gradient, nullptr, 0, 8 * i);
        orbu_nal_desc desc{};
        while (orbu_output_pending(e.handle)) {
            ASSERT_EQ(orbu_get_nal(e.handle, nullptr, 0, 0, &desc), ORBU_OK);
            const uint8_t start[] = {0, 0, 0, 1};
            stream.insert(stream.end(), start, start + 4);
            stream.insert(stream.end(), desc.data, desc.data + desc.length);
        }
    }
    const std::string trace = orbu::trace_headers(stream);
    const auto values = [&](const char* name) { return orbu::trace_values(trace, name); };
    EXPECT_EQ(values("num_units_in_tick").back(), 1);
    EXPECT_EQ(values("fixed_frame_rate_flag").back(), 0);
    EXPECT_EQ(values("pic_struct_present_flag").back(), 0);
    const std::vector<int64_t> ids = values("idr_pic_id");
    ASSERT_EQ(ids.size(), 3u);
    // H.264 requires consecutive IDR pictures to differ in this id; the first and third may share
    // one.
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    // The flag is present only in slice headers of IDR reference pictures, so three values mean
    // three such slices, one for each picture.
    EXPECT_EQ(values("long_term_reference_flag").size(), 3u);
    std::vector<uint8_t> pictures;
    std::string complaint;
    EXPECT_TRUE(ffmpeg_decode(stream, pictures, complaint)) << complaint;
}

}  // namespace
