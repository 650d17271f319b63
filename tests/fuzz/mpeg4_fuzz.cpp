// Drives the MPEG-4 parameter check and the two-pass statistics with what the fuzzer makes up. A checked block must
// hold every range that the block's declaration promises, and checking it again must leave it as it is.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "mpeg4/asp_params.h"
#include "mpeg4/two_pass_stats.h"

namespace {

struct statistics_source {
    std::vector<uint8_t> bytes;
};

int32_t read_statistics(void* buffer, uint32_t length, uint32_t offset, void* context) {
    auto& source = *static_cast<statistics_source*>(context);
    if (offset >= source.bytes.size()) return 0;
    const size_t n = std::min<size_t>(length, source.bytes.size() - offset);
    std::memcpy(buffer, source.bytes.data() + offset, n);
    return int32_t(n);
}

int32_t write_nothing(void*, uint32_t length, uint32_t, void*) { return int32_t(length); }

bool in(int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; }

// Stops the run with the broken promise in the log.
#define REQUIRE(condition)                                                        \
    do {                                                                          \
        if (!(condition)) {                                                       \
            std::fprintf(stderr, "broken: %s (line %d)\n", #condition, __LINE__); \
            __builtin_trap();                                                     \
        }                                                                         \
    } while (false)

bool power_of_two_range(uint32_t range) { return in(range, 16, 1024) && (range & (range - 1)) == 0; }

void check_ranges(const OLE_IVRA_PARAMS& p) {
    REQUIRE(in(p.dwWidth, 16, 8176) && in(p.dwHeight, 16, 8176));
    REQUIRE(in(p.dwTimeIncRes, 1, 65535) && p.dwTimeInc >= 1);
    REQUIRE(in(p.dwAspectWidth, 1, 255) && in(p.dwAspectHeight, 1, 255));
    REQUIRE(in(p.videoFmt, 1, 6) && in(p.videoRange, 1, 2));
    REQUIRE(in(p.dwQuant, 1, 31) && in(p.dwMaxQuant, 1, 31) && in(p.dwMinQuant, 1, p.dwMaxQuant));
    REQUIRE(in(p.dwMaxGop, 5, 10000) && in(p.dwMinGop, 5, p.dwMaxGop));
    REQUIRE(in(p.dwBitRate, 10000, 15000000));
    REQUIRE(p.dwPeakBitRate < 0 || in(p.dwPeakBitRate, 10000, 20000000));
    REQUIRE(in(p.dwSceneCutThrd, 10, 90));
    REQUIRE(in(p.dwVpLen, 64, 2048));
    REQUIRE(in(p.dwMaxBVop, 1, 31) && in(p.dwMinBVop, 0, p.dwMaxBVop));
    REQUIRE(p.dwTotalFrameNb <= 2000000);
    REQUIRE(p.sdwVbvBufSize > 0 && p.sdwVbvBufSize % 2048 == 0);
    REQUIRE(p.sdwVbvOccupancy % 8 == 0 && in(p.sdwVbvOccupancy, 8, p.sdwVbvBufSize));
    REQUIRE((p.dwEncFlag & ASP_ENC_INTER_TOOLS) ? power_of_two_range(p.dwMaxMvRange)
                                                : p.dwMaxMvRange == 0 || power_of_two_range(p.dwMaxMvRange));
}

void fuzz_params(FuzzedDataProvider& input, statistics_source& source) {
    OLE_IVRA_PARAMS params = ASP_DEFAULT_PARAMS;
    if (input.ConsumeBool()) {
        std::vector<uint8_t> raw = input.ConsumeBytes<uint8_t>(sizeof params);
        if (!raw.empty()) std::memcpy(&params, raw.data(), raw.size());
    } else {
        for (int i = input.ConsumeIntegralInRange(0, 16); i > 0; --i) {
            const size_t at = input.ConsumeIntegralInRange<size_t>(0, sizeof params / 4 - 1);
            const int32_t value =
                input.ConsumeBool() ? input.ConsumeIntegralInRange(-2, 40) : input.ConsumeIntegral<int32_t>();
            std::memcpy(reinterpret_cast<uint8_t*>(&params) + at * 4, &value, 4);
        }
    }
    if (input.ConsumeIntegralInRange(0, 7)) params.dwSize = sizeof params;
    params.statsWriteCallback = input.ConsumeBool() ? write_nothing : nullptr;
    params.statsWriteContext = nullptr;
    params.statsReadCallback = input.ConsumeBool() ? read_statistics : nullptr;
    params.statsReadContext = &source;

    const OLE_IVRA_PARAMS before = params;
    const int32_t result = asp_validate_params(&params);
    if (result == ASP_PARAMS_REFUSED) {
        REQUIRE(std::memcmp(&before, &params, sizeof params) == 0);  // a refusal touches nothing
        return;
    }
    check_ranges(params);
    // Some fields are reported whenever they hold 0, so only the block itself must come back unchanged. Three rules
    // are not fixed points by design: halved aspect terms may reduce further, a priority clamped up to 0 then takes
    // the default for 0, and a peak raised above the rate's ceiling is clamped to it.
    OLE_IVRA_PARAMS again = params;
    REQUIRE(asp_validate_params(&again) != ASP_PARAMS_REFUSED);
    again.dwAspectWidth = params.dwAspectWidth;
    again.dwAspectHeight = params.dwAspectHeight;
    again.dwVisObjPriority = params.dwVisObjPriority;
    again.dwVolPriority = params.dwVolPriority;
    again.dwPeakBitRate = params.dwPeakBitRate;
    for (size_t at = 0; at < sizeof params; at += 4)
        if (std::memcmp(reinterpret_cast<const uint8_t*>(&again) + at, reinterpret_cast<const uint8_t*>(&params) + at,
                        4))
            std::fprintf(stderr, "the second check changes the word at offset %zu\n", at);
    REQUIRE(std::memcmp(&again, &params, sizeof params) == 0);

    if (params.statsReadCallback != nullptr) asp_stats_read_params(&params);
}

void fuzz_statistics(FuzzedDataProvider& input) {
    auto record = std::make_unique<asp_stats_record>();
    std::memset(record.get(), 0, sizeof *record);
    // Either the input as it comes, or a record whose check word is right, so that the fields' checks are reached.
    std::vector<uint8_t> raw = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 512));
    const size_t at = input.ConsumeIntegralInRange<size_t>(0, sizeof *record - 1);
    if (!raw.empty())
        std::memcpy(reinterpret_cast<uint8_t*>(record.get()) + at, raw.data(),
                    std::min(raw.size(), sizeof *record - at));
    if (input.ConsumeBool()) {
        record->version = ASP_STATS_VERSION;
        record->pictures = input.ConsumeIntegral<int32_t>();
        record->per_bucket = input.ConsumeIntegralInRange(-1, 100);
        record->buckets = input.ConsumeIntegralInRange(-1, ASP_STATS_CELLS + 1);
        record->mean_quality = input.ConsumeIntegralInRange(0, 3200);
        record->total = input.ConsumeIntegral<int32_t>();
        record->check = 0;
        record->check = asp_stats_check_word(record.get());
    }
    auto stats = std::make_unique<asp_stats>();
    std::memset(stats.get(), 0, sizeof *stats);
    if (asp_stats_load(stats.get(), record.get()) == 0) return;
    for (int i = input.ConsumeIntegralInRange(0, 200); i > 0; --i) {
        // A coded picture's size in bits, as the rate control books it: up to 2 MB.
        asp_stats_advance(stats.get(), input.ConsumeIntegralInRange(0, 1 << 24));
        REQUIRE(in(stats->quality, 0, 3100));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    statistics_source source;
    source.bytes = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange(0, 400));
    if (input.ConsumeBool())
        fuzz_params(input, source);
    else
        fuzz_statistics(input);
    return 0;
}
