// Two-pass statistics: booking, a first pass worked out by hand down to the bytes of its record, the check and the
// refusal of damaged records, the second pass's steering and quantiser choice, and the second pass as a closed loop.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "mpeg4/two_pass_stats.h"
#include "tests/mpeg4/rc_driver.h"
#include "tests/support/record_bytes.h"

namespace {

TEST(TwoPassStats, SizeFactorsFollowTheTable) {
    struct row {
        int32_t x, factor;
    };
    for (const row r :
         {row{50, 100}, row{100, 100}, row{200, 269}, row{250, 328}, row{700, 1241}, row{1250, 2674}, row{1800, 4065},
          row{1850, 4149}, row{3000, 5747}, row{3099, 5882}, row{3100, 5917}, row{9000, 5917}})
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
    // Buckets of the length / 16384 rounded up, planned up to the last picture.
    auto longer = std::make_unique<asp_stats>();
    asp_stats_init_sampled(longer.get(), 25, 1, 800000, 0, 0, 65537);
    EXPECT_EQ(longer->per_bucket, 5);
    EXPECT_EQ(longer->bucket, 13107);
    // One picture more than announced, and a picture count from far beyond.
    asp_stats_book_sampled(stats.get(), 5, 100, 65536, true);
    asp_stats_book_sampled(stats.get(), 5, 100, 2000000, false);
    EXPECT_EQ(stats->cells[16383].q_sum, 5 * 7);
    EXPECT_EQ(stats->pictures, 7);
    // A picture of the sampled part stands for itself and five later ones.
    asp_stats_book_sampled(stats.get(), 3, 10, 0, false);
    for (int j = 0; j < 6; ++j) EXPECT_EQ(stats->cells[256 * j / 4].q_sum, 3) << j;
}

TEST(TwoPassStats, ABucketsQualityIsTheRmsOfItsQuantisers) {
    // sqrt((m^2 + r^2) / 2) with m the mean quantiser * 100 and r the root of the mean square * 100, both over the
    // bucket's size.
    struct bucket {
        int32_t square_sum, sum, n, quality;
    };
    const bucket kBuckets[] = {
        {.square_sum = 104, .sum = 20, .n = 4, .quality = 504},  // 4, 4, 6, 6: m = 500, r = 509
        {.square_sum = 256, .sum = 32, .n = 4, .quality = 800},  // 8, 8, 8, 8
        {.square_sum = 74, .sum = 12, .n = 4, .quality = 370},   // 5 and 7 in a bucket of four: m = 300, r = 430
        {.square_sum = 78, .sum = 16, .n = 4, .quality = 421},   // 1, 4, 5, 6: (400^2 + 441^2 + 1) / 2 = 421^2
    };
    for (const bucket& b : kBuckets) EXPECT_EQ(asp_stats_rms(b.square_sum, b.sum, b.n), b.quality) << b.sum;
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

// Ten pictures in buckets of four: quantisers 4, 4, 6, 6 | 8, 8, 8, 8 | 5, 7 of 4000, 4000, 3000, 3000 | 2000 x 4 |
// 3500, 2500 bytes. The buckets' qualities are 504, 800 and 370 and the mean quantiser 6.40, whose size factor is
// 1109; with a floor of (107 * 100 * 4 + 4096) / 8192 = 5 the sizes at the mean are
// (1750 - 5) * 769 / 1109 + 5 = 1215, (1000 - 5) * 1460 / 1109 + 5 = 1315 and (750 - 5) * 522 / 1109 + 5 = 356, so
// 1215, 2530 and 2886 in all. At 25 pictures a second and 800000 bits per second the scale is
// 25 * 2886 * 64 / 800000 / 10 = 0.5772.
struct WorkedFirstPass : ::testing::Test {
    std::unique_ptr<asp_stats> stats = std::make_unique<asp_stats>();
    std::unique_ptr<asp_stats_record> record = std::make_unique<asp_stats_record>();

    int32_t run(int32_t rate_num, int32_t f1, int32_t f2, int32_t boost) {
        asp_stats_init(stats.get(), rate_num, 1, 800000, f1, f2);
        constexpr int32_t kQuants[] = {4, 4, 6, 6, 8, 8, 8, 8, 5, 7};
        constexpr int32_t kSizes[] = {4000, 4000, 3000, 3000, 2000, 2000, 2000, 2000, 3500, 2500};
        for (int i = 0; i < 10; ++i) asp_stats_book(stats.get(), kQuants[i], kSizes[i]);
        std::memset(record.get(), 0, sizeof *record);
        return asp_rc_model(stats.get(), record.get(), boost);
    }
};

// h = (h * 9 + 1) XOR word over the record's 16478 words.
uint32_t record_check(const std::vector<uint8_t>& bytes) {
    uint32_t h = 0;
    for (size_t i = 0; i < bytes.size(); i += 4) {
        uint32_t word;
        std::memcpy(&word, bytes.data() + i, 4);
        h = (h * 9 + 1) ^ word;
    }
    return h;
}

TEST_F(WorkedFirstPass, EndsInARecordOfTheScaledCurve) {
    const int32_t check = run(25, 256, 100, 0);
    // Each cumulative size / 0.5772, rounded; the mean 640 * 0.5772.
    std::vector<uint8_t> expected(sizeof(asp_stats_record), 0);
    const uint32_t kHeader[] = {1, 4, 369, 5000, 10, 3, 2105, 4383, 5000};
    std::memcpy(expected.data() + 348, kHeader, sizeof kHeader);
    const uint32_t kCheck = 0xD94C31C5;
    std::memcpy(expected.data() + 65908, &kCheck, 4);
    EXPECT_EQ(record_bytes(*record), expected);
    EXPECT_EQ(static_cast<uint32_t>(check), kCheck);
    EXPECT_EQ(record_check(record_bytes(*record)), 0u);
    EXPECT_EQ(stats->mean_quality, 369);
    EXPECT_EQ(stats->total, 5000);
    EXPECT_EQ(stats->count, -1);
    EXPECT_EQ(stats->bucket, 0);
    EXPECT_EQ(stats->cells[1].quality, 800);
}

TEST_F(WorkedFirstPass, TheFloorAndTheRateShapeTheCurve) {
    struct pass {
        int32_t rate_num, f1, f2, boost;
        int32_t planned[3], mean_quality;
    };
    // clang-format off
    const pass kPasses[] = {
        {.rate_num = 25, .f1 = 256, .f2 = 100, .boost = 0, .planned = {2105, 4383, 5000}, .mean_quality = 369},
        // A boosted floor of 55: 1230, 2529, 2911.
        {.rate_num = 25, .f1 = 256, .f2 = 100, .boost = 1, .planned = {2113, 4344, 5000}, .mean_quality = 372},
        // A floor of (107 * 125 * 4 + 4096) / 8192 = 7: 1216, 2530, 2887.
        {.rate_num = 25, .f1 = 256, .f2 = 125, .boost = 0, .planned = {2106, 4382, 5000}, .mean_quality = 369},
        // No floor: 1213, 2530, 2883.
        {.rate_num = 25, .f1 = 0, .f2 = 0, .boost = 0, .planned = {2104, 4388, 5000}, .mean_quality = 369},
        // Twice the frame rate at the same bit rate: half the bytes, twice the quantiser.
        {.rate_num = 50, .f1 = 256, .f2 = 100, .boost = 0, .planned = {1052, 2192, 2500}, .mean_quality = 738},
    };
    // clang-format on
    for (const pass& p : kPasses) {
        run(p.rate_num, p.f1, p.f2, p.boost);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(record->planned[i], p.planned[i]) << p.rate_num << " " << p.boost;
        EXPECT_EQ(record->planned[3], 0);
        EXPECT_EQ(record->mean_quality, p.mean_quality) << p.rate_num << " " << p.boost;
        EXPECT_EQ(record->total, p.planned[2]);
    }
}

TEST_F(WorkedFirstPass, TheSecondPassStartsFromItsMeanAndFollowsItsCurve) {
    run(25, 256, 100, 0);
    auto second = std::make_unique<asp_stats>();
    EXPECT_EQ(asp_stats_load(second.get(), record.get()), 3);
    EXPECT_EQ(second->quant, 3);
    EXPECT_EQ(second->quality_hi, 469);
    EXPECT_EQ(second->quality_lo, 269);
    EXPECT_EQ(second->cells[1].size, 4383);
    EXPECT_EQ(second->cells[1].q_sum, 0);
    EXPECT_EQ(second->count, -1);
    EXPECT_EQ(second->last_frame, -1);

    // Each bucket's four pictures: v = 369 * 2e / r - 2 * deviation / pictures + 369 from the bytes left r and the
    // bytes e ahead of the curve, in units of 8; the slow bounds move a 32nd of the way.
    struct bucket {
        int32_t sizes[8];
        int32_t deviation;
        int32_t used, quality, quality_hi, quality_lo, bucket;
    };
    // clang-format off
    const bucket kBuckets[] = {
        // 2500 used, 395 ahead, 2500 left: 369 * 790 / 2500 + 369.
        {.sizes = {5000, 5000, 5000, 5000}, .used = 2500, .quality = 485, .quality_hi = 474, .quality_lo = 271,
         .bucket = 1},
        // Three eighths and five eighths of a unit carry one.
        {.sizes = {5003, 5005, 5000, 5000}, .used = 2501, .quality = 485, .quality_hi = 474, .quality_lo = 271,
         .bucket = 1},
        {.sizes = {5000, 5000, 5000, 5000}, .deviation = 1000, .used = 2500, .quality = 285, .quality_hi = 468,
         .quality_lo = 265, .bucket = 1},
        // 605 behind: -127, within 269 - 100.
        {.sizes = {3000, 3000, 3000, 3000}, .used = 1500, .quality = 242, .quality_hi = 467, .quality_lo = 264,
         .bucket = 1},
        // Nothing left: the upper bound.
        {.sizes = {12000, 12000, 12000, 12000}, .used = 6000, .quality = 469, .quality_hi = 473, .quality_lo = 270,
         .bucket = 1},
        {.sizes = {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000}, .used = 5000, .quality = 474, .quality_hi = 478,
         .quality_lo = 272, .bucket = 2},
        // Three pictures: the bucket is not full yet.
        {.sizes = {5000, 5000, 5000}, .used = 1875, .quality = 0, .quality_hi = 469, .quality_lo = 269, .bucket = 0},
    };
    // clang-format on
    for (const bucket& b : kBuckets) {
        asp_stats_load(second.get(), record.get());
        second->count = 0;
        second->q_deviation = b.deviation;
        for (int32_t size : b.sizes)
            if (size != 0) asp_stats_advance(second.get(), size);
        EXPECT_EQ(second->used, b.used) << b.sizes[0] << " " << b.deviation;
        EXPECT_EQ(second->used_bits, 0);
        EXPECT_EQ(second->quality, b.quality) << b.sizes[0] << " " << b.deviation;
        EXPECT_EQ(second->quality_hi, b.quality_hi) << b.sizes[0] << " " << b.deviation;
        EXPECT_EQ(second->quality_lo, b.quality_lo) << b.sizes[0] << " " << b.deviation;
        EXPECT_EQ(second->bucket, b.bucket);
        EXPECT_EQ(second->quant, b.quality == 0 ? 3 : b.quality / 100);
    }
}

TEST(SecondPass, TheQuantiserFollowsTheQualityAndTheLastReferenceSize) {
    // The tenth picture at a quality of 6.50 with half a step of dither carried (which the quantiser 6 uses up),
    // 4000 bytes a picture, the last P-VOP coded at 6: its size against the 4000 * q that the target leaves a P-VOP
    // decides the offset.
    struct picture {
        int32_t vop_type = ASP_VOP_P;
        int32_t p_since_i = 3;
        uint32_t gop_max = 300;
        int32_t quality = 650, dither = 50, last_p_bytes = 3000, last_i_bytes = 0;
        int32_t aq_level = 0, buckets = 1000;
        int32_t scene_cut = 0, intra_estimate = 0;
        int32_t q, dither_after = 0;
    };
    // clang-format off
    const picture kPictures[] = {
        {.q = 6},                                       // 24000 against 18000: no offset
        {.last_p_bytes = 0, .q = 6},                    // no size yet
        {.last_p_bytes = 900, .q = 4},                  // above four times: -4, held to -3: (4 * 650 + 350) / 700
        {.last_p_bytes = 1100, .q = 4},                 // above three times
        {.last_p_bytes = 1500, .q = 5},                 // above twice: (5 * 650 + 350) / 700
        {.last_p_bytes = 2500, .q = 6},                 // above 3/2: (7 * 650 + 400) / 800
        {.last_p_bytes = 9000, .q = 7},                 // below half: (10 * 650 + 450) / 900
        {.last_p_bytes = 20000, .q = 8},                // below a quarter: (12 * 650 + 500) / 1000
        {.quality = 2000, .last_p_bytes = 20000, .q = 20, .dither_after = 50},  // at most 3 * 650 / 100 + 1
        {.quality = 150, .q = 3},                       // at least 650 / 200
        // The dither: with nothing carried the quality's quantiser is rounded up, here to 7, which 3000 bytes
        // then bring down by one step; 4000 bytes leave it.
        {.dither = 0, .q = 6, .dither_after = 50},
        {.dither = 0, .last_p_bytes = 4000, .q = 7, .dither_after = 50},
        // Without P-VOP GOPs the last I-VOP's size counts.
        {.gop_max = 1, .last_p_bytes = 20000, .last_i_bytes = 900, .q = 4},
        // A flat picture's offset of -2 takes back the size's +1; far from the end only.
        {.last_p_bytes = 9000, .aq_level = 1, .q = 6},
        {.last_p_bytes = 9000, .aq_level = 1, .buckets = 100, .q = 7},
        // GOP starts: 230 / 256 of the quality's quantiser, and a P-VOP after an I-VOP the quality's own.
        {.vop_type = ASP_VOP_I, .quality = 1000, .q = 9, .dither_after = 50},
        {.p_since_i = 0, .quality = 1000, .q = 10, .dither_after = 50},
        {.vop_type = ASP_VOP_I, .quality = 200, .q = 2, .dither_after = 50},
        // A scene cut whose intra estimate stays below three picture targets a step comes down to 4, and no lower
        // than 3.
        {.vop_type = ASP_VOP_I, .quality = 1000, .scene_cut = 1, .intra_estimate = 50000, .q = 4, .dither_after = 50},
        {.vop_type = ASP_VOP_I, .quality = 1000, .scene_cut = 1, .intra_estimate = 10000, .q = 3, .dither_after = 50},
        {.vop_type = ASP_VOP_I, .quality = 1000, .intra_estimate = 10000, .q = 9, .dither_after = 50},
    };
    // clang-format on
    for (const picture& p : kPictures) {
        auto enc = rc_encoder(ASP_RC_SECOND_PASS, 800000);
        asp_stats& stats = enc->stats_main;
        stats.mean_quality = 650;
        stats.quality = p.quality;
        stats.dither = p.dither;
        stats.count = 0;
        stats.last_frame = 9;
        stats.bucket = 0;
        stats.buckets = p.buckets;
        enc->frame_number = 10;
        enc->vop_type = p.vop_type;
        enc->p_since_i = p.p_since_i;
        enc->gop_max = p.gop_max;
        enc->last_bytes[ASP_SLOT_P] = p.last_p_bytes;
        enc->last_bytes[ASP_SLOT_I] = p.last_i_bytes;
        enc->last_q[ASP_SLOT_P] = 6;
        enc->aq_level = p.aq_level;
        enc->mv_range = 16;
        enc->activity_a = static_cast<int32_t>(enc->mb_count) * 256 * 4;
        enc->activity_b = static_cast<int32_t>(enc->mb_count) * 100;
        enc->scene_cut = p.scene_cut;
        enc->intra_estimate = p.intra_estimate;
        const int32_t q = asp_rc_quant_2pass(enc.get());
        EXPECT_EQ(q, p.q) << p.quality << " " << p.last_p_bytes << " " << p.vop_type;
        EXPECT_EQ(stats.dither, p.dither_after) << p.quality << " " << p.dither;
        EXPECT_EQ(stats.last_frame, 10);
        const bool key = p.vop_type == ASP_VOP_I || p.p_since_i == 0;
        EXPECT_EQ(stats.q_deviation, key ? 0 : 100 * q - 650) << p.quality << " " << p.last_p_bytes;
        // A second call for the same picture keeps its quantiser and its dither.
        if (!key) {
            EXPECT_EQ(asp_rc_quant_2pass(enc.get()), q);
        }
        EXPECT_EQ(stats.dither, p.dither_after);
    }

    // The first picture opens the pass at the mean quality with quantiser 2; a B-VOP takes the B-VOP quantiser of
    // the reference.
    auto enc = rc_encoder(ASP_RC_SECOND_PASS, 800000);
    enc->stats_main.count = -1;
    enc->stats_main.last_frame = -1;
    enc->stats_main.mean_quality = 650;
    enc->stats_main.dither = 33;
    EXPECT_EQ(asp_rc_quant_2pass(enc.get()), 2);
    EXPECT_EQ(enc->stats_main.quality, 650);
    EXPECT_EQ(enc->stats_main.count, 0);
    EXPECT_EQ(enc->stats_main.dither, 0);
    enc->frame_number = 1;
    enc->vop_type = ASP_VOP_B;
    EXPECT_EQ(asp_rc_quant_2pass(enc.get()), 10);
}

TEST_F(WorkedFirstPass, ItsSecondPassTakesTheWorkedOutQuantisers) {
    // The first picture at 2, the P-VOP after the I-VOP at the quality's 3, and then the dithered 3.69 moved by the
    // last P-VOP's size, with the quality steered after each bucket of four.
    struct sequence {
        uint32_t enc_flags;
        const char* quantisers;
    };
    const sequence kSequences[] = {
        {ASP_ENC_P_VOP, "I2 P3 P4 P4 P5 P5 P5 P5 P5 P5"},
        {ASP_ENC_P_VOP | ASP_ENC_B_VOP, "I2 B7 P3 B5 P5 B8 P5 B10 P5 B10"},
    };
    run(25, 256, 100, 0);
    for (const sequence& s : kSequences) {
        auto enc = rc_encoder(ASP_RC_SECOND_PASS, 800000, s.enc_flags);
        ASSERT_EQ(asp_stats_load(&enc->stats_main, record.get()), 3);
        std::string quantisers;
        rc_run(enc.get(), 10, scripted_size, [&](const picture_outcome& p) {
            if (!quantisers.empty()) quantisers += ' ';
            quantisers += "IPBSP"[p.vop_type] + std::to_string(p.quant);
        });
        EXPECT_EQ(quantisers, s.quantisers);
        EXPECT_EQ(enc->stats_main.bucket, 2);
    }
}

TEST(SecondPass, LoadingLimitsTheQualityBounds) {
    struct row {
        int32_t mean_quality, quant, quality_hi, quality_lo;
    };
    for (const row r : {row{150, 1, 250, 100}, row{3050, 30, 3100, 2950}, row{3100, 31, 3100, 3000}}) {
        auto record = std::make_unique<asp_stats_record>();
        record->version = 1;
        record->per_bucket = 4;
        record->mean_quality = r.mean_quality;
        record->pictures = 4;
        record->buckets = 1;
        record->check = asp_stats_check_word(record.get());
        ASSERT_EQ(record_check(record_bytes(*record)), 0u);
        auto stats = std::make_unique<asp_stats>();
        EXPECT_EQ(asp_stats_load(stats.get(), record.get()), r.quant);
        EXPECT_EQ(stats->quality_hi, r.quality_hi) << r.mean_quality;
        EXPECT_EQ(stats->quality_lo, r.quality_lo) << r.mean_quality;
    }
}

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
