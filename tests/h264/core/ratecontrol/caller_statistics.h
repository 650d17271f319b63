// What the encoder tests give it as a caller: a parameter block for a small clip, and a statistics store in memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "h264/orbu.h"
#include "tests/support/preset_params.h"

namespace orbu::testing {

// The preset at the given size, 25 pictures per second.
inline orbu_params clip_params(int width, int height, int rate_mode, int32_t bit_rate) {
    orbu_params p = preset_at(width, height);
    p.nFrameRateNum = 25;
    p.nFrameRateDen = 1;
    p.RateMode = rate_mode;
    p.nBitRate = bit_rate;
    return p;
}

// A caller's store for two-pass statistics, counting its transfers.
struct caller_statistics {
    std::vector<uint8_t> bytes;
    int writes = 0;
    int reads = 0;

    static int32_t write(void* data, int32_t length, int32_t offset, void* context) {
        auto& store = *static_cast<caller_statistics*>(context);
        ++store.writes;
        if (data == nullptr || length < 0 || offset < 0) return 0;
        const size_t end = size_t(offset) + size_t(length);
        if (store.bytes.size() < end) store.bytes.resize(end);
        std::memcpy(store.bytes.data() + offset, data, size_t(length));
        return length;
    }
    static int32_t read(void* data, int32_t length, int32_t offset, void* context) {
        auto& store = *static_cast<caller_statistics*>(context);
        ++store.reads;
        if (data == nullptr || length < 0 || offset < 0 || size_t(offset) >= store.bytes.size()) return 0;
        const size_t n = std::min(size_t(length), store.bytes.size() - size_t(offset));
        std::memcpy(data, store.bytes.data() + offset, n);
        return int32_t(n);
    }

    void attach_writer(orbu_params& p) {
        p.pStatsWriteCallback = write;
        p.pStatsWriteContext = this;
    }
    void attach_reader(orbu_params& p) {
        p.pStatsReadCallback = read;
        p.pStatsReadContext = this;
    }
};

}  // namespace orbu::testing
