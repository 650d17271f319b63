// The parameter check on arbitrary blocks: refused blocks stay as they were, accepted ones end in range, and the
// areas that carry nothing for the check are never touched.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <random>

#include "mpeg4/asp_params.h"
#include "tests/support/record_bytes.h"

namespace {

bool one_of(int64_t v, std::initializer_list<int64_t> set) {
    for (int64_t s : set)
        if (v == s) return true;
    return false;
}

bool within(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

// Every promise of a corrected block, field by field.
::testing::AssertionResult in_range(const OLE_IVRA_PARAMS& p) {
    const struct {
        const char* name;
        bool ok;
    } kChecks[] = {
        {"dwWidth", within(p.dwWidth, 16, 8176)},
        {"dwHeight", within(p.dwHeight, 16, 8176)},
        {"dwSourcePitch", p.dwSourcePitch != 0},
        {"dwTimeIncRes", within(p.dwTimeIncRes, 1, 65535)},
        {"dwTimeInc", p.dwTimeInc >= 1},
        {"dwAspectWidth", within(p.dwAspectWidth, 1, 255)},
        {"dwAspectHeight", within(p.dwAspectHeight, 1, 255)},
        {"videoFmt", within(p.videoFmt, 1, 6)},
        {"videoRange", within(p.videoRange, 1, 2)},
        {"colour", one_of(p.colour, {1, 2, 4, 5, 6, 7, 8})},
        {"xfer", one_of(p.xfer, {1, 2, 4, 5, 6, 7, 8, 9, 10})},
        {"matCoefs", one_of(p.matCoefs, {1, 2, 4, 5, 6, 7})},
        {"dwMaxBVop", within(p.dwMaxBVop, 1, 31)},
        {"dwMinBVop", within(p.dwMinBVop, 0, p.dwMaxBVop)},
        {"dwVpLen", within(p.dwVpLen, 64, 2048)},
        {"dwMaxMvRange", one_of(p.dwMaxMvRange, {0, 16, 32, 64, 128, 256, 512, 1024})},
        {"dwPsyLevel", within(p.dwPsyLevel, 0, 2)},
        {"rcMode", within(p.rcMode, 1, 6)},
        {"dwQuant", within(p.dwQuant, 1, 31)},
        {"dwBitRate", within(p.dwBitRate, 10000, 15000000)},
        {"dwMaxGop", within(p.dwMaxGop, 5, 10000)},
        {"dwMinGop", within(p.dwMinGop, 5, p.dwMaxGop)},
        {"dwMaxQuant", within(p.dwMaxQuant, 1, 31)},
        {"dwMinQuant", within(p.dwMinQuant, 1, p.dwMaxQuant)},
        {"sdwVbvBufSize", p.sdwVbvBufSize >= 2048 && p.sdwVbvBufSize % 2048 == 0},
        {"sdwVbvOccupancy", within(p.sdwVbvOccupancy, 8, p.sdwVbvBufSize) && p.sdwVbvOccupancy % 8 == 0},
        {"dwSceneCutThrd", within(p.dwSceneCutThrd, 10, 90)},
        {"dwPeakBitRate", p.dwPeakBitRate < 0 || p.dwPeakBitRate >= 10000},
        {"dwTotalFrameNb", p.dwTotalFrameNb <= 2000000},
        {"profileLevel", one_of(p.profileLevel, {8, 1, 2, 3, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF7})},
        {"dwVisObjVerId", one_of(p.dwVisObjVerId, {0, 1, 2, 4, 5})},
        {"dwVisObjPriority", within(p.dwVisObjPriority, 0, 7)},
        {"dwVoId", p.dwVoId <= 31},
        {"objType", one_of(p.objType, {1, 17})},
        {"dwVolId", p.dwVolId <= 15},
        {"dwVolVerId", one_of(p.dwVolVerId, {1, 2, 4, 5})},
        {"dwVolPriority", within(p.dwVolPriority, 0, 7)},
        {"dwMbWidth", p.dwMbWidth != 0},
    };
    for (const auto& check : kChecks)
        if (!check.ok) return ::testing::AssertionFailure() << check.name << " out of range";
    return ::testing::AssertionSuccess();
}

// The bytes that no rule reads or writes.
struct free_areas {
    uint8_t reserved1[64], matrix[64], reserved2[24], reserved3[12];
    uint32_t compatibility;
    void* contexts[2];
    explicit free_areas(const OLE_IVRA_PARAMS& p) {
        std::memcpy(reserved1, p.reserved1, 64);
        std::memcpy(matrix, p.interQuantMat, 64);
        std::memcpy(reserved2, p.reserved2, 24);
        std::memcpy(reserved3, p.reserved3, 12);
        compatibility = p.dwCompatibility;
        contexts[0] = p.statsWriteContext;
        contexts[1] = p.statsReadContext;
    }
    bool same_as(const OLE_IVRA_PARAMS& p) const {
        return std::memcmp(reserved1, p.reserved1, 64) == 0 && std::memcmp(matrix, p.interQuantMat, 64) == 0 &&
               std::memcmp(reserved2, p.reserved2, 24) == 0 && std::memcmp(reserved3, p.reserved3, 12) == 0 &&
               compatibility == p.dwCompatibility && contexts[0] == p.statsWriteContext &&
               contexts[1] == p.statsReadContext;
    }
};

int32_t never_called(void*, uint32_t, uint32_t, void*) {
    ADD_FAILURE() << "the check called a callback";
    return 0;
}

TEST(ParamCheck, AnyBlockIsRefusedUnchangedOrEndsInRange) {
    std::mt19937 random(2026);
    std::uniform_int_distribution<uint32_t> word;
    int refused = 0, accepted = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        OLE_IVRA_PARAMS p;
        auto* bytes = reinterpret_cast<uint8_t*>(&p);
        for (size_t i = 0; i < sizeof p; ++i) bytes[i] = static_cast<uint8_t>(word(random));
        // Small values as often as wild ones, so that the rules' edges are met.
        auto* words = reinterpret_cast<int32_t*>(&p);
        for (size_t i = 0; i < sizeof p / 4; ++i)
            if (word(random) % 2) words[i] = static_cast<int32_t>(word(random) % 40) - 4;
        p.dwSize = sizeof p;
        p.statsWriteCallback = word(random) % 3 ? never_called : nullptr;
        p.statsReadCallback = word(random) % 3 ? never_called : nullptr;
        if (trial % 4 == 0) p = ASP_DEFAULT_PARAMS, p.rcMode = word(random) % 8, p.dwTotalFrameNb = word(random) % 2;

        const std::vector<uint8_t> before = record_bytes(p);
        const free_areas untouched(p);
        const int32_t result = asp_validate_params(&p);
        if (result == ASP_PARAMS_REFUSED) {
            ++refused;
            ASSERT_EQ(record_bytes(p), before) << "trial " << trial;
            continue;
        }
        ++accepted;
        ASSERT_TRUE(in_range(p)) << "trial " << trial;
        ASSERT_TRUE(untouched.same_as(p)) << "trial " << trial;
        ASSERT_EQ(result & 0xE000, 0);
        // A corrected block needs no further correction of its ranges.
        OLE_IVRA_PARAMS again = p;
        asp_validate_params(&again);
        ASSERT_TRUE(in_range(again));
    }
    EXPECT_GT(refused, 100);
    EXPECT_GT(accepted, 10000);
}

TEST(ParamCheck, TheDefaultBlockGainsOnlyItsDerivedFields) {
    OLE_IVRA_PARAMS p = ASP_DEFAULT_PARAMS;
    EXPECT_EQ(asp_validate_params(&p), ASP_FIXED_STREAM_INFOS);
    EXPECT_EQ(p.dwMbWidth, 22u);
    EXPECT_EQ(p.sdwVbvBufSize, 999424);
    EXPECT_EQ(p.sdwVbvOccupancy, 329808);
    p.dwSize = 347;
    const std::vector<uint8_t> before = record_bytes(p);
    EXPECT_EQ(asp_validate_params(&p), ASP_PARAMS_REFUSED);
    EXPECT_EQ(record_bytes(p), before);
}

TEST(ParamCheck, CorrectsWhatOnceBrokeItsPromises) {
    struct scenario {
        const char* what;
        void (*set)(OLE_IVRA_PARAMS&);
        bool (*holds)(const OLE_IVRA_PARAMS&);
    };
    const scenario kScenarios[] = {
        {"an exact last candidate of the time base",
         [](OLE_IVRA_PARAMS& p) { p.dwTimeIncRes = 90000, p.dwTimeInc = 3600; },
         [](const OLE_IVRA_PARAMS& p) { return p.dwTimeIncRes == 45000 && p.dwTimeInc == 1800; }},
        {"a time base that rounds past 65535", [](OLE_IVRA_PARAMS& p) { p.dwTimeIncRes = 131071, p.dwTimeInc = 40000; },
         [](const OLE_IVRA_PARAMS& p) { return p.dwTimeIncRes <= 65535 && p.dwTimeInc >= 1; }},
        {"the reduced tool set keeps a quantisation method", [](OLE_IVRA_PARAMS& p) { p.dwEncFlag = 0x42; },
         [](const OLE_IVRA_PARAMS& p) { return p.dwEncFlag == 0x44; }},
        {"a swapped key-frame interval", [](OLE_IVRA_PARAMS& p) { p.dwMinGop = 20000, p.dwMaxGop = 300; },
         [](const OLE_IVRA_PARAMS& p) { return p.dwMaxGop <= 10000 && p.dwMinGop <= p.dwMaxGop; }},
        {"an aspect ratio that halves to a zero term",
         [](OLE_IVRA_PARAMS& p) { p.dwAspectWidth = 764, p.dwAspectHeight = 3; },
         [](const OLE_IVRA_PARAMS& p) { return p.dwAspectWidth == 191 && p.dwAspectHeight == 1; }},
        {"negative colour codes", [](OLE_IVRA_PARAMS& p) { p.videoFmt = -3, p.colour = -1, p.matCoefs = -9; },
         [](const OLE_IVRA_PARAMS& p) { return p.videoFmt == 6 && p.colour == 1 && p.matCoefs == 1; }},
        {"a width beyond whole macroblocks", [](OLE_IVRA_PARAMS& p) { p.dwWidth = 8180, p.dwMbWidth = 0; },
         [](const OLE_IVRA_PARAMS& p) { return p.dwWidth == 8176 && p.dwMbWidth == 511; }},
        {"a huge buffer without occupancy",
         [](OLE_IVRA_PARAMS& p) { p.rcMode = ASP_RC_CBR, p.sdwVbvBufSize = 100000000, p.sdwVbvOccupancy = 0; },
         [](const OLE_IVRA_PARAMS& p) { return p.sdwVbvOccupancy > 0 && p.sdwVbvOccupancy <= p.sdwVbvBufSize; }},
        {"the largest buffer", [](OLE_IVRA_PARAMS& p) { p.rcMode = ASP_RC_CBR, p.sdwVbvBufSize = 0x7FFFFFFF; },
         [](const OLE_IVRA_PARAMS& p) { return p.sdwVbvBufSize > 0 && p.sdwVbvBufSize <= 0x7FFFF800; }},
    };
    for (const scenario& s : kScenarios) {
        OLE_IVRA_PARAMS p = ASP_DEFAULT_PARAMS;
        s.set(p);
        EXPECT_NE(asp_validate_params(&p), ASP_PARAMS_REFUSED) << s.what;
        EXPECT_TRUE(s.holds(p)) << s.what;
        EXPECT_TRUE(in_range(p)) << s.what;
    }
}

}  // namespace
