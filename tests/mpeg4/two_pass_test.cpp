// Two-pass statistics: booking, the record and its check, refusal of damaged records, and the second pass as a
// closed loop.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "mpeg4/two_pass_stats.h"
#include "tests/mpeg4/rc_driver.h"
#include "tests/support/record_bytes.h"

namespace {

TEST(TwoPassStats, SizeFactorsFollowTheTable) {
    struct row {
        int32_t x, factor;
    };
    for (const row r : {row{50, 100}, row{100, 100}, row{200, 269}, row{250, 328}, row{3000, 5747}, row{3099, 5882},
                        row{3100, 5917}, row{9000, 5917}})
        EXPECT_EQ(asp_size_factor(r.x), r.factor) << r.x;
    EXPECT_EQ(asp_isqrt(0), 0u);
    EXPECT_EQ(asp_isqrt(15), 3u);
    EXPECT_EQ(asp_isqrt(16), 4u);
    EXPECT_EQ(asp_isqrt(0xFFFFFFFF), 65535u);
}

TEST(TwoPassStats, MergesBucketsWhenFull) {
    auto stats = std::make_unique<asp_stats>();
    asp_stats_init(stats.get(), 25, 1, 800000, 0, 0);
    for (int i = 0; i < 65536; ++i) asp_stats_book(stats.get(), 4, 1000);
    EXPECT_EQ(stats->per_bucket, 8);
    EXPECT_EQ(stats->bucket, 8192);
    EXPECT_EQ(stats->count, 0);
    EXPECT_EQ(stats->cells[0].q_sum, 32);
    EXPECT_EQ(stats->cells[8191].size, 8000);
    EXPECT_EQ(stats->cells[8192].size, 0);
}

TEST(TwoPassStats, SampledBookingStaysInsideThePlannedBuckets) {
    auto stats = std::make_unique<asp_stats>();
    asp_stats_init_sampled(stats.get(), 25, 1, 800000, 0, 0, 65536);
    EXPECT_EQ(stats->per_bucket, 4);
    EXPECT_EQ(stats->bucket, 16383);
    // One picture more than announced, and a picture count from far beyond.
    asp_stats_book_sampled(stats.get(), 5, 100, 65536, true);
    asp_stats_book_sampled(stats.get(), 5, 100, 2000000, false);
    EXPECT_EQ(stats->cells[16383].q_sum, 5 * 7);
    EXPECT_EQ(stats->pictures, 7);
    // A picture of the sampled part stands for itself and five later ones.
    asp_stats_book_sampled(stats.get(), 3, 10, 0, false);
    for (int j = 0; j < 6; ++j) EXPECT_EQ(stats->cells[256 * j / 4].q_sum, 3) << j;
}

struct Record : ::testing::Test {
    std::unique_ptr<asp_stats> stats = std::make_unique<asp_stats>();
    std::unique_ptr<asp_stats_record> record = std::make_unique<asp_stats_record>();

    void first_pass(int pictures, int32_t q, int32_t size) {
        asp_stats_init(stats.get(), 25, 1, 800000, 0, 0);
        for (int i = 0; i < pictures; ++i) asp_stats_book(stats.get(), q, size);
        std::memset(record.get(), 0, sizeof *record);
        asp_rc_model(stats.get(), record.get(), 0);
    }
};

TEST_F(Record, RoundTripsAndItsCheckCatchesAnyChange) {
    first_pass(1000, 6, 4000);
    EXPECT_EQ(record->version, 1u);
    EXPECT_EQ(record->pictures, 1000);
    EXPECT_EQ(record->buckets, 250);
    auto second = std::make_unique<asp_stats>();
    EXPECT_EQ(asp_stats_load(second.get(), record.get()), record->mean_quality / 100);
    EXPECT_EQ(second->total, record->total);
    EXPECT_EQ(second->count, -1);

    for (size_t word : {size_t{0}, size_t{88}, size_t{1000}, size_t{16477}}) {
        auto damaged = std::make_unique<asp_stats_record>(*record);
        reinterpret_cast<uint32_t*>(damaged.get())[word] ^= 0x100;
        auto untouched = std::make_unique<asp_stats>(*second);
        EXPECT_EQ(asp_stats_load(second.get(), damaged.get()), 0) << word;
        EXPECT_EQ(std::memcmp(untouched.get(), second.get(), sizeof *second), 0);
        if (word != 16477) {
            damaged->check = asp_stats_check_word(damaged.get());
            EXPECT_NE(asp_stats_load(second.get(), damaged.get()), 0) << word;
        }
    }
    EXPECT_EQ(asp_stats_load(second.get(), nullptr), 0);
}

TEST_F(Record, InconsistentRecordsAreRefused) {
    first_pass(400, 6, 4000);
    struct damage {
        int32_t asp_stats_record::*field;
        int32_t value;
    };
    const damage kDamages[] = {{&asp_stats_record::pictures, 0},      {&asp_stats_record::per_bucket, 0},
                               {&asp_stats_record::buckets, 0},       {&asp_stats_record::buckets, 16385},
                               {&asp_stats_record::mean_quality, 99}, {&asp_stats_record::mean_quality, 3101}};
    for (const damage& d : kDamages) {
        auto bad = std::make_unique<asp_stats_record>(*record);
        (*bad).*(d.field) = d.value;
        bad->check = asp_stats_check_word(bad.get());
        auto loaded = std::make_unique<asp_stats>();
        std::memset(loaded.get(), 0x5A, sizeof *loaded);
        auto before = std::make_unique<asp_stats>(*loaded);
        EXPECT_EQ(asp_stats_load(loaded.get(), bad.get()), 0) << d.value;
        EXPECT_EQ(std::memcmp(before.get(), loaded.get(), sizeof *loaded), 0);
    }
}

TEST_F(Record, EmptyAndHugeFirstPassesStayFinite) {
    asp_stats_init(stats.get(), 25, 1, 800000, 0, 0);
    EXPECT_EQ(asp_rc_model(stats.get(), nullptr, 0), 100);
    EXPECT_EQ(stats->total, 0);

    // 700,000 pictures at quantiser 31: the mean needs more than 32 bits on the way.
    asp_stats_init(stats.get(), 25, 1, 10000, 0, 0);
    for (int i = 0; i < 700000; ++i) asp_stats_book(stats.get(), 31, 2000);
    EXPECT_EQ(asp_rc_model(stats.get(), nullptr, 1), 3100);
}

int32_t read_block(void* buffer, uint32_t length, uint32_t offset, void* context) {
    const auto* image = static_cast<const uint8_t*>(context);
    std::memcpy(buffer, image + offset, length);
    return 0;
}

TEST(TwoPassParams, TheSecondPassTakesTheFirstPassesBlockButKeepsItsCallbacks) {
    uint8_t image[ASP_PARAMS_IMAGE_SIZE] = {};
    const uint32_t size = ASP_PARAMS_IMAGE_SIZE, width = 640, bit_rate = 1234000;
    std::memcpy(image, &size, 4);
    std::memcpy(image + 4, &width, 4);
    std::memcpy(image + 220, &bit_rate, 4);
    std::memset(image + 308, 0x77, 24);  // reserved2, which the second pass clears

    OLE_IVRA_PARAMS params = ASP_DEFAULT_PARAMS;
    params.statsReadCallback = read_block;
    params.statsReadContext = image;
    params.dwMbWidth = 22;
    EXPECT_EQ(asp_stats_read_params(&params), 0);
    EXPECT_EQ(params.dwWidth, 640);
    EXPECT_EQ(params.dwBitRate, 1234000);
    EXPECT_EQ(params.rcMode, ASP_RC_SECOND_PASS);
    EXPECT_EQ(params.statsReadCallback, read_block);
    EXPECT_EQ(params.dwMbWidth, 22u);
    EXPECT_EQ(params.reserved2[5], 0);

    const uint32_t wrong = 347;
    std::memcpy(image, &wrong, 4);
    const std::vector<uint8_t> before = record_bytes(params);
    EXPECT_EQ(asp_stats_read_params(&params), -1);
    EXPECT_EQ(record_bytes(params), before);
}

// Pictures whose size is k / q: some scenes twice as dear as others.
int32_t scene_size(int32_t q, int32_t type, int i) {
    const int32_t k = (i / 200) % 2 ? 80000 : 40000;
    return (type == ASP_VOP_I ? 3 * k : k) / q;
}

TEST(SecondPass, EndsNearItsTargetAndStartsAtQuantiserTwo) {
    constexpr int kPictures = 2000;
    constexpr int32_t kRate = 800000;
    auto first = rc_encoder(ASP_RC_FIRST_PASS, kRate);
    asp_stats_init(&first->stats_main, 25, 1, kRate, 0, 0);
    rc_run(first.get(), kPictures, scene_size);
    auto record = std::make_unique<asp_stats_record>();
    asp_rc_model(&first->stats_main, record.get(), 0);

    auto second = rc_encoder(ASP_RC_SECOND_PASS, kRate);
    ASSERT_NE(asp_stats_load(&second->stats_main, record.get()), 0);
    int first_quant = 0;
    const int64_t total = rc_run(second.get(), kPictures, scene_size, [&](const picture_outcome& p) {
        if (first_quant == 0) first_quant = p.quant;
    });
    EXPECT_EQ(first_quant, 2);
    const double target = double{kPictures} * kRate / 8 / 25;
    EXPECT_NEAR(total / target, 1.0, 0.1);
}

TEST(SecondPass, ASampledAnalysisPassBooksEveryPictureOfTheSequenceOnce) {
    // Each picture of a sampled run stands for itself and the five pictures 256 apart after it, each of the tail for
    // itself; the last picture of the last run is the one at which the sampler reaches the tail.
    struct sequence {
        int32_t frames, last_run_end;  // the last picture of the last sampled run
    };
    const sequence kSequences[] = {{12000, 1791}, {20000, 9471}, {50000, 40191}};
    constexpr int32_t kQuant = 5;
    for (const sequence& s : kSequences) {
        auto analysis = rc_encoder(ASP_RC_ANALYSIS, 800000);
        analysis->total_frames = s.frames;
        analysis->q_min = analysis->q_max = kQuant;
        asp_rc_reset(analysis.get(), true);
        asp_stats_init_sampled(&analysis->stats_main, 25, 1, 800000, 0, 0, s.frames);
        ASSERT_EQ(analysis->stats_main.per_bucket, 4);
        rc_run(analysis.get(), s.frames, [](int32_t, int32_t, int) { return 1000; });
        const asp_stats& stats = analysis->stats_main;
        EXPECT_EQ(stats.pictures, s.frames) << s.frames;
        // Every bucket of four pictures holds four pictures, the stand-ins of the last run's last picture included.
        int short_buckets = 0;
        for (int i = 0; i < s.frames / 4; ++i) short_buckets += stats.cells[i].q_sum != 4 * kQuant;
        EXPECT_EQ(short_buckets, 0) << s.frames;
        EXPECT_EQ(stats.cells[(s.last_run_end + 5 * 256) / 4].q_sum, 4 * kQuant) << s.frames;
    }
}

TEST(SecondPass, FollowsASampledAnalysisPass) {
    constexpr int kPictures = 20000;
    constexpr int32_t kRate = 800000;
    auto analysis = rc_encoder(ASP_RC_ANALYSIS, kRate);
    analysis->total_frames = kPictures;
    asp_rc_reset(analysis.get(), true);
    asp_stats_init_sampled(&analysis->stats_main, 25, 1, kRate, 0, 0, kPictures);
    rc_run(analysis.get(), kPictures, scene_size);
    auto record = std::make_unique<asp_stats_record>();
    asp_rc_model(&analysis->stats_main, record.get(), 0);
    EXPECT_EQ(record->buckets, kPictures / 4);

    auto second = rc_encoder(ASP_RC_SECOND_PASS, kRate);
    ASSERT_NE(asp_stats_load(&second->stats_main, record.get()), 0);
    const int64_t total = rc_run(second.get(), kPictures, scene_size);
    EXPECT_NEAR(total / (double{kPictures} * kRate / 8 / 25), 1.0, 0.1);
}

}  // namespace
