// The library's entries as a caller meets them: refusals, the end of a stream, passes, parameters, statistics,
// memory and the build's version.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "h264/orbu.h"
#include "tests/support/decoder_bridge.h"
#include "tests/support/preset_params.h"
#include "tests/support/scenes.h"

namespace {

// The default size is 3 x 2 = 6 macroblocks, a number the statistics test counts on. Constant QP
// needs no bit rate and has one pass.
orbu_params small_params(int width = 48, int height = 32) {
    orbu_params p = preset_at(width, height);
    p.RateMode = ORBU_RATE_CONSTANT_QP;
    return p;
}

// Drives one encoder with pictures drawn from a scene and keeps everything it hands out.
struct driver {
    orbu_handle handle = nullptr;
    orbu_params params;
    std::vector<scene_picture> pictures;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(1 << 20);

    // The pictures are drawn up front and live as long as the driver, so the plane pointers handed
    // to the encoder stay valid while output is pending.
    explicit driver(const orbu_params& p, int count = 4) : params(p) {
        for (int i = 0; i < count; ++i)
            pictures.push_back(draw_scene(scene_kind::moving_shapes, p.nWidth, p.nHeight, i, 7));
        EXPECT_EQ(orbu_open(&params, &handle), ORBU_OK);
    }
    ~driver() { orbu_close(&handle); }

    orbu_picture_in input(int index, int number = 0, uint32_t flags = 0) const {
        orbu_picture_in in{};
        in.size = sizeof in;
        // The index wraps round, so a test may give more pictures than were drawn: with 4 drawn,
        // index 4 is the first again.
        const scene_picture& pic = pictures[size_t(index) % pictures.size()];
        in.y = pic.y;
        in.u = pic.u;
        in.v = pic.v;
        in.picture_number = number;
        in.flags = flags;
        return in;
    }
    int give(const orbu_picture_in& in) { return orbu_encode_picture(handle, &in); }
    void pull() {
        while (orbu_output_pending(handle)) {
            orbu_nal_desc desc{};
            ASSERT_EQ(orbu_get_nal(handle, buffer.data(), int32_t(buffer.size()), 0, &desc), ORBU_OK);
            // The start codes are the driver's addition. A test that compares stream size with the
            // encoder's byte count has to take off 4 for each unit.
            const uint8_t start[] = {0, 0, 0, 1};
            stream.insert(stream.end(), start, start + 4);
            stream.insert(stream.end(), desc.data, desc.data + desc.length);
        }
    }
    orbu_statistics statistics() const {
        orbu_statistics s{};
        EXPECT_EQ(orbu_get_statistics(handle, &s), ORBU_OK);
        return s;
    }
};

TEST(EncoderLife, ClosesANullHandleAndRefusesAForeignOne) {
    orbu_handle none = nullptr;
    EXPECT_EQ(orbu_close(&none), ORBU_OK);
    EXPECT_EQ(orbu_close(nullptr), ORBU_ERR_BAD_POINTER);
    // Readable memory that orbu_open did not make: the library has to recognise it by its
    // contents, and must leave the caller's handle as it was.
    uint32_t foreign[64] = {0x12345678};
    orbu_handle fake = reinterpret_cast<orbu_handle>(foreign);
    EXPECT_EQ(orbu_close(&fake), ORBU_ERR_BAD_HANDLE);
    EXPECT_EQ(fake, reinterpret_cast<orbu_handle>(foreign));
    // The handle is checked before the picture, so the null picture does not decide the error.
    EXPECT_EQ(orbu_encode_picture(fake, nullptr), ORBU_ERR_BAD_HANDLE);
    EXPECT_EQ(orbu_next_pass(nullptr), ORBU_ERR_BAD_HANDLE);
    EXPECT_EQ(orbu_flush(nullptr), ORBU_ERR_BAD_HANDLE);
    EXPECT_FALSE(orbu_output_pending(nullptr));
}

TEST(EncoderLife, OpenRefusesBadBlocksAndLeavesNoHandle) {
    orbu_params p = small_params();
    // Starts out non-null, so the test can see that a refused open clears it.
    orbu_handle handle = reinterpret_cast<orbu_handle>(&p);
    EXPECT_EQ(orbu_open(nullptr, &handle), ORBU_ERR_BAD_POINTER);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(orbu_open(&p, nullptr), ORBU_ERR_BAD_POINTER);
    p.nSize = 100;
    EXPECT_EQ(orbu_open(&p, &handle), ORBU_ERR_BAD_SIZE);
    p = small_params();
    // A stride of 2 cannot hold a row of 48 samples.
    p.nStride = 2;
    EXPECT_EQ(orbu_open(&p, &handle), ORBU_ERR_BAD_PARAMETER);
    EXPECT_EQ(handle, nullptr);
    // A preset's defaults, with no picture size filled in by the caller, do not open as they
    // stand.
    orbu_get_default_params(ORBU_PRESET_DEFAULT, &p);
    EXPECT_EQ(orbu_open(&p, &handle), ORBU_ERR_BAD_PARAMETER);
}

// A refused call leaves the encoder as it was: the same stream comes out as without it.
TEST(EncoderInput, RefusedPicturesChangeNothing) {
    // Two encoders get the same four pictures, but one also gets bad calls before and after each.
    // Equal streams at the end show that no refusal left a trace.
    driver plain(small_params());
    driver refused(small_params());
    for (int i = 0; i < 4; ++i) {
        // The numbers run 2, 4, 6, 8, which leaves room to go backwards: number - 3 is 1 when the
        // last accepted one was 2. The first picture has no predecessor, so that case starts at
        // the second.
        const int number = 2 * i + 2;
        ASSERT_EQ(plain.give(plain.input(i, number)), ORBU_OK);
        plain.pull();

        if (i > 0) {
            EXPECT_EQ(refused.give(refused.input(i, number - 3)), ORBU_ERR_BAD_ARGUMENT);
        }
        EXPECT_EQ(refused.give(refused.input(i, -1)), ORBU_ERR_BAD_ARGUMENT);
        orbu_picture_in bad = refused.input(i, number);
        bad.y = nullptr;
        EXPECT_EQ(refused.give(bad), ORBU_ERR_BAD_POINTER);
        bad = refused.input(i, number);
        bad.v = nullptr;
        EXPECT_EQ(refused.give(bad), ORBU_ERR_BAD_POINTER);
        bad = refused.input(i, number);
        bad.size = 57;
        EXPECT_EQ(refused.give(bad), ORBU_ERR_BAD_SIZE);
        EXPECT_EQ(orbu_encode_picture(refused.handle, nullptr), ORBU_ERR_BAD_POINTER);

        ASSERT_EQ(refused.give(refused.input(i, number)), ORBU_OK);
        // The picture itself is valid; it is refused only because the one before has not been
        // pulled yet.
        EXPECT_EQ(refused.give(refused.input(i + 1, number + 1)), ORBU_ERR_OUTPUT_PENDING);
        refused.pull();
    }
    EXPECT_EQ(plain.stream, refused.stream);
    const orbu_statistics a = plain.statistics(), b = refused.statistics();
    // Compared byte for byte, so a refused call may not show up in any counter either.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST(EncoderInput, LuminanceOnlyPicturesNeedNoChroma) {
    orbu_params p = small_params();
    p.isBlackAndWhite = 1;
    driver d(p);
    orbu_picture_in in = d.input(0);
    // The black and white setting is what makes null chroma planes acceptable; in the refusal test
    // above a null plane is an error.
    in.u = in.v = nullptr;
    EXPECT_EQ(d.give(in), ORBU_OK);
    d.pull();
    EXPECT_FALSE(d.stream.empty());
}

TEST(EncoderInput, EndsTheStreamAtTheTotalCount) {
    orbu_params p = small_params();
    p.nTotalFrames = 10;
    driver counted(p);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(counted.give(counted.input(i)), ORBU_OK);
        counted.pull();
    }
    // Here every picture has number 0, so the end comes from counting: ten were accepted and the
    // eleventh is too many.
    EXPECT_EQ(counted.give(counted.input(10)), ORBU_ERR_STREAM_ENDED);

    driver numbered(p);
    // Here the number decides: 9 is the last of 0 to 9, so 10 is past the end although only one
    // picture was given.
    ASSERT_EQ(numbered.give(numbered.input(0, 9)), ORBU_OK);
    numbered.pull();
    EXPECT_EQ(numbered.give(numbered.input(1, 10)), ORBU_ERR_STREAM_ENDED);
    EXPECT_EQ(orbu_next_pass(numbered.handle), ORBU_ERR_STREAM_ENDED);  // constant QP has one pass
}

TEST(EncoderPasses, ResetStartsTheSameStreamAgain) {
    driver d(small_params());
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(d.give(d.input(i)), ORBU_OK);
        d.pull();
    }
    const std::vector<uint8_t> first = d.stream;
    ASSERT_EQ(d.give(d.input(0)), ORBU_OK);  // left pending: reset discards it
    EXPECT_EQ(orbu_reset(d.handle), ORBU_OK);
    // The driver keeps appending, so its copy is emptied to hold the second run alone.
    d.stream.clear();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(d.give(d.input(i)), ORBU_OK);
        d.pull();
    }
    EXPECT_EQ(d.stream, first);
    // Three, not seven: the reset also restarts the statistics.
    EXPECT_EQ(d.statistics().stream.pictures, 3);
}

TEST(EncoderParams, SetIsRefusedAndGetReportsTheCompletedBlock) {
    struct offsets {
        int strength, chroma, strength_out, chroma_out;
    };
    // Each row holds the strength and chroma delta given, then the ones reported. Values out of
    // range come back at the nearest limit: 7 becomes 6, -6 becomes -5 and 12 becomes 11, while
    // -12 is kept.
    for (const offsets& o : {offsets{0, 0, 0, 0}, {7, -12, 6, -12}, {-6, 12, -5, 11}}) {
        orbu_params p = small_params(720, 576);
        // The default mode must come back resolved: the block read below names constant QP and a
        // quantizer of 26.
        p.RateMode = ORBU_RATE_DEFAULT;
        p.nDeblockingStrength = o.strength;
        p.nChromaQuantizationDelta = o.chroma;
        driver d(p, 1);
        EXPECT_EQ(orbu_set_params(d.handle, &p), ORBU_ERR_NOT_SUPPORTED);
        EXPECT_EQ(orbu_set_params(d.handle, nullptr), ORBU_ERR_BAD_POINTER);
        orbu_params live{};
        ASSERT_EQ(orbu_get_params(d.handle, &live), ORBU_OK);
        EXPECT_EQ(orbu_get_params(d.handle, nullptr), ORBU_ERR_BAD_POINTER);
        EXPECT_EQ(live.nDeblockingStrength, o.strength_out);
        EXPECT_EQ(live.nChromaQuantizationDelta, o.chroma_out);
        EXPECT_EQ(live.Feature, 0x633Fu);
        EXPECT_EQ(live.Quality, 5);
        EXPECT_EQ(live.RateMode, ORBU_RATE_CONSTANT_QP);
        EXPECT_EQ(live.nQuantizer, 26);
        EXPECT_EQ(live.nMaxMotionRange, 181);
        EXPECT_EQ(live.nTotalFrames, ORBU_UNKNOWN_LENGTH);
    }
}

// Two passes in memory run the first at speed 4 at most, yet the block handed back keeps the caller's speed.
TEST(EncoderParams, GetReportsTheValidatedSpeedInBothPassesOfTwoPasses) {
    // Pairs of the speed given and the speed reported. The nonzero ones come back unchanged, and 0
    // comes back as 5.
    for (auto [given, reported] : {std::pair{6, 6}, {7, 7}, {2, 2}, {0, 5}}) {
        orbu_params p = small_params();
        p.RateMode = ORBU_RATE_TWO_PASS;
        p.nFrameRateNum = 25;
        p.nBitRate = 300'000;
        p.nTotalFrames = 2;
        p.Quality = given;
        driver d(p, 2);
        for (int pass = 0; pass < 2; ++pass) {
            if (pass > 0) {
                // The second pass may start only after the first has taken its full count of
                // pictures.
                ASSERT_EQ(orbu_next_pass(d.handle), ORBU_OK);
            }
            for (int i = 0; i < 2; ++i) {
                ASSERT_EQ(d.give(d.input(i)), ORBU_OK);
                orbu_params live{};
                // Read while the picture's output is still pending, in the middle of a pass, when
                // a speed used internally would show.
                ASSERT_EQ(orbu_get_params(d.handle, &live), ORBU_OK);
                EXPECT_EQ(live.Quality, reported) << "speed " << given << ", pass " << pass;
                EXPECT_EQ(live.RateMode, ORBU_RATE_TWO_PASS) << "speed " << given << ", pass " << pass;
                d.pull();
            }
        }
    }
}

TEST(EncoderStatistics, StartEmptyAndTakeRatesFromTheTimestamps) {
    orbu_params p = small_params();
    p.nFrameRateNum = 25;
    driver d(p, 25);
    orbu_statistics s = d.statistics();
    EXPECT_EQ(s.size, int(sizeof s));
    // The minimum starts at 51, the highest H.264 QP, so the first coded picture can only lower it
    // or leave it.
    for (const orbu_type_statistics* t : {&s.stream, &s.i_pictures, &s.p_pictures, &s.b_pictures, &s.skipped_pictures})
        EXPECT_EQ(t->min_qp, 51);
    EXPECT_GT(s.allocated_bytes, 0);
    // The expected block is zero except for its size, the minimum QPs and the memory in use, which
    // is taken from the encoder itself. Comparing all the bytes covers every other field.
    orbu_statistics expected_empty{};
    expected_empty.size = s.size;
    for (orbu_type_statistics* t : {&expected_empty.stream, &expected_empty.i_pictures, &expected_empty.p_pictures,
                                    &expected_empty.b_pictures, &expected_empty.skipped_pictures})
        t->min_qp = 51;
    expected_empty.allocated_bytes = s.allocated_bytes;
    EXPECT_EQ(std::memcmp(&s, &expected_empty, sizeof s), 0);

    orbu_statistics fault{};
    EXPECT_EQ(orbu_get_statistics(d.handle, nullptr), ORBU_ERR_BAD_POINTER);
    EXPECT_EQ(orbu_get_statistics(nullptr, &fault), ORBU_ERR_BAD_HANDLE);

    for (int i = 0; i < 25; ++i) {
        ASSERT_EQ(d.give(d.input(i, 0, i == 24 ? ORBU_PICTURE_END_OF_STREAM : 0)), ORBU_OK);
        d.pull();
    }
    s = d.statistics();
    EXPECT_EQ(s.stream.pictures, 25);
    // The rate is in hundredths: 25 pictures a second read as 2500.
    EXPECT_EQ(s.picture_rate, 2500);
    // The time runs from the first timestamp to the last, so 25 pictures span 24 intervals of 1/25
    // second. A stream of 2400 bytes gives 25 * 2400 * 8 / 24 = 20000 bits a second. The 64-bit
    // factor keeps the product from overflowing.
    EXPECT_EQ(s.bit_rate, int(int64_t{25} * s.bytes * 8 / 24));
    // The encoder does not count the four start code bytes that the driver put before each unit.
    EXPECT_EQ(s.bytes, int(d.stream.size() - 4 * size_t(s.nal_units)));
    EXPECT_EQ(s.stream.all_mbs.count, 6);  // of the last picture
    // Average QPs in hundredths, of every kind of macroblock in every kind of picture.
    EXPECT_GT(s.stream.all_mbs.average_qp, 0);
    for (const orbu_type_statistics* t : {&s.stream, &s.i_pictures, &s.p_pictures, &s.b_pictures}) {
        // A kind of macroblock that did not occur must report 0, with no division by its zero
        // count.
        for (const orbu_mb_statistics* m : {&t->all_mbs, &t->intra_mbs, &t->p_mbs, &t->b_mbs})
            EXPECT_EQ(m->average_qp, m->count ? m->qp_sum * 100 / m->count : 0);
    }
}

}  // namespace

// The blocks that malloc has handed out and not had back, counted by wrapping the C library's allocator. Under the
// address sanitizer, which owns malloc, its leak check at exit does the counting instead.
#if !defined(__SANITIZE_ADDRESS__)
namespace {
// Initialised as a constant, so it is ready for allocations made before main by other
// initialisers.
long live_blocks = 0;
}
extern "C" {
// The C library's own entry points, which the wrappers below pass on to.
// NOLINTBEGIN(bugprone-reserved-identifier)
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
// NOLINTEND(bugprone-reserved-identifier)
void* malloc(size_t size) {
    void* p = __libc_malloc(size);
    // Adds 1 only on success, so a failed allocation does not count as a block.
    live_blocks += p != nullptr;
    return p;
}
void* calloc(size_t nmemb, size_t size) {
    void* p = __libc_calloc(nmemb, size);
    live_blocks += p != nullptr;
    return p;
}
void* realloc(void* ptr, size_t size) {
    void* p = __libc_realloc(ptr, size);
    // Covers four cases: a null pointer made into a block adds 1, a resized or moved block changes
    // nothing, a failure leaves the old block alive and counted, and a size of 0 that returns null
    // has freed the block and takes 1 off.
    live_blocks += (p != nullptr) - (ptr != nullptr && (p != nullptr || size == 0));
    return p;
}
void free(void* ptr) {
    // Freeing null is allowed and must not lower the count.
    live_blocks -= ptr != nullptr;
    __libc_free(ptr);
}
}
#endif

namespace {

// Under the address sanitizer this is a constant 0, so the equalities in the test below hold
// trivially, and the check that opening allocates is compiled out.
long blocks_in_use() {
#if !defined(__SANITIZE_ADDRESS__)
    return live_blocks;
#else
    return 0;
#endif
}

TEST(EncoderMemory, AllocatesNothingWhileCodingAndFreesAllAtClose) {
    const orbu_params p = small_params(64, 48);
    std::vector<scene_picture> pictures;
    pictures.reserve(6);
    // The pictures and the output buffer are made before any count is taken, so the differences
    // between counts come from the encoder alone.
    for (int i = 0; i < 6; ++i) pictures.push_back(draw_scene(scene_kind::noise, 64, 48, i, 3));
    std::vector<uint8_t> buffer(1 << 20);
    struct usage {
        long before_open, open, coded, closed;
        bool all_ok;
    };
    // Results are gathered in a flag and checked after the run, so no test assertion executes
    // between two counts. After a failure the flag stays false and the remaining encoder calls are
    // skipped, the close included.
    auto run = [&] {
        usage u{blocks_in_use(), 0, 0, 0, true};
        orbu_handle handle = nullptr;
        u.all_ok = orbu_open(&p, &handle) == ORBU_OK;
        u.open = blocks_in_use();
        for (const scene_picture& pic : pictures) {
            orbu_picture_in in{};
            in.y = pic.y;
            in.u = pic.u;
            in.v = pic.v;
            u.all_ok = u.all_ok && orbu_encode_picture(handle, &in) == ORBU_OK;
            while (u.all_ok && orbu_output_pending(handle)) {
                orbu_nal_desc desc{};
                u.all_ok = orbu_get_nal(handle, buffer.data(), int32_t(buffer.size()), 0, &desc) == ORBU_OK;
            }
        }
        u.coded = blocks_in_use();
        u.all_ok = u.all_ok && orbu_close(&handle) == ORBU_OK && handle == nullptr;
        u.closed = blocks_in_use();
        return u;
    };
    run();  // process-wide state, such as the timer calibration, is made once
    const usage u = run();
    EXPECT_TRUE(u.all_ok);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_GT(u.open, u.before_open);
#endif
    // Coding must get by with what opening allocated: the count after six pictures equals the
    // count right after the open.
    EXPECT_EQ(u.coded, u.open);
    EXPECT_EQ(u.closed, u.before_open);
}

// The few header fields that tell pictures apart, read straight from the stream.
struct header_reader {
    std::vector<uint8_t> rbsp;
    size_t bit = 0;

    // Skips the NAL header byte and takes out emulation prevention, so that bit positions match
    // the syntax: 67 42 00 00 03 01 leaves 42 00 00 01. A 3 can be dropped from index 3 on, as two
    // payload zeros have to come before it.
    explicit header_reader(const uint8_t* nal, size_t length) {
        for (size_t i = 1; i < length; ++i) {
            if (i >= 3 && nal[i] == 3 && nal[i - 1] == 0 && nal[i - 2] == 0) continue;
            rbsp.push_back(nal[i]);
        }
    }
    // Reads n bits, most significant first, and moves on. The position is not checked against the
    // end, so callers may ask only for fields that the unit holds.
    uint32_t u(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++bit) v = v << 1 | ((rbsp[bit / 8] >> (7 - bit % 8)) & 1);
        return v;
    }
    // Unsigned Exp-Golomb: counts the leading zeros, consuming the 1 that ends them, then reads as
    // many bits again. 00101 has two zeros, so it gives 4 - 1 + 1 = 4.
    uint32_t ue() {
        int zeros = 0;
        while (u(1) == 0) ++zeros;
        return (1u << zeros) - 1 + u(zeros);
    }
};

// Splits an Annex B stream into pointers and lengths that refer to the vector, which must
// therefore outlive them unchanged. A start of 0 means that no start code has been seen yet, since
// a real one is at least 3.
std::vector<std::pair<const uint8_t*, size_t>> nal_units_of(const std::vector<uint8_t>& stream) {
    std::vector<std::pair<const uint8_t*, size_t>> units;
    size_t start = 0;
    for (size_t i = 0; i + 3 <= stream.size(); ++i) {
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            // The search matches three-byte start codes, so a zero just before one belongs to a
            // four-byte code and is taken off the unit. In 00 00 00 01 A B 00 00 00 01 C the first
            // unit starts at 4, the next match is at 7, and the length is 7 - 4 - 1 = 2.
            if (start) units.emplace_back(&stream[start], i - start - (stream[i - 1] == 0));
            start = i + 3;
        }
    }
    if (start) units.emplace_back(&stream[start], stream.size() - start);
    return units;
}

TEST(EncoderHeaders, GivesEachIdrPictureItsOwnIdWhateverItsNumber) {
    orbu_params p = small_params();
    // A group of one picture makes each picture an IDR picture, and the step below spreads their
    // numbers 8 apart.
    p.nMaxGopSize = 1;
    bridge_options o;
    o.pictures = 4;
    o.number_step = 8;
    const bridge_result r = encode_and_decode(p, o);
    ASSERT_TRUE(r.decoded_equal) << r.failure;
    int log2_max_frame_num = 0;
    std::vector<uint32_t> ids;
    for (auto [nal, length] : nal_units_of(r.stream)) {
        header_reader h(nal, length);
        const int type = nal[0] & 0x1F;
        if (type == 7) {
            h.u(24);  // profile, constraints, level
            // The parameter set id. The next field can follow directly because the lower profiles
            // have no chroma format fields in between.
            h.ue();
            log2_max_frame_num = int(h.ue()) + 4;
        } else if (type == 5) {
            // The first macroblock, the slice type and the picture parameter set id are read only
            // to get past them.
            h.ue();
            h.ue();
            h.ue();
            // The width of frame_num comes from the sequence parameter set, which therefore has to
            // precede the slices in the stream.
            h.u(log2_max_frame_num);
            ids.push_back(h.ue());
        }
    }
    ASSERT_EQ(ids.size(), 4u);
    // Only neighbours have to differ; an id may come back later in the stream.
    for (size_t i = 1; i < ids.size(); ++i) EXPECT_NE(ids[i], ids[i - 1]);
}

// Gaps in the caller's numbers must not reach the picture order count, whose few bits would wrap backwards.
TEST(EncoderHeaders, KeepsDisplayOrderAcrossGapsInPictureNumbers) {
    // Step 1 has no gaps and serves as the reference case; step 10 leaves nine numbers out between
    // pictures.
    for (int step : {1, 10}) {
        bridge_options o;
        o.scene = scene_kind::moving_shapes;
        o.pictures = 6;
        o.number_step = step;
        const bridge_result r = encode_and_decode(small_params(), o);
        EXPECT_TRUE(r.decoded_equal) << "step " << step << ": " << r.failure;
    }
}

TEST(EncoderHeaders, DeclaresTheLevelOfTheCodedSize) {
    // A width of 360 rounds up to 23 macroblocks, so the coded size is 23 x 18 = 414. That exceeds
    // the 396 that level 2 allows, though 352 x 288 would just fit.
    orbu_params p = small_params(360, 288);
    p.RateMode = ORBU_RATE_CONSTANT_BIT_RATE;
    p.nFrameRateNum = 25;
    p.nBitRate = 1'000'000;
    driver d(p, 1);
    ASSERT_EQ(d.give(d.input(0)), ORBU_OK);
    d.pull();
    for (auto [nal, length] : nal_units_of(d.stream)) {
        if ((nal[0] & 0x1F) == 7) {
            // Byte 3 is level_idc, after the NAL header, the profile and the constraint flags; 21
            // stands for level 2.1.
            EXPECT_EQ(nal[3], 21);
        }
    }
}

}  // namespace

namespace {

// A run of B pictures waits for the reference after it. However the run is cut short, every picture given comes out
// once, in display order.
TEST(EncoderBRuns, LoseNoPictureWhereverTheRunIsCut) {
    orbu_params p = small_params(64, 48);
    p.nMaxConsecutiveBFrames = 3;
    // With minimum and maximum equal, each run is three B pictures long, so the cuts from 0 to 4
    // fall at every place in a run and just past it.
    p.nMinConsecutiveBFrames = 3;
    for (int cut = 0; cut < 5; ++cut) {
        for (int how = 0; how < 3; ++how) {
            bridge_options o;
            o.scene = scene_kind::moving_shapes;
            o.pictures = cut + 1;
            // Way 0 simply ends the stream after cut + 1 pictures. Ways 1 and 2 flush at the cut
            // in a stream of 8, before the output is drained or not, and then go on.
            if (how > 0) {
                o.pictures = 8;
                o.flush_at = cut;
                o.flush_before_drain = how == 1;
            }
            const bridge_result r = encode_and_decode(p, o);
            EXPECT_TRUE(r.decoded_equal) << "cut " << cut << ", way " << how << ": " << r.failure;
            EXPECT_EQ(int(r.reconstructed.size()), o.pictures) << "cut " << cut << ", way " << how;
            EXPECT_EQ(r.statistics.stream.pictures, o.pictures);
        }
    }
}

}  // namespace

namespace {

TEST(EncoderSlices, CutAPictureAtTheMacroblockLimit) {
    orbu_params p = small_params(352, 288);  // 396 macroblocks
    p.nMaxGopSize = 1;
    // 396 macroblocks make seven full slices of 50 and an eighth with the remaining 46.
    p.nMaxNumMacroblocksPerSlice = 50;
    driver d(p, 1);
    ASSERT_EQ(d.give(d.input(0)), ORBU_OK);
    d.pull();
    const orbu_statistics s = d.statistics();
    EXPECT_EQ(s.stream.slices, 8);
    EXPECT_EQ(s.i_pictures.slices, 8);
    EXPECT_EQ(s.stream.all_mbs.count, 396);
}

}  // namespace

namespace {

// Asking for a pass that the mode does not have is refused before anything changes, and the encoder goes on.
TEST(EncoderPasses, RefusesAPassBeyondTheModeWithoutHarm) {
    orbu_params p = small_params();
    p.RateMode = ORBU_RATE_TWO_PASS;
    p.nFrameRateNum = 25;
    p.nBitRate = 300'000;
    p.nTotalFrames = 3;
    driver d(p, 3);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass > 0) {
            ASSERT_EQ(orbu_next_pass(d.handle), ORBU_OK);
        }
        // Each pass codes the whole sequence again, so the output of the one before is dropped.
        d.stream.clear();
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(d.give(d.input(i)), ORBU_OK) << "pass " << pass;
            d.pull();
        }
    }
    EXPECT_EQ(orbu_next_pass(d.handle), ORBU_ERR_STREAM_ENDED);
    // Asked twice, since the first refusal must not have moved the encoder into another state.
    EXPECT_EQ(orbu_next_pass(d.handle), ORBU_ERR_STREAM_ENDED);
    // Three pictures, not six: the figures are those of the last pass, and the refused calls did
    // not clear them.
    EXPECT_EQ(d.statistics().stream.pictures, 3);
    // A reset gets the encoder out of its finished state, after which it takes the pictures again
    // from the first.
    ASSERT_EQ(orbu_reset(d.handle), ORBU_OK);
    d.stream.clear();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(d.give(d.input(i)), ORBU_OK);
        d.pull();
    }
    EXPECT_FALSE(d.stream.empty());
}

TEST(Version, NamesThisBuild) {
    orbu_version_info info{};
    ASSERT_EQ(orbu_get_version(&info), ORBU_OK);
    EXPECT_EQ(info.version, 0x01000202u);
    // The capabilities reported at run time must be the set of features the headers were compiled
    // with.
    EXPECT_EQ(info.capabilities, uint32_t{FEATURE_SUPPORTED});
    ASSERT_NE(info.banner, nullptr);
    ASSERT_NE(info.build_date, nullptr);
    EXPECT_EQ(std::strlen(info.build_date), 11u);
    EXPECT_EQ(orbu_get_version(nullptr), ORBU_ERR_BAD_POINTER);
    EXPECT_TRUE(orbu_init_cpu());
}

}  // namespace
