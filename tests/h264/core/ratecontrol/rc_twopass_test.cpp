#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "h264/core/ratecontrol/rate_controller.h"
#include "h264/core/ratecontrol/rc_context.h"
#include "h264/core/ratecontrol/rc_twopass.h"
#include "h264/core/ratecontrol/twopass_io.h"
#include "tests/h264/core/ratecontrol/synthetic_coder.h"

namespace orbu {
namespace {

using testing::scene;
using testing::synthetic_coder;

// The statistics between two passes, in memory.
struct stats_store {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(sizeof(rc_stats_block));
    twopass_buffer buffer = {bytes.data(), static_cast<int32_t>(bytes.size()), nullptr, nullptr};

    rc_stats_block& block() { return *reinterpret_cast<rc_stats_block*>(bytes.data()); }
    void attach(rc_params& params) {
        params.write_callback = twopass_memory_write;
        params.write_context = &buffer;
        params.read_callback = twopass_memory_read;
        params.read_context = &buffer;
    }
};

rc_params tiny_params(rc_mode mode, int32_t total_frames = 0) {
    rc_params params = testing::cif_params(mode);
    params.width_mbs = params.height_mbs = 1;
    params.total_frames = total_frames;
    return params;
}

// Codes `count` pictures of one macroblock and returns the numbers of those that were not dropped.
std::vector<int32_t> run_first_pass(rc_params params, int count, stats_store& store) {
    store.attach(params);
    rc_context* rc = nullptr;
    EXPECT_EQ(rc_create(&params, &rc), RC_OK);
    synthetic_coder coder(1, 1);
    std::vector<int32_t> coded;
    for (int f = 0; f < count; ++f)
        if (coder.code(rc, f, {})) coded.push_back(f);
    rc_destroy(rc);
    return coded;
}

TEST(RcTwoPass, WritesASoundPlanAfterAnEmptyFirstPass) {
    for (const rc_mode mode : {RC_MODE_FIRST_PASS, RC_MODE_SAMPLED_FIRST_PASS}) {
        stats_store store;
        run_first_pass(tiny_params(mode, 100), 0, store);
        const rc_stats_block& block = store.block();
        EXPECT_EQ(block.version, 2);
        EXPECT_EQ(block.pictures_per_bin, 4);
        EXPECT_EQ(block.qp_estimate, 100);
        EXPECT_EQ(block.pictures, 0);
        EXPECT_EQ(block.bins, mode == RC_MODE_FIRST_PASS ? 1 : 24);  // a known length fixes the last bin
        EXPECT_EQ(block.last_target, 0);
        EXPECT_EQ(rc_stats_fold(&block, RC_STATS_WORDS), 0u);

        // A second pass from it takes its rate from the bit rate alone.
        rc_params second = tiny_params(RC_MODE_SECOND_PASS);
        store.attach(second);
        rc_context* rc = nullptr;
        ASSERT_EQ(rc_create(&second, &rc), RC_OK);
        synthetic_coder coder(1, 1);
        for (int f = 0; f < 30; ++f) ASSERT_TRUE(coder.code(rc, f, {}));
        rc_destroy(rc);
    }
}

TEST(RcTwoPass, RefusesDamagedStatistics) {
    stats_store good;
    run_first_pass(tiny_params(RC_MODE_FIRST_PASS), 50, good);
    ASSERT_EQ(rc_stats_fold(good.bytes.data(), RC_STATS_WORDS), 0u);

    struct damage {
        const char* name;
        std::function<void(rc_stats_block&)> apply;
        bool refold;
    };
    const damage cases[] = {
        {"as written", [](rc_stats_block&) {}, false},
        {"all zero", [](rc_stats_block& b) { std::memset(&b, 0, sizeof b); }, false},
        {"cut short", [](rc_stats_block& b) { std::memset(b.targets, 0, sizeof b.targets + sizeof b.check); }, false},
        {"a flipped bit", [](rc_stats_block& b) { b.targets[3] ^= 0x100; }, false},
        {"version 3", [](rc_stats_block& b) { b.version = 3; }, true},
        {"no pictures per bin", [](rc_stats_block& b) { b.pictures_per_bin = 0; }, true},
        {"no bins", [](rc_stats_block& b) { b.bins = 0; }, true},
        {"too many bins", [](rc_stats_block& b) { b.bins = RC_BIN_COUNT + 1; }, true},
        {"negative pictures", [](rc_stats_block& b) { b.pictures = -1; }, true},
        {"a QP beyond 51", [](rc_stats_block& b) { b.qp_estimate = 5101; }, true},
        {"a negative QP", [](rc_stats_block& b) { b.qp_estimate = -1; }, true},
    };
    for (const damage& d : cases) {
        stats_store store;
        store.bytes = good.bytes;
        d.apply(store.block());
        if (d.refold) rc_stats_seal(store.block());
        const bool sound = std::string(d.name) == "as written";

        rc_params params = tiny_params(RC_MODE_SECOND_PASS);
        store.attach(params);
        rc_context* rc = nullptr;
        EXPECT_EQ(rc_create(&params, &rc), sound ? RC_OK : RC_ERR_ARGUMENT) << d.name;
        ASSERT_NE(rc, nullptr) << d.name;  // left for the caller to destroy
        EXPECT_EQ(rc_destroy(rc), RC_OK);
    }
}

TEST(RcTwoPass, MergesItsBinsWhenTheyRunOut) {
    stats_store store;
    run_first_pass(tiny_params(RC_MODE_FIRST_PASS), 65'537, store);
    const rc_stats_block& block = store.block();
    EXPECT_EQ(block.pictures_per_bin, 8);
    EXPECT_EQ(block.bins, 8193);  // 65,536 pictures in 8,192 bins, and one more
    EXPECT_EQ(block.pictures, 65'537);
    EXPECT_GT(block.targets[8192], block.targets[8191]);
}

std::set<int32_t> numbers(std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
    std::set<int32_t> out;
    for (const auto& [first, last] : ranges)
        for (int32_t f = first; f <= last; ++f) out.insert(f);
    return out;
}

TEST(RcTwoPass, SamplesLongSequencesOfKnownLength) {
    struct row {
        int32_t total;
        std::set<int32_t> coded;
        int32_t bins;
    };
    const row rows[] = {
        {10'000, numbers({{0, 255}, {1536, 9999}}), 2500},
        {20'000,
         numbers({{0, 255},
                  {1536, 1791},
                  {3072, 3327},
                  {4608, 4863},
                  {6144, 6399},
                  {7680, 7935},
                  {9216, 9471},
                  {10'752, 19'999}}),
         5000},
        {8'000, numbers({{0, 7999}}), 2000},  // too short to sample
    };
    for (const row& r : rows) {
        stats_store store;
        const std::vector<int32_t> coded =
            run_first_pass(tiny_params(RC_MODE_SAMPLED_FIRST_PASS, r.total), r.total + 5, store);
        EXPECT_EQ(std::set<int32_t>(coded.begin(), coded.end()), r.coded) << r.total;
        // Each coded picture of a sampled run stands for six, so the whole length is accounted.
        EXPECT_EQ(store.block().pictures, r.total);
        EXPECT_EQ(store.block().pictures_per_bin, 4);
        EXPECT_EQ(store.block().bins, r.bins);
    }
}

// Bits of a clip whose second half is four times as hard as its first.
int64_t code_clip(rc_context* rc, int count, bool* all_coded = nullptr) {
    synthetic_coder coder(22, 18);
    scene easy;
    easy.bits_at_26 = 20'000;
    scene hard = easy;
    hard.bits_at_26 = 80'000;
    hard.act16 = 6000;
    hard.inter_cost = 2400;
    bool coded = true;
    for (int f = 0; f < count; ++f) coded &= coder.code(rc, f, f < count / 2 ? easy : hard);
    if (all_coded != nullptr) *all_coded = coded;
    return coder.stream_bits();
}

TEST(RcTwoPass, SpendsTheBudgetAsTheFirstPassPlanned) {
    constexpr int kPictures = 600;
    constexpr int32_t kBitRate = 800'000;
    for (const rc_mode first : {RC_MODE_FIRST_PASS, RC_MODE_SAMPLED_FIRST_PASS}) {
        stats_store store;
        rc_params params = testing::cif_params(first, kBitRate);
        params.total_frames = first == RC_MODE_SAMPLED_FIRST_PASS ? kPictures : 0;
        store.attach(params);
        rc_context* rc = nullptr;
        ASSERT_EQ(rc_create(&params, &rc), RC_OK);
        code_clip(rc, kPictures);
        rc_destroy(rc);

        params.mode = RC_MODE_SECOND_PASS;
        ASSERT_EQ(rc_create(&params, &rc), RC_OK);
        bool all_coded = false;
        const double rate = static_cast<double>(code_clip(rc, kPictures, &all_coded)) * 25 / kPictures;
        rc_destroy(rc);
        EXPECT_TRUE(all_coded);
        EXPECT_NEAR(rate / kBitRate, 1.0, 0.03) << first << ": " << rate;
    }
}

// At the end of each bin the second pass compares what it spent with the plan 2,048 bins ahead, or at the end: the
// ratio r = 1024 x (far - spent) / (far - now), drawn toward 1024 the more the earlier the bin, scales the general
// table's value at the plan's QP (T[26] = 76), and where the table takes that value is the next QP, within a
// window that follows it. The plans here have cumulative targets of 1,000 x (bin + 1) units.
TEST(RcTwoPass, SteersTheQpWithinAWindowThatFollowsIt) {
    struct window_case {
        int32_t bins = 10;
        int bin = 2;
        int64_t spent;    // units of 8 bytes
        int32_t low = 0;  // -1: as loaded
        int32_t high = 5100;
        int32_t qp;  // x 100
        int32_t new_low;
        int32_t new_high;
    };
    const window_case cases[] = {
        // On the plan: r = 1024, and T takes 76 at 25.99. The window's ends move a quarter of the way toward
        // 1.5 QP on either side of it.
        {.spent = 3'000, .qp = 2599, .new_low = 612, .new_high = 4513},
        // Over: r = 1024 x 5,000 / 7,000 = 731, drawn to 1024 - 293 x 16 / 20 = 790: 58 at 27.66.
        {.spent = 5'000, .qp = 2766, .new_low = 654, .new_high = 4554},
        // The window as loaded: 1 QP on either side of the plan's.
        {.spent = 5'000, .low = -1, .high = -1, .qp = 2700, .new_low = 2512, .new_high = 2737},
        // Under: 1,316, drawn to 1,257: 93 at 24.86.
        {.spent = 1'000, .qp = 2486, .new_low = 584, .new_high = 4484},
        // Spent past the far target: r = 300, drawn to 445: 33 at 31.39.
        {.spent = 10'000, .qp = 3139, .new_low = 747, .new_high = 4648},
        // Bin 8 weighs (24 + 10) / 20: 10,240 becomes 16,691, held at 3,000 (222 at 19.36); 300 becomes -206,
        // held at 300 (22 at 34.33).
        {.bin = 8, .spent = 0, .qp = 1936, .new_low = 446, .new_high = 4347},
        {.bin = 8, .spent = 20'000, .qp = 3433, .new_low = 820, .new_high = 4721},
        // Of 3,000 bins, bin 2 looks at bin 2,050: 1024 x 1,024,000 / 2,048,000 = 512, drawn to 768: 57 at 27.77.
        {.bins = 3000, .spent = 1'027'000, .qp = 2777, .new_low = 656, .new_high = 4557},
    };
    for (const window_case& c : cases) {
        stats_store store;
        testing::even_plan(store.block(), c.bins, 2600, 1000);
        rc_params params = tiny_params(RC_MODE_SECOND_PASS);
        store.attach(params);
        rc_context* rc = nullptr;
        ASSERT_EQ(rc_create(&params, &rc), RC_OK);
        rc_second_pass& pass = rc->second_pass;
        pass.current_bin = c.bin;
        pass.pictures_in_bin = 3;  // the next picture ends the bin
        pass.spent_units = c.spent;
        if (c.low >= 0) pass.window_low = c.low;
        if (c.high >= 0) pass.window_high = c.high;
        rc_second_pass_account(*rc, 0);
        EXPECT_EQ(pass.current_qp, c.qp) << c.bins << " bins, bin " << c.bin << ", " << c.spent << " spent";
        EXPECT_EQ(pass.window_low, c.new_low) << c.bins << " bins, bin " << c.bin << ", " << c.spent << " spent";
        EXPECT_EQ(pass.window_high, c.new_high) << c.bins << " bins, bin " << c.bin << ", " << c.spent << " spent";
        EXPECT_EQ(pass.current_bin, c.bin + 1);
        EXPECT_EQ(pass.pictures_in_bin, 0);
        rc_destroy(rc);
    }
}

// A first pass's bins become a plan: one QP for the sequence, where the bins' bytes at their own QPs, read again at
// it, meet the budget; and for each bin its bytes at that QP, drawn toward the mean bin (a third of the way down,
// two fifths up) and kept within the QP range that the estimate allows, as cumulative targets scaled to the budget.
TEST(RcTwoPass, PlansEachBinFromItsBytesAtTheSequencesQp) {
    struct plan_case {
        int64_t overhead_bytes;  // of bin 0
        int32_t qp_estimate;
        int32_t targets[3];
    };
    const plan_case cases[] = {
        // The start is sqrt((2,600^2 + 2,610^2 + 1) / 2) = 2,610 from the mean and the root mean square; three rounds
        // against the budget of 60,000 units make it 27.99, where the general table reads 55. A bin's budget is
        // 60,000 / 12 x 4 x 8 = 20,000 bytes, and 55 allows QP 24 (106) to 30 (41). Bin 0's 60,000 bytes at QP 26
        // (76) are 44,421 at 27.99, drawn down to 36,281; bin 1's 3,683 are drawn up to 10,209 but held at 3,683 x
        // 55 / 41 = 4,940; bin 2's 11,879 are drawn up to 15,127. In units, cumulative: 4,535, 5,152, 7,043,
        // scaled so that the last is the 60,000 bytes of the budget in units: x 1,064,887 / 1,000,000.
        {.overhead_bytes = 1'000, .qp_estimate = 2799, .targets = {4829, 5487, 7500}},
        // More bytes that do not follow the QP: the rounds go 28.62, 28.99, 29.16, where the table reads 47 and
        // allows QP 25 (91) to 31 (35). Bin 0's 47,105 bytes are drawn down to 38,070; bins 1 and 2 (3,293 and
        // 10,224) are held at 4,422 and 13,729.
        {.overhead_bytes = 10'000, .qp_estimate = 2916, .targets = {5079, 5669, 7500}},
    };
    for (const plan_case& c : cases) {
        rc_params params = tiny_params(RC_MODE_FIRST_PASS);
        params.bit_rate = 1'000'000;
        stats_store store;
        store.attach(params);
        rc_context* rc = nullptr;
        ASSERT_EQ(rc_create(&params, &rc), RC_OK);
        // Twelve pictures of one tick at 25 ticks a second, four to a bin, at QP 26, 30 and 22.
        rc_first_pass& pass = rc->first_pass;
        pass.bins[0] = {.qp_sum = 104, .qp_square_sum = 2704, .mb_bytes = 60'000, .overhead_bytes = c.overhead_bytes};
        pass.bins[1] = {.qp_sum = 120, .qp_square_sum = 3600, .mb_bytes = 2'000, .overhead_bytes = 1'000};
        pass.bins[2] = {.qp_sum = 88, .qp_square_sum = 1936, .mb_bytes = 30'000, .overhead_bytes = 500};
        pass.current_bin = 2;
        pass.pictures = 12;
        pass.total_duration = 12;
        rc_stats_finalise(*rc);
        const rc_stats_block& plan = rc->block;
        EXPECT_EQ(plan.qp_estimate, c.qp_estimate) << c.overhead_bytes;
        EXPECT_EQ(plan.bins, 3) << c.overhead_bytes;
        EXPECT_EQ(plan.pictures, 12) << c.overhead_bytes;
        EXPECT_EQ(std::vector<int32_t>(plan.targets, plan.targets + 4),
                  std::vector<int32_t>({c.targets[0], c.targets[1], c.targets[2], 0}))
            << c.overhead_bytes;
        EXPECT_EQ(plan.last_target, 7500) << c.overhead_bytes;
        rc_destroy(rc);
    }
}

// Each picture of the second pass: the QP in hundredths dithered to a whole one, a target of the type's share of
// the average (20,000 units x 64 / 40 pictures = 32,000 bits) less the over-spend spread over the pictures left,
// and the QP held near the current one: intra pictures within 5 below and 3 above, every picture within D of the
// newest of its type, P pictures within the P table's reach of 0.78 to 1.76 times the current QP's value.
TEST(RcTwoPass, ChoosesEachSecondPassQpNearThePlansQp) {
    struct picture_case {
        rc_picture_type type = RC_TYPE_P;
        int64_t spent = 2'500;  // units; on the plan for picture 1 of bin 0
        int32_t current_qp = 2600;
        int32_t fraction = 100;
        int newest = 26;
        int32_t first_p = 0;
        int32_t target_bits = 32'000;
        int qp = 26;
        int32_t qp_high = 28;  // the P table at 26: 86 x 0.78 is 67 at 27.7, 86 x 1.76 is 151 at 22.05
        int32_t qp_low = 22;
    };
    const picture_case cases[] = {
        {},
        // Over: (12,500 - 2,000 - 2,000 / 4) x 8 / 39 pictures x 8 is 16,408, held at a quarter of the average.
        {.spent = 12'500, .target_bits = 24'000},
        // Under: -20,000 / 39 x 8.
        {.spent = 0, .target_bits = 36'096},
        // 26.5 rounds up first, then down.
        {.current_qp = 2650, .fraction = 0, .qp = 27},
        {.current_qp = 2650, .fraction = 50, .qp = 26},
        // At QP 20 (198) the reach is 348 at 16.29 to 154 at 21.92; the step of 2 from the newest, 26 or 12, is cut
        // by it.
        {.current_qp = 2000, .qp = 22, .qp_high = 22, .qp_low = 16},
        {.current_qp = 2000, .newest = 12, .qp = 16, .qp_high = 22, .qp_low = 16},
        // The first P picture after an intra picture steps from the current QP.
        {.current_qp = 2000, .newest = 30, .first_p = 1, .qp = 20, .qp_high = 22, .qp_low = 16},
        // Intra: four times the share; the step of 3 from the newest intra QP.
        {.type = RC_TYPE_I, .target_bits = 128'000, .qp_high = 34, .qp_low = 23},
    };
    for (const picture_case& c : cases) {
        stats_store store;
        testing::even_plan(store.block(), 10, 2600, 2000);
        rc_params params = tiny_params(RC_MODE_SECOND_PASS);
        params.b_pictures = 0;
        store.attach(params);
        rc_context* rc = nullptr;
        ASSERT_EQ(rc_create(&params, &rc), RC_OK);
        rc_second_pass& pass = rc->second_pass;
        pass.pictures_in_bin = 1;
        pass.spent_units = c.spent;
        pass.current_qp = c.current_qp;
        pass.fraction = c.fraction;
        rc->gop.p_since_intra = c.type == RC_TYPE_I ? 0 : c.first_p != 0 ? 1 : 5;
        rc_model& model = rc->models[c.type];
        model.count = 1;
        model.entries[0].qp = c.newest;
        rc_frame_info picture = {};
        picture.size = sizeof picture;
        picture.frame_number = 1;
        picture.duration = 1;
        picture.type = c.type;
        picture.state = RC_STATE_CODE;
        picture.first_p = c.first_p;
        picture.target_bits = picture.size_limit = RC_UNKNOWN;
        rc_second_pass_picture_qp(*rc, picture);
        const std::string row = std::to_string(c.type) + " at " + std::to_string(c.current_qp) + " from " +
                                std::to_string(c.newest) + " spent " + std::to_string(c.spent);
        EXPECT_EQ(picture.average_bits, 32'000) << row;
        EXPECT_EQ(picture.target_bits, c.target_bits) << row;
        EXPECT_EQ(picture.qp, c.qp) << row;
        EXPECT_EQ(picture.qp_high, c.qp_high) << row;
        EXPECT_EQ(picture.qp_low, c.qp_low) << row;
        rc_destroy(rc);
    }
}

TEST(RcTwoPass, KeepsTheDefaultStoreWithinItsBuffer) {
    uint8_t bytes[16] = {};
    twopass_buffer store = {bytes, 8, nullptr, nullptr};
    uint8_t data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct row {
        int32_t length;
        int32_t offset;
        int32_t moved;
    };
    for (const row& r : {row{4, 0, 4}, row{12, 4, 4}, row{4, 8, 0}, row{4, 9, 0}, row{4, -1, 0}, row{-1, 0, 0},
                         row{4, INT32_MAX, 0}}) {
        std::memset(bytes, 0xAA, sizeof bytes);
        EXPECT_EQ(twopass_memory_write(data, r.length, r.offset, &store), r.moved) << r.offset;
        for (int i = 8; i < 16; ++i) EXPECT_EQ(bytes[i], 0xAA) << r.offset;  // nothing beyond the buffer
        EXPECT_EQ(twopass_memory_read(data, r.length, r.offset, &store), r.moved) << r.offset;
    }
}

TEST(RcTwoPass, KeepsStatisticsInAFile) {
    const std::string path = ::testing::TempDir() + "rc_twopass_statistics.bin";
    char name[256];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    uint8_t out[64];
    for (int i = 0; i < 64; ++i) out[i] = static_cast<uint8_t>(i * 7);
    EXPECT_EQ(twopass_file_write(out, 64, 0, name), 64);
    uint8_t in[64] = {};
    EXPECT_EQ(twopass_file_read(in, 64, 0, name), 64);
    EXPECT_EQ(std::memcmp(in, out, 64), 0);
    EXPECT_EQ(twopass_file_read(in, 64, 0, nullptr), 0);
    char missing[] = "/nonexistent-folder/statistics.bin";
    EXPECT_EQ(twopass_file_read(in, 64, 0, missing), 0);
    std::remove(name);
}

}  // namespace
}  // namespace orbu
