// The parameter check on arbitrary blocks: refused blocks stay as they were, accepted ones end in range, and the
// areas that carry nothing for the check are never touched.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "mpeg4/asp_params.h"
#include "tests/support/record_bytes.h"

namespace {

// The arguments are widened to int64_t, so signed and unsigned 32-bit fields can share one list of
// literals: a field holding -1 stays -1 and a large unsigned value stays large, with neither
// wrapping into a listed value.
bool one_of(int64_t v, std::initializer_list<int64_t> set) {
    for (int64_t s : set)
        if (v == s) return true;
    return false;
}

// Both ends are inclusive. If hi is below lo the answer is false for every v, and in_range relies
// on this where the upper bound is itself a field: with dwMaxGop at 3, within(dwMinGop, 5, 3)
// fails whatever dwMinGop holds.
bool within(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

// Every promise of a corrected block, field by field.
::testing::AssertionResult in_range(const OLE_IVRA_PARAMS& p) {
    // The whole table is evaluated from p before the loop looks at it, so entries may refer to one
    // another. Where a field is bounded by a second one, the bounding field is listed first, so a
    // bad dwMaxQuant is reported under its own name and not as a bad dwMinQuant. Zero is a legal
    // dwMaxMvRange because intra-only blocks have no vectors. The flag words dwEncFlag and dwQFlag
    // have no entry, since their rules concern combinations of bits, and the exact-image table
    // covers those.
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
    // Stops at the first broken promise and names that field alone. Returning an AssertionResult
    // instead of a bool is what lets ASSERT_TRUE and EXPECT_TRUE print the name along with the
    // caller's own message.
    for (const auto& check : kChecks)
        if (!check.ok) return ::testing::AssertionFailure() << check.name << " out of range";
    return ::testing::AssertionSuccess();
}

// The bytes that no rule reads or writes.
struct free_areas {
    // The sizes must equal those of the matching arrays in OLE_IVRA_PARAMS, because the
    // constructor and same_as copy and compare with the same literal lengths. A resized array has
    // to be changed here, in the constructor and in same_as together.
    uint8_t reserved1[64], matrix[64], reserved2[24], reserved3[12];
    uint32_t compatibility;
    // Held as plain pointer values and never dereferenced. In the random test they are made of
    // arbitrary bytes, so only comparing them is meaningful.
    void* contexts[2];
    // Takes a snapshot by copying, so it has to be built before asp_validate_params runs on the
    // block. Built afterwards, it would match whatever the check had left behind.
    explicit free_areas(const OLE_IVRA_PARAMS& p) {
        std::memcpy(reserved1, p.reserved1, 64);
        std::memcpy(matrix, p.interQuantMat, 64);
        std::memcpy(reserved2, p.reserved2, 24);
        std::memcpy(reserved3, p.reserved3, 12);
        compatibility = p.dwCompatibility;
        // Index 0 is the write context and index 1 the read context; same_as uses the same order,
        // so a check that swapped the two pointers would be noticed.
        contexts[0] = p.statsWriteContext;
        contexts[1] = p.statsReadContext;
    }
    // Each area is compared by content with the block as it is now. The result is a single bool,
    // so a failure tells that something moved but not which area; the trial number printed by the
    // caller is the way back to the block.
    bool same_as(const OLE_IVRA_PARAMS& p) const {
        return std::memcmp(reserved1, p.reserved1, 64) == 0 && std::memcmp(matrix, p.interQuantMat, 64) == 0 &&
               std::memcmp(reserved2, p.reserved2, 24) == 0 && std::memcmp(reserved3, p.reserved3, 12) == 0 &&
               compatibility == p.dwCompatibility && contexts[0] == p.statsWriteContext &&
               contexts[1] == p.statsReadContext;
    }
};

// Stands in for a real statistics callback, so that the check sees a non-null pointer but must not
// follow it. ADD_FAILURE records a failure without returning, which is needed here because the
// fatal macros only compile in functions returning void. The returned 0 just satisfies the
// signature.
int32_t never_called(void*, uint32_t, uint32_t, void*) {
    ADD_FAILURE() << "the check called a callback";
    return 0;
}

// Each trial builds a block, keeps a copy, runs the check and then follows one of two paths. A
// refused block must equal its copy byte for byte. An accepted one must pass in_range, keep its
// free areas and pass in_range again after a second run. The expected field values are not worked
// out here; that is left to the table test further down.
TEST(ParamCheck, AnyBlockIsRefusedUnchangedOrEndsInRange) {
    // The seed is fixed, so a trial number in a failure message leads back to the same block on
    // the next run with the same standard library. Adding or removing a draw anywhere in the loop
    // shifts every block that follows it.
    std::mt19937 random(2026);
    // Built without arguments, the distribution covers the full range from 0 to the largest
    // uint32_t. The loop narrows it with a remainder wherever it needs a small choice.
    std::uniform_int_distribution<uint32_t> word;
    int refused = 0, accepted = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        OLE_IVRA_PARAMS p;
        // Access through uint8_t is allowed for any object, which makes it possible to fill the
        // block without knowing its fields. Every byte of sizeof p is written, including any
        // padding, so the later byte comparison never depends on uninitialised memory.
        auto* bytes = reinterpret_cast<uint8_t*>(&p);
        for (size_t i = 0; i < sizeof p; ++i) bytes[i] = static_cast<uint8_t>(word(random));
        // Small values as often as wild ones, so that the rules' edges are met.
        auto* words = reinterpret_cast<int32_t*>(&p);
        // Each 32-bit word has an even chance of being replaced by a value from -4 to 35: a
        // remainder of 0 gives -4 and 39 gives 35. That span crosses 0, the last valid quantiser
        // 31 and the first invalid one 32, which fully random words would almost never hit.
        for (size_t i = 0; i < sizeof p / 4; ++i)
            if (word(random) % 2) words[i] = static_cast<int32_t>(word(random) % 40) - 4;
        // Must follow both fills, which overwrite this field as well. A block with the wrong size
        // is refused at once, so without this line practically every trial would take the refused
        // path and no correction rule would run.
        p.dwSize = sizeof p;
        // The random bytes must not stay in a function pointer, so both callbacks are set afresh:
        // never_called in about two trials of three, null in the rest. The null third matters
        // because modes 4 and 5 need a writer and mode 6 a reader, and a missing one leads to
        // refusal.
        p.statsWriteCallback = word(random) % 3 ? never_called : nullptr;
        p.statsReadCallback = word(random) % 3 ? never_called : nullptr;
        // Every fourth trial throws the random block away and starts from the defaults, changing
        // only the mode, from 0 to 7, and the frame count, 0 or 1. Modes 0 and 7 lie just outside
        // the valid 1 to 6. The assignment also replaces the callbacks chosen above with the
        // default ones, so modes 4 and 6 are refused here, which yields roughly 1250 refusals in
        // 20000 trials.
        if (trial % 4 == 0) p = ASP_DEFAULT_PARAMS, p.rcMode = word(random) % 8, p.dwTotalFrameNb = word(random) % 2;

        // Both snapshots are taken after the last edit to p and before the call; moving either
        // across one of those points would compare the wrong states.
        const std::vector<uint8_t> before = record_bytes(p);
        const free_areas untouched(p);
        const int32_t result = asp_validate_params(&p);
        // This has to be tested before any bit of the result is examined. The refused value is -1,
        // which has every bit set and would look like a mask with all corrections reported.
        if (result == ASP_PARAMS_REFUSED) {
            ++refused;
            // The comparison covers the whole record, so a check that corrects a few fields first
            // and only then decides to refuse would fail here.
            ASSERT_EQ(record_bytes(p), before) << "trial " << trial;
            continue;
        }
        ++accepted;
        ASSERT_TRUE(in_range(p)) << "trial " << trial;
        ASSERT_TRUE(untouched.same_as(p)) << "trial " << trial;
        // The bits 0x2000, 0x4000 and 0x8000 lie in the gap between the highest low correction
        // bit, 0x1000 for the B-VOP counts, and the next one, 0x10000 for the video signal. No
        // correction is assigned to them, so an accepted block must never report one.
        ASSERT_EQ(result & 0xE000, 0);
        // A corrected block needs no further correction of its ranges.
        OLE_IVRA_PARAMS again = p;
        // The result is deliberately not compared with 0. An identifier of 0 counts as corrected
        // on every run, so a settled block may still return a nonzero mask. What must hold is that
        // the second run leaves all values within their ranges.
        asp_validate_params(&again);
        ASSERT_TRUE(in_range(again));
    }
    // These two minimums keep the test from passing without testing anything. If a change to the
    // generator or the check sent nearly all blocks down one path, the assertions on the other
    // would hardly run. They are set far below the expected counts, so ordinary variation in the
    // draws does not matter.
    EXPECT_GT(refused, 100);
    EXPECT_GT(accepted, 10000);
}

// Follows one known block through the check and then through a refusal. Only the stream
// information bit is reported, because the identifiers are 0; filling in dwMbWidth and the VBV
// fields does not count as a correction in the default rate mode.
TEST(ParamCheck, TheDefaultBlockGainsOnlyItsDerivedFields) {
    OLE_IVRA_PARAMS p = ASP_DEFAULT_PARAMS;
    EXPECT_EQ(asp_validate_params(&p), ASP_FIXED_STREAM_INFOS);
    // 352 pixels make 22 macroblocks of 16.
    EXPECT_EQ(p.dwMbWidth, 22u);
    // The buffer follows the default rate of 800000: 1.25 times that is 1000000, or 488.28 units
    // of 2048, and 488 units are 999424. The occupancy on the next line is 33 percent of the
    // buffer, 329809.92, brought down to a multiple of 8, which gives 329808.
    EXPECT_EQ(p.sdwVbvBufSize, 999424);
    EXPECT_EQ(p.sdwVbvOccupancy, 329808);
    // The same block, already corrected, now claims a wrong size. It must be refused for that
    // alone and come back with nothing changed, the wrong size included.
    p.dwSize = 347;
    const std::vector<uint8_t> before = record_bytes(p);
    EXPECT_EQ(asp_validate_params(&p), ASP_PARAMS_REFUSED);
    EXPECT_EQ(record_bytes(p), before);
}

// Each scenario changes the default block, runs the check and then tests a condition of its own as
// well as the general ranges. The conditions look only at the fields a rule is about, some exactly
// and some just as bounds, unlike the full images compared in the table test below. The lambdas
// capture nothing, which is what allows them to be stored as plain function pointers.
TEST(ParamCheck, CorrectsWhatOnceBrokeItsPromises) {
    struct scenario {
        const char* what;
        void (*set)(OLE_IVRA_PARAMS&);
        bool (*holds)(const OLE_IVRA_PARAMS&);
    };
    // Some inputs sit where simple arithmetic goes wrong. Half of 131071 rounds up to 65536, one
    // past the limit. Halving 764:3 gives 382:1 and then 191:0, so the zero term has to become 1.
    // A width of 8180 rounds up to 512 macroblocks, but only 511 whole ones, 8176 pixels, are
    // allowed. A buffer of 100000000 times 33 does not fit 32 bits, and 0x7FFFFFFF rounded up to
    // 2048 would pass the int32_t maximum; 0x7FFFF800 is the largest multiple that fits.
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
    // Every scenario starts from a fresh default block, so none depends on its neighbours. The
    // EXPECT forms let the remaining scenarios run after a failure, and s.what tells which one it
    // was.
    for (const scenario& s : kScenarios) {
        OLE_IVRA_PARAMS p = ASP_DEFAULT_PARAMS;
        s.set(p);
        EXPECT_NE(asp_validate_params(&p), ASP_PARAMS_REFUSED) << s.what;
        EXPECT_TRUE(s.holds(p)) << s.what;
        EXPECT_TRUE(in_range(p)) << s.what;
    }
}

// The default block as the check leaves it: the values of its format, with dwMbWidth and the VBV buffer derived.
constexpr OLE_IVRA_PARAMS kSettledDefault = {
    .dwSize = sizeof(OLE_IVRA_PARAMS),
    .dwWidth = 352,
    .dwHeight = 288,
    .dwSourcePitch = 352,
    .dwTimeIncRes = 25,
    .dwTimeInc = 1,
    .dwAspectWidth = 1,
    .dwAspectHeight = 1,
    .videoFmt = 6,
    .videoRange = 1,
    .colour = 1,
    .xfer = 1,
    .matCoefs = 1,
    .dwEncFlag = 0x3805,
    .dwMaxBVop = 1,
    .dwVpLen = 2048,
    .dwMaxMvRange = 16,
    .dwQFlag = 0x43200000,
    .rcMode = 1,
    .dwQuant = 5,
    .dwBitRate = 800000,
    .dwMinGop = 5,
    .dwMaxGop = 300,
    .dwMinQuant = 1,
    .dwMaxQuant = 31,
    .sdwVbvBufSize = 999424,
    .sdwVbvOccupancy = 329808,
    .dwSceneCutThrd = 50,
    .dwPeakBitRate = -1,
    .profileLevel = 0xF5,
    .objType = 1,
    .dwVolVerId = 1,
    .dwVolPriority = 1,
    .dwMbWidth = 22,
};

// Correction bits, typed apart from the library's names.
constexpr int32_t kRefused = -1, kFrameSize = 0x1, kTimeBase = 0x2, kMvRange = 0x4, kRcMode = 0x8, kQuantisers = 0x10,
                  kGop = 0x20, kBitRates = 0x40, kSceneCut = 0x80, kVbv = 0x100, kVpLen = 0x200, kEncFlags = 0x400,
                  kQFlag = 0x800, kBVops = 0x1000, kVideoSignal = 0x10000, kPsyLevel = 0x20000, kStreamInfos = 0x40000;
// This is the same bit as kStreamInfos, so a row that expects kIds cannot show whether some other
// stream identification rule also reported a correction. Rows that need to tell this apart call
// valid_ids first: then the bit is expected to be clear, or must come from the rule under test.
constexpr int32_t kIds = kStreamInfos;  // the default block's identifiers are 0, which always counts as corrected

// Supplies a non-null callback for the rows on modes 5 and 6. Just its presence counts, and since
// the same address goes into both the tested and the expected block, the byte comparison is
// unaffected.
int32_t no_stats(void*, uint32_t, uint32_t, void*) { return 0; }

// Setting these three fields to 1 is enough to bring the mask of the default block down to 0, as
// the row for given identifiers verifies.
void valid_ids(OLE_IVRA_PARAMS& p) { p.dwVisObjVerId = 1, p.dwVoId = 1, p.dwVolId = 1; }
// A CBR block whose buffer is already as the check leaves it.
void cbr(OLE_IVRA_PARAMS& p) { p.rcMode = 2, p.sdwVbvBufSize = 999424, p.sdwVbvOccupancy = 329808; }

using edit = void (*)(OLE_IVRA_PARAMS&);

// One row of the exact-image table. The expected block is built in layers: the settled default,
// then input, then corrected. For a width of 5, input puts 5 in both blocks, and corrected then
// sets the expected width to 16 and dwMbWidth to 1. Fields that neither edit mentions are still
// compared, so an unexpected side effect fails the row.
struct CheckCase {
    const char* what;
    // Run twice, once on the block handed to the check and once on the expected one, so it must
    // give the same result each time and depend on nothing but its argument.
    edit input;      // changes to the default block
    // Has to name derived fields too when the input changes what they are derived from: a new
    // width needs its dwMbWidth, and a new bit rate outside mode 2 needs both VBV values. It is
    // ignored when mask is kRefused.
    edit corrected;  // where the result differs from the settled default with the input; null: nowhere
    // The exact return value and not a subset: an extra bit fails the row just as a missing one
    // does. kRefused also selects how the expected block is built.
    int32_t mask;
};

// Builds the failure text: for every 32-bit word that differs, its byte offset, the value found
// and the value wanted. Offsets are used because the bytes carry no field names. Values are
// printed as signed decimals, so flag words need converting back: 0x43200000 appears as
// 1126170624.
std::string changed_words(const OLE_IVRA_PARAMS& got, const OLE_IVRA_PARAMS& want) {
    std::vector<uint8_t> a = record_bytes(got), b = record_bytes(want);
    std::string out;
    // Both vectors come from the same record type and so have equal length, which makes a.size() a
    // valid limit for b as well. Bytes after the last whole word would not be listed, but the
    // caller's comparison of the full records still covers them.
    for (size_t at = 0; at + 4 <= a.size(); at += 4) {
        int32_t x, y;
        // Copying through memcpy avoids reading an int32_t from a byte buffer that promises
        // neither alignment nor that type.
        std::memcpy(&x, &a[at], 4);
        std::memcpy(&y, &b[at], 4);
        if (x != y) out += " offset " + std::to_string(at) + ": " + std::to_string(x) + " for " + std::to_string(y);
    }
    return out;
}

// Where the random test asks only for valid ranges, this one fixes the outcome: the precise value
// each rule picks and the precise bits it reports. A rule that chose another legal value, or
// reported its correction under the wrong bit, would pass the random test and fail here.
TEST(ParamCheck, CorrectsEachRuleToItsExactImageAndMask) {
    // Many rows come in pairs around a limit. In CBR the rate moves in steps of 400 with halves
    // going up: 1000199 becomes 1000000 and 1000200 becomes 1000400. In mode 3 a peak of up to
    // three quarters of the rate is replaced by four thirds of it: at 1200000, a peak of 900000
    // becomes 1600000 while 900001 stays. Some values change without a bit of their own, such as
    // width 8180 becoming 8176, so image and mask must be judged separately.
    const CheckCase kCases[] = {
        {.what = "the default block", .input = [](auto&) {}, .corrected = nullptr, .mask = kIds},
        {.what = "identifiers given", .input = valid_ids, .corrected = nullptr, .mask = 0},
        // Refused blocks stay as they came.
        {.what = "a byte short", .input = [](auto& p) { p.dwSize -= 1; }, .corrected = nullptr, .mask = kRefused},
        {.what = "mode 6 without a reader",
         .input = [](auto& p) { p.rcMode = 6; },
         .corrected = nullptr,
         .mask = kRefused},
        {.what = "mode 4 without a writer",
         .input = [](auto& p) { p.rcMode = 4; },
         .corrected = nullptr,
         .mask = kRefused},
        {.what = "mode 5 without a frame count",
         .input = [](auto& p) { p.rcMode = 5, p.statsWriteCallback = no_stats; },
         .corrected = nullptr,
         .mask = kRefused},
        {.what = "mode 5 with both",
         .input = [](auto& p) { p.rcMode = 5, p.statsWriteCallback = no_stats, p.dwTotalFrameNb = 100; },
         .corrected = nullptr,
         .mask = kIds},
        {.what = "mode 6 with a reader",
         .input = [](auto& p) { p.rcMode = 6, p.statsReadCallback = no_stats; },
         .corrected = nullptr,
         .mask = kIds},
        {.what = "an unknown mode",
         .input = [](auto& p) { p.rcMode = 9; },
         .corrected = [](auto& p) { p.rcMode = 1; },
         .mask = kRcMode | kIds},
        {.what = "mode 0",
         .input = [](auto& p) { p.rcMode = 0; },
         .corrected = [](auto& p) { p.rcMode = 1; },
         .mask = kRcMode | kIds},
        // Frame size.
        {.what = "width 0",
         .input = [](auto& p) { p.dwWidth = 0; },
         .corrected = [](auto& p) { p.dwWidth = 352; },
         .mask = kFrameSize | kIds},
        {.what = "width 5",
         .input = [](auto& p) { p.dwWidth = 5; },
         .corrected = [](auto& p) { p.dwWidth = 16, p.dwMbWidth = 1; },
         .mask = kFrameSize | kIds},
        {.what = "width 8180",
         .input = [](auto& p) { p.dwWidth = 8180; },
         .corrected = [](auto& p) { p.dwWidth = 8176, p.dwMbWidth = 511; },
         .mask = kIds},
        {.what = "width 8191",
         .input = [](auto& p) { p.dwWidth = 8191; },
         .corrected = [](auto& p) { p.dwWidth = 8176, p.dwMbWidth = 511; },
         .mask = kIds},
        {.what = "width 8192",
         .input = [](auto& p) { p.dwWidth = 8192; },
         .corrected = [](auto& p) { p.dwWidth = 8176, p.dwMbWidth = 511; },
         .mask = kFrameSize | kIds},
        {.what = "height 0",
         .input = [](auto& p) { p.dwHeight = 0; },
         .corrected = [](auto& p) { p.dwHeight = 288; },
         .mask = kFrameSize | kIds},
        {.what = "height -9",
         .input = [](auto& p) { p.dwHeight = -9; },
         .corrected = [](auto& p) { p.dwHeight = 16; },
         .mask = kFrameSize | kIds},
        {.what = "pitch 0 takes the width",
         .input = [](auto& p) { p.dwSourcePitch = 0, p.dwWidth = 720; },
         .corrected = [](auto& p) { p.dwSourcePitch = 720, p.dwMbWidth = 45; },
         .mask = kIds},
        {.what = "a given macroblock width",
         .input = [](auto& p) { p.dwMbWidth = 7; },
         .corrected = nullptr,
         .mask = kIds},
        // Time base.
        {.what = "resolution 0",
         .input = [](auto& p) { p.dwTimeIncRes = 0; },
         .corrected = [](auto& p) { p.dwTimeIncRes = 65535, p.dwTimeInc = 1; },
         .mask = kTimeBase | kIds},
        {.what = "increment 0",
         .input = [](auto& p) { p.dwTimeInc = 0; },
         .corrected = [](auto& p) { p.dwTimeIncRes = 65535, p.dwTimeInc = 1; },
         .mask = kTimeBase | kIds},
        {.what = "65535 ticks",
         .input = [](auto& p) { p.dwTimeIncRes = 65535, p.dwTimeInc = 70000; },
         .corrected = nullptr,
         .mask = kIds},
        {.what = "65536 ticks",
         .input = [](auto& p) { p.dwTimeIncRes = 65536; },
         .corrected = [](auto& p) { p.dwTimeIncRes = 32768; },
         .mask = kTimeBase | kIds},
        {.what = "90000 / 3600",
         .input = [](auto& p) { p.dwTimeIncRes = 90000, p.dwTimeInc = 3600; },
         .corrected = [](auto& p) { p.dwTimeIncRes = 45000, p.dwTimeInc = 1800; },
         .mask = kTimeBase | kIds},
        // 1001 rounds up to 501; the walk from 59995 falls toward 60059.9 and stops at its last candidate.
        {.what = "120000 / 1001",
         .input = [](auto& p) { p.dwTimeIncRes = 120000, p.dwTimeInc = 1001; },
         .corrected = [](auto& p) { p.dwTimeIncRes = 60000, p.dwTimeInc = 501; },
         .mask = kTimeBase | kIds},
        // Coding tools; without P-VOPs, B-VOPs or global motion the vector range goes.
        {.what = "no tools",
         .input = [](auto& p) { p.dwEncFlag = 0; },
         .corrected = [](auto& p) { p.dwEncFlag = 0x3805; },
         .mask = kEncFlags | kIds},
        {.what = "RVLC alone",
         .input = [](auto& p) { p.dwEncFlag = 0x200; },
         .corrected = [](auto& p) { p.dwEncFlag = 0x384, p.dwMaxMvRange = 0; },
         .mask = kEncFlags | kMvRange | kIds},
        {.what = "data partitioning alone",
         .input = [](auto& p) { p.dwEncFlag = 0x100; },
         .corrected = [](auto& p) { p.dwEncFlag = 0x184, p.dwMaxMvRange = 0; },
         .mask = kEncFlags | kMvRange | kIds},
        {.what = "the forced reduced set",
         .input = [](auto& p) { p.dwEncFlag = 0x100000; },
         .corrected = [](auto& p) { p.dwEncFlag = 0x100044, p.dwMaxMvRange = 0; },
         .mask = kEncFlags | kMvRange | kIds},
        {.what = "the reduced set over every tool",
         .input = [](auto& p) { p.dwEncFlag = 0x3FFD; },
         .corrected = [](auto& p) { p.dwEncFlag = 0xC45; },
         .mask = kEncFlags | kIds},
        {.what = "the reduced set with MPEG quantisation",
         .input = [](auto& p) { p.dwEncFlag = 0x42; },
         .corrected = [](auto& p) { p.dwEncFlag = 0x44, p.dwMaxMvRange = 0; },
         .mask = kEncFlags | kMvRange | kIds},
        {.what = "MPEG beside H.263 quantisation",
         .input = [](auto& p) { p.dwEncFlag = 0x806; },
         .corrected = [](auto& p) { p.dwEncFlag = 0x802, p.objType = 17; },
         .mask = kEncFlags | kIds},
        {.what = "quarter pixels with four vectors",
         .input = [](auto& p) { p.dwEncFlag = 0x830; },
         .corrected = [](auto& p) { p.dwEncFlag = 0x825, p.objType = 17, p.dwVolVerId = 5; },
         .mask = kEncFlags | kIds},
        // Speed and quality.
        {.what = "no speed bits",
         .input = [](auto& p) { p.dwQFlag = 0; },
         .corrected = [](auto& p) { p.dwQFlag = 0x43200000; },
         .mask = kQFlag | kIds},
        {.what = "no search", .input = [](auto& p) { p.dwQFlag = 0x100000; }, .corrected = nullptr, .mask = kIds},
        {.what = "no search beside EPZS",
         .input = [](auto& p) { p.dwQFlag = 0x300000; },
         .corrected = [](auto& p) { p.dwQFlag = 0x100000; },
         .mask = kQFlag | kIds},
        {.what = "EPZS beside its second level",
         .input = [](auto& p) { p.dwQFlag = 0x600000; },
         .corrected = [](auto& p) { p.dwQFlag = 0x400000; },
         .mask = kQFlag | kIds},
        {.what = "scene cuts alone",
         .input = [](auto& p) { p.dwQFlag = 0x4000000; },
         .corrected = [](auto& p) { p.dwQFlag = 0x4200000; },
         .mask = kQFlag | kIds},
        {.what = "both NC predictions",
         .input = [](auto& p) { p.dwQFlag = 0x1A00000; },
         .corrected = [](auto& p) { p.dwQFlag = 0xA00000; },
         .mask = kQFlag | kIds},
        {.what = "both noise levels",
         .input = [](auto& p) { p.dwQFlag = 0x18200000; },
         .corrected = [](auto& p) { p.dwQFlag = 0x8200000; },
         .mask = kQFlag | kIds},
        // Quantisers.
        {.what = "quantiser 0",
         .input = [](auto& p) { p.dwQuant = 0; },
         .corrected = [](auto& p) { p.dwQuant = 5; },
         .mask = kQuantisers | kIds},
        {.what = "quantiser 32",
         .input = [](auto& p) { p.dwQuant = 32; },
         .corrected = [](auto& p) { p.dwQuant = 31; },
         .mask = kQuantisers | kIds},
        {.what = "bounds 0",
         .input = [](auto& p) { p.dwMinQuant = 0, p.dwMaxQuant = 0; },
         .corrected = [](auto& p) { p.dwMinQuant = 1, p.dwMaxQuant = 31; },
         .mask = kQuantisers | kIds},
        {.what = "bounds swapped",
         .input = [](auto& p) { p.dwMinQuant = 20, p.dwMaxQuant = 10; },
         .corrected = [](auto& p) { p.dwMinQuant = 10, p.dwMaxQuant = 20; },
         .mask = kQuantisers | kIds},
        {.what = "bounds equal",
         .input = [](auto& p) { p.dwMinQuant = 7, p.dwMaxQuant = 7; },
         .corrected = nullptr,
         .mask = kIds},
        // Vector range: the default by preset and the larger side.
        {.what = "range 100 at 720x576",
         .input = [](auto& p) { p.dwMaxMvRange = 100, p.dwWidth = 720, p.dwHeight = 576; },
         .corrected = [](auto& p) { p.dwMaxMvRange = 64, p.dwMbWidth = 45; },
         .mask = kMvRange | kIds},
        {.what = "range 100 at 640x100",
         .input = [](auto& p) { p.dwMaxMvRange = 100, p.dwWidth = 640, p.dwHeight = 100; },
         .corrected = [](auto& p) { p.dwMaxMvRange = 64, p.dwMbWidth = 40; },
         .mask = kMvRange | kIds},
        {.what = "range 100 at 200x639",
         .input = [](auto& p) { p.dwMaxMvRange = 100, p.dwWidth = 200, p.dwHeight = 639; },
         .corrected = [](auto& p) { p.dwMaxMvRange = 32, p.dwMbWidth = 13; },
         .mask = kMvRange | kIds},
        {.what = "range 100 at 319x200",
         .input = [](auto& p) { p.dwMaxMvRange = 100, p.dwWidth = 319, p.dwHeight = 200; },
         .corrected = [](auto& p) { p.dwMaxMvRange = 16, p.dwMbWidth = 20; },
         .mask = kMvRange | kIds},
        {.what = "range 100, good preset at 319x200",
         .input = [](auto& p) { p.dwMaxMvRange = 100, p.dwWidth = 319, p.dwHeight = 200, p.dwQFlag = 0x06A00000; },
         .corrected = [](auto& p) { p.dwMaxMvRange = 32, p.dwMbWidth = 20; },
         .mask = kMvRange | kIds},
        {.what = "range 100, fastest preset at CIF",
         .input = [](auto& p) { p.dwMaxMvRange = 100, p.dwQFlag = 0x41100000; },
         .corrected = [](auto& p) { p.dwMaxMvRange = 16; },
         .mask = kMvRange | kIds},
        {.what = "range 0, no preset",
         .input = [](auto& p) { p.dwMaxMvRange = 0, p.dwQFlag = 0x43201000; },
         .corrected = [](auto& p) { p.dwMaxMvRange = 16; },
         .mask = kMvRange | kIds},
        {.what = "range 0 at CIF",
         .input = [](auto& p) { p.dwMaxMvRange = 0; },
         .corrected = [](auto& p) { p.dwMaxMvRange = 32; },
         .mask = kMvRange | kIds},
        {.what = "range 2048",
         .input = [](auto& p) { p.dwMaxMvRange = 2048; },
         .corrected = [](auto& p) { p.dwMaxMvRange = 32; },
         .mask = kMvRange | kIds},
        {.what = "range 1024", .input = [](auto& p) { p.dwMaxMvRange = 1024; }, .corrected = nullptr, .mask = kIds},
        {.what = "range 0 with intra only",
         .input = [](auto& p) { p.dwMaxMvRange = 0, p.dwEncFlag = 0x5; },
         .corrected = nullptr,
         .mask = kIds},
        // Scene cut.
        {.what = "threshold 5 without scene cuts",
         .input = [](auto& p) { p.dwSceneCutThrd = 5; },
         .corrected = [](auto& p) { p.dwSceneCutThrd = 50; },
         .mask = kIds},
        {.what = "threshold 5",
         .input = [](auto& p) { p.dwSceneCutThrd = 5, p.dwQFlag = 0x47200000; },
         .corrected = [](auto& p) { p.dwSceneCutThrd = 10; },
         .mask = kSceneCut | kIds},
        {.what = "threshold 10",
         .input = [](auto& p) { p.dwSceneCutThrd = 10, p.dwQFlag = 0x47200000; },
         .corrected = nullptr,
         .mask = kIds},
        {.what = "threshold 95",
         .input = [](auto& p) { p.dwSceneCutThrd = 95, p.dwQFlag = 0x47200000; },
         .corrected = [](auto& p) { p.dwSceneCutThrd = 90; },
         .mask = kSceneCut | kIds},
        {.what = "threshold 0",
         .input = [](auto& p) { p.dwSceneCutThrd = 0, p.dwQFlag = 0x47200000; },
         .corrected = [](auto& p) { p.dwSceneCutThrd = 50; },
         .mask = kSceneCut | kIds},
        // Key-frame interval.
        {.what = "interval swapped",
         .input = [](auto& p) { p.dwMinGop = 400, p.dwMaxGop = 300; },
         .corrected = [](auto& p) { p.dwMinGop = 300, p.dwMaxGop = 400; },
         .mask = kGop | kIds},
        {.what = "interval 3 to 0",
         .input = [](auto& p) { p.dwMinGop = 3, p.dwMaxGop = 0; },
         .corrected = [](auto& p) { p.dwMinGop = 5, p.dwMaxGop = 300; },
         .mask = kGop | kIds},
        {.what = "interval to 10001",
         .input = [](auto& p) { p.dwMaxGop = 10001; },
         .corrected = [](auto& p) { p.dwMaxGop = 10000; },
         .mask = kGop | kIds},
        // B-VOP counts.
        {.what = "counts without B-VOPs",
         .input = [](auto& p) { p.dwMaxBVop = 7, p.dwMinBVop = 3; },
         .corrected = [](auto& p) { p.dwMaxBVop = 1, p.dwMinBVop = 0; },
         .mask = kIds},
        {.what = "at least 9 of 7",
         .input = [](auto& p) { p.dwEncFlag = 0x380D, p.dwMaxBVop = 7, p.dwMinBVop = 9; },
         .corrected = [](auto& p) { p.dwMinBVop = 7, p.objType = 17; },
         .mask = kBVops | kIds},
        {.what = "at least -2 of 40",
         .input = [](auto& p) { p.dwEncFlag = 0x380D, p.dwMaxBVop = 40, p.dwMinBVop = -2; },
         .corrected = [](auto& p) { p.dwMaxBVop = 31, p.dwMinBVop = 1, p.objType = 17; },
         .mask = kBVops | kIds},
        {.what = "at least 0 of 0",
         .input = [](auto& p) { p.dwEncFlag = 0x380D, p.dwMaxBVop = 0, p.dwMinBVop = 0; },
         .corrected = [](auto& p) { p.dwMaxBVop = 1, p.objType = 17; },
         .mask = kBVops | kIds},
        // Aspect ratio and video signal.
        {.what = "aspect 16:11",
         .input = [](auto& p) { p.dwAspectWidth = 16, p.dwAspectHeight = 11; },
         .corrected = nullptr,
         .mask = kIds},
        {.what = "aspect 32:22",
         .input = [](auto& p) { p.dwAspectWidth = 32, p.dwAspectHeight = 22; },
         .corrected = nullptr,
         .mask = kIds},
        {.what = "aspect 300:2",
         .input = [](auto& p) { p.dwAspectWidth = 300, p.dwAspectHeight = 2; },
         .corrected = [](auto& p) { p.dwAspectWidth = 150, p.dwAspectHeight = 1; },
         .mask = kVideoSignal | kIds},
        {.what = "aspect 4:12",
         .input = [](auto& p) { p.dwAspectWidth = 4, p.dwAspectHeight = 12; },
         .corrected = [](auto& p) { p.dwAspectWidth = 1, p.dwAspectHeight = 3; },
         .mask = kVideoSignal | kIds},
        {.what = "aspect 510:4",
         .input = [](auto& p) { p.dwAspectWidth = 510, p.dwAspectHeight = 4; },
         .corrected = [](auto& p) { p.dwAspectWidth = 255, p.dwAspectHeight = 2; },
         .mask = kVideoSignal | kIds},
        {.what = "aspect 600:1",
         .input = [](auto& p) { p.dwAspectWidth = 600, p.dwAspectHeight = 1; },
         .corrected = [](auto& p) { p.dwAspectWidth = 1; },
         .mask = kVideoSignal | kIds},
        {.what = "aspect 256:1",
         .input = [](auto& p) { p.dwAspectWidth = 256, p.dwAspectHeight = 1; },
         .corrected = [](auto& p) { p.dwAspectWidth = 1; },
         .mask = kVideoSignal | kIds},
        {.what = "aspect 1:256",
         .input = [](auto& p) { p.dwAspectWidth = 1, p.dwAspectHeight = 256; },
         .corrected = [](auto& p) { p.dwAspectHeight = 1; },
         .mask = kVideoSignal | kIds},
        {.what = "aspect 255:1",
         .input = [](auto& p) { p.dwAspectWidth = 255, p.dwAspectHeight = 1; },
         .corrected = nullptr,
         .mask = kIds},
        {.what = "aspect 0:5",
         .input = [](auto& p) { p.dwAspectWidth = 0, p.dwAspectHeight = 5; },
         .corrected = [](auto& p) { p.dwAspectWidth = 1, p.dwAspectHeight = 1; },
         .mask = kVideoSignal | kIds},
        {.what = "codes at their last values",
         .input = [](auto& p) { p.videoFmt = 6, p.videoRange = 2, p.colour = 8, p.xfer = 10, p.matCoefs = 7; },
         .corrected = nullptr,
         .mask = kIds},
        {.what = "codes past their last values",
         .input = [](auto& p) { p.videoFmt = 7, p.videoRange = 3, p.colour = 9, p.xfer = 11, p.matCoefs = 8; },
         .corrected = [](auto& p) { p.videoFmt = 6, p.videoRange = 1, p.colour = 1, p.xfer = 1, p.matCoefs = 1; },
         .mask = kVideoSignal | kIds},
        {.what = "reserved codes",
         .input = [](auto& p) { p.videoFmt = 0, p.videoRange = 0, p.colour = 3, p.xfer = 3, p.matCoefs = 3; },
         .corrected = [](auto& p) { p.videoFmt = 6, p.videoRange = 1, p.colour = 1, p.xfer = 1, p.matCoefs = 1; },
         .mask = kVideoSignal | kIds},
        // Stream identification.
        {.what = "a Simple level with B-VOPs",
         .input = [](auto& p) { p.profileLevel = 1, p.dwEncFlag = 0x380D; },
         .corrected = [](auto& p) { p.profileLevel = 0xF5, p.objType = 17; },
         .mask = kIds},
        {.what = "a Simple level",
         .input = [](auto& p) { valid_ids(p), p.profileLevel = 1; },
         .corrected = nullptr,
         .mask = 0},
        {.what = "an unknown level",
         .input = [](auto& p) { valid_ids(p), p.profileLevel = 0xF6; },
         .corrected = [](auto& p) { p.profileLevel = 0xF5; },
         .mask = kStreamInfos},
        {.what = "level 3b",
         .input = [](auto& p) { valid_ids(p), p.profileLevel = 0xF7; },
         .corrected = nullptr,
         .mask = 0},
        {.what = "global motion",
         .input = [](auto& p) { valid_ids(p), p.dwEncFlag = 0x7805; },
         .corrected = [](auto& p) { p.objType = 17, p.dwVolVerId = 5; },
         .mask = kStreamInfos},
        {.what = "global motion with layer version 4",
         .input = [](auto& p) { valid_ids(p), p.dwEncFlag = 0x7805, p.dwVolVerId = 4, p.objType = 17; },
         .corrected = nullptr,
         .mask = 0},
        {.what = "an unknown object type",
         .input = [](auto& p) { valid_ids(p), p.objType = 5; },
         .corrected = [](auto& p) { p.objType = 1; },
         .mask = kStreamInfos},
        {.what = "unknown versions",
         .input = [](auto& p) { valid_ids(p), p.dwVisObjVerId = 3, p.dwVolVerId = 3; },
         .corrected = [](auto& p) { p.dwVisObjVerId = 0, p.dwVolVerId = 1; },
         .mask = kStreamInfos},
        {.what = "identifiers past their ranges",
         .input = [](auto& p) { valid_ids(p), p.dwVoId = 32, p.dwVolId = 16; },
         .corrected = [](auto& p) { p.dwVoId = 0, p.dwVolId = 0; },
         .mask = kStreamInfos},
        {.what = "identifiers at their last values",
         .input = [](auto& p) { valid_ids(p), p.dwVoId = 31, p.dwVolId = 15; },
         .corrected = nullptr,
         .mask = 0},
        {.what = "priorities",
         .input = [](auto& p) { valid_ids(p), p.dwVisObjPriority = 9, p.dwVolPriority = 0; },
         .corrected = [](auto& p) { p.dwVisObjPriority = 7, p.dwVolPriority = 1; },
         .mask = kStreamInfos},
        {.what = "priorities below",
         .input = [](auto& p) { valid_ids(p), p.dwVisObjPriority = -1, p.dwVolPriority = 8; },
         .corrected = [](auto& p) { p.dwVisObjPriority = 0, p.dwVolPriority = 7; },
         .mask = kStreamInfos},
        // Bit rates; the VBV buffer follows the rate outside mode 2.
        {.what = "CBR at 1000100",
         .input = [](auto& p) { cbr(p), p.dwBitRate = 1000100; },
         .corrected = [](auto& p) { p.dwBitRate = 1000000; },
         .mask = kBitRates | kIds},
        {.what = "CBR at 1000200, a half",
         .input = [](auto& p) { cbr(p), p.dwBitRate = 1000200; },
         .corrected = [](auto& p) { p.dwBitRate = 1000400; },
         .mask = kBitRates | kIds},
        {.what = "CBR at 1000199",
         .input = [](auto& p) { cbr(p), p.dwBitRate = 1000199; },
         .corrected = [](auto& p) { p.dwBitRate = 1000000; },
         .mask = kBitRates | kIds},
        {.what = "VBR at 1000100",
         .input = [](auto& p) { p.dwBitRate = 1000100; },
         .corrected = [](auto& p) { p.sdwVbvBufSize = 1249280, p.sdwVbvOccupancy = 412256; },
         .mask = kIds},
        {.what = "rate 0",
         .input = [](auto& p) { p.dwBitRate = 0; },
         .corrected = [](auto& p) { p.dwBitRate = 800000; },
         .mask = kBitRates | kIds},
        {.what = "rate 9999",
         .input = [](auto& p) { p.dwBitRate = 9999; },
         .corrected = [](auto& p) { p.dwBitRate = 10000, p.sdwVbvBufSize = 12288, p.sdwVbvOccupancy = 4048; },
         .mask = kBitRates | kIds},
        {.what = "rate 20000000",
         .input = [](auto& p) { p.dwBitRate = 20000000; },
         .corrected = [](auto& p) { p.dwBitRate = 15000000, p.sdwVbvBufSize = 18749440, p.sdwVbvOccupancy = 6187312; },
         .mask = kBitRates | kIds},
        {.what = "ABR with a low peak",
         .input = [](auto& p) { p.rcMode = 3, p.dwBitRate = 1000000, p.dwPeakBitRate = 700000; },
         .corrected = [](auto& p) { p.dwPeakBitRate = 1333333, p.sdwVbvBufSize = 1249280, p.sdwVbvOccupancy = 412256; },
         .mask = kBitRates | kIds},
        {.what = "ABR with a peak of three quarters",
         .input = [](auto& p) { p.rcMode = 3, p.dwBitRate = 1200000, p.dwPeakBitRate = 900000; },
         .corrected = [](auto& p) { p.dwPeakBitRate = 1600000, p.sdwVbvBufSize = 1499136, p.sdwVbvOccupancy = 494712; },
         .mask = kBitRates | kIds},
        {.what = "ABR with a peak above",
         .input = [](auto& p) { p.rcMode = 3, p.dwBitRate = 1200000, p.dwPeakBitRate = 900001; },
         .corrected = [](auto& p) { p.sdwVbvBufSize = 1499136, p.sdwVbvOccupancy = 494712; },
         .mask = kIds},
        {.what = "ABR without a peak",
         .input = [](auto& p) { p.rcMode = 3, p.dwPeakBitRate = -5; },
         .corrected = nullptr,
         .mask = kIds},
        {.what = "VBR with a low peak",
         .input = [](auto& p) { p.dwPeakBitRate = 700000, p.dwBitRate = 1000000; },
         .corrected = [](auto& p) { p.sdwVbvBufSize = 1249280, p.sdwVbvOccupancy = 412256; },
         .mask = kIds},
        {.what = "peak 0",
         .input = [](auto& p) { p.dwPeakBitRate = 0; },
         .corrected = [](auto& p) { p.dwPeakBitRate = -1; },
         .mask = kBitRates | kIds},
        {.what = "peak 5000",
         .input = [](auto& p) { p.dwPeakBitRate = 5000; },
         .corrected = [](auto& p) { p.dwPeakBitRate = 10000; },
         .mask = kBitRates | kIds},
        {.what = "peak 20000000",
         .input = [](auto& p) { p.dwPeakBitRate = 20000000; },
         .corrected = [](auto& p) { p.dwPeakBitRate = 15000000; },
         .mask = kBitRates | kIds},
        {.what = "3000000 frames",
         .input = [](auto& p) { p.dwTotalFrameNb = 3000000; },
         .corrected = [](auto& p) { p.dwTotalFrameNb = 2000000; },
         .mask = kBitRates | kIds},
        {.what = "2000000 frames",
         .input = [](auto& p) { p.dwTotalFrameNb = 2000000; },
         .corrected = nullptr,
         .mask = kIds},
        // VBV buffer in mode 2.
        {.what = "buffer 100000",
         .input = [](auto& p) { cbr(p), p.sdwVbvBufSize = 100000, p.sdwVbvOccupancy = 200000; },
         .corrected = [](auto& p) { p.sdwVbvBufSize = 100352, p.sdwVbvOccupancy = 33112; },
         .mask = kVbv | kIds},
        {.what = "occupancy 50005",
         .input = [](auto& p) { cbr(p), p.sdwVbvOccupancy = 50005; },
         .corrected = [](auto& p) { p.sdwVbvOccupancy = 50000; },
         .mask = kVbv | kIds},
        {.what = "a full buffer",
         .input = [](auto& p) { cbr(p), p.sdwVbvOccupancy = 999424; },
         .corrected = nullptr,
         .mask = kIds},
        {.what = "more than full",
         .input = [](auto& p) { cbr(p), p.sdwVbvOccupancy = 999432; },
         .corrected = [](auto& p) { p.sdwVbvOccupancy = 329808; },
         .mask = kVbv | kIds},
        {.what = "buffer 1000",
         .input = [](auto& p) { cbr(p), p.sdwVbvBufSize = 1000, p.sdwVbvOccupancy = 0; },
         .corrected = [](auto& p) { p.sdwVbvBufSize = 2048, p.sdwVbvOccupancy = 672; },
         .mask = kVbv | kIds},
        {.what = "buffer -5",
         .input = [](auto& p) { cbr(p), p.sdwVbvBufSize = -5; },
         .corrected = [](auto& p) { p.sdwVbvBufSize = 999424; },
         .mask = kVbv | kIds},
        {.what = "no buffer at 1000000",
         .input = [](auto& p) { p.rcMode = 2, p.dwBitRate = 1000000; },
         .corrected = [](auto& p) { p.sdwVbvBufSize = 1249280, p.sdwVbvOccupancy = 412256; },
         .mask = kVbv | kIds},
        // Psycho-visual level and video packets.
        {.what = "psycho-visual -1",
         .input = [](auto& p) { p.dwPsyLevel = -1; },
         .corrected = [](auto& p) { p.dwPsyLevel = 0; },
         .mask = kPsyLevel | kIds},
        {.what = "psycho-visual 3",
         .input = [](auto& p) { p.dwPsyLevel = 3; },
         .corrected = [](auto& p) { p.dwPsyLevel = 2; },
         .mask = kPsyLevel | kIds},
        {.what = "psycho-visual 2", .input = [](auto& p) { p.dwPsyLevel = 2; }, .corrected = nullptr, .mask = kIds},
        {.what = "packets of 0",
         .input = [](auto& p) { p.dwVpLen = 0; },
         .corrected = [](auto& p) { p.dwVpLen = 2048; },
         .mask = kVpLen | kIds},
        {.what = "packets of 63",
         .input = [](auto& p) { p.dwVpLen = 63; },
         .corrected = [](auto& p) { p.dwVpLen = 64; },
         .mask = kVpLen | kIds},
        {.what = "packets of 4096",
         .input = [](auto& p) { p.dwVpLen = 4096; },
         .corrected = [](auto& p) { p.dwVpLen = 2048; },
         .mask = kVpLen | kIds},
        {.what = "packets of 64", .input = [](auto& p) { p.dwVpLen = 64; }, .corrected = nullptr, .mask = kIds},
    };
    // The rows are independent, since both blocks are rebuilt each time, and a failing row does
    // not stop the others.
    for (const CheckCase& row : kCases) {
        OLE_IVRA_PARAMS p, want;
        // The blocks are copied as raw bytes because they are later compared as raw bytes;
        // member-wise assignment need not carry over padding.
        std::memcpy(&p, &ASP_DEFAULT_PARAMS, sizeof p);
        row.input(p);
        if (row.mask == kRefused) {
            // A refused block is expected exactly as it came, so the copy is made after the input
            // edit and before the call. The settled default would be wrong here, because a refusal
            // derives neither dwMbWidth nor the VBV buffer.
            want = p;
        } else {
            std::memcpy(&want, &kSettledDefault, sizeof want);
            // The input goes on top of the settled default and before the corrections. In the
            // other order it would overwrite the corrected values with the faulty ones. This step
            // also keeps accepted inputs: a given dwMbWidth of 7 replaces the derived 22 in the
            // expected block, and the row needs no correction.
            row.input(want);
            if (row.corrected) row.corrected(want);
        }
        EXPECT_EQ(asp_validate_params(&p), row.mask) << row.what;
        // Uses EXPECT_TRUE on a comparison and not EXPECT_EQ, so that a failure prints the short
        // list from changed_words and not two complete byte dumps. The list is only built when the
        // comparison fails.
        EXPECT_TRUE(record_bytes(p) == record_bytes(want)) << row.what << ":" << changed_words(p, want);
    }
}

}  // namespace
