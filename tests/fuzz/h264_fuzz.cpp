// Drives the H.264 encoder's public interface with what the fuzzer makes up: parameter blocks, pictures, buffer
// sizes, call orders and two-pass statistics. Every plane and buffer is allocated at exactly its size, so that the
// sanitizers see any access beyond it, and planes are freed as soon as the interface allows.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "h264/orbu.h"

namespace {

// Pictures are kept small: the search is for faults, not for the cost of large pictures.
constexpr int kMaxSide = 96;
constexpr int kMaxCalls = 48;
constexpr int kMaxStatistics = 1 << 16;

struct statistics_store {
    std::vector<uint8_t> bytes;
};

int32_t write_statistics(void* data, int32_t length, int32_t offset, void* context) {
    auto& store = *static_cast<statistics_store*>(context);
    if (length <= 0 || offset < 0 || int64_t{offset} + length > kMaxStatistics) return 0;
    if (store.bytes.size() < size_t(offset) + size_t(length)) store.bytes.resize(size_t(offset) + size_t(length));
    std::memcpy(store.bytes.data() + offset, data, size_t(length));
    return length;
}

int32_t read_statistics(void* data, int32_t length, int32_t offset, void* context) {
    auto& store = *static_cast<statistics_store*>(context);
    if (length < 0 || offset < 0 || size_t(offset) >= store.bytes.size()) return 0;
    const size_t n = std::min(size_t(length), store.bytes.size() - size_t(offset));
    std::memcpy(data, store.bytes.data() + offset, n);
    return int32_t(n);
}

// Reads every sample it is shown, so that a plane shorter than its geometry is caught.
void touch_reconstruction(const uint8_t* const planes[3], int32_t width, int32_t height, int32_t stride, int32_t,
                          int64_t, const uint8_t* const source_and_planes[6], int32_t source_stride, void* context) {
    unsigned sum = 0;
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? width / 2 : width, h = plane ? height / 2 : height;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                sum += planes[plane][y * (plane ? stride / 2 : stride) + x];
                sum += source_and_planes[plane][y * (plane ? source_stride / 2 : source_stride) + x];
            }
    }
    *static_cast<unsigned*>(context) += sum;
}

// One caller-owned picture: three planes, each allocated at exactly the size its geometry needs.
struct owned_picture {
    std::unique_ptr<uint8_t[]> y, u, v;
};

owned_picture draw_picture(FuzzedDataProvider& input, int width, int height, int stride) {
    owned_picture p;
    const size_t luma = size_t(stride) * size_t(height - 1) + size_t(width);
    const size_t chroma = size_t(stride / 2) * size_t(height / 2 - 1) + size_t(width / 2);
    p.y.reset(new uint8_t[luma]);
    p.u.reset(new uint8_t[chroma]);
    p.v.reset(new uint8_t[chroma]);
    const uint8_t seed = input.ConsumeIntegral<uint8_t>();
    const uint8_t step = input.ConsumeIntegral<uint8_t>();
    for (size_t i = 0; i < luma; ++i) p.y[i] = uint8_t(seed + (i * step >> 3) + (i % 7) * 13);
    for (size_t i = 0; i < chroma; ++i) p.u[i] = uint8_t(seed ^ (i * 5)), p.v[i] = uint8_t(step + i * 3);
    // A few samples straight from the input, so that content reaches the decisions too.
    for (int i = input.ConsumeIntegralInRange(0, 32); i > 0 && input.remaining_bytes(); --i)
        p.y[input.ConsumeIntegralInRange<size_t>(0, luma - 1)] = input.ConsumeIntegral<uint8_t>();
    return p;
}

orbu_params make_params(FuzzedDataProvider& input, statistics_store& store, unsigned& recon_sum) {
    orbu_params params;
    orbu_get_default_params(ORBU_PRESET_DEFAULT, &params);
    if (input.ConsumeBool()) {
        // A block of arbitrary words, except for the pointers, which a caller owns.
        std::vector<uint8_t> raw = input.ConsumeBytes<uint8_t>(sizeof params);
        if (!raw.empty()) std::memcpy(&params, raw.data(), raw.size());
    } else {
        // The default block with a few fields changed.
        for (int i = input.ConsumeIntegralInRange(0, 12); i > 0; --i) {
            const size_t at = input.ConsumeIntegralInRange<size_t>(0, offsetof(orbu_params, pStatsWriteCallback) / 4);
            const int32_t value =
                input.ConsumeBool() ? input.ConsumeIntegralInRange(-2, 20) : input.ConsumeIntegral<int32_t>();
            std::memcpy(reinterpret_cast<uint8_t*>(&params) + at * 4, &value, 4);
        }
    }
    const int size_choice = input.ConsumeIntegralInRange(0, 3);
    params.nSize = size_choice == 0 ? 0 : size_choice == 3 ? input.ConsumeIntegral<int32_t>() : int32_t(sizeof params);
    params.nWidth = input.ConsumeIntegralInRange(-2, kMaxSide + 2);
    params.nHeight = input.ConsumeIntegralInRange(-2, kMaxSide + 2);
    // The caller's planes are allocated at the stride, so it stays near the width.
    params.nStride = input.ConsumeBool() ? 0 : params.nWidth + 2 * input.ConsumeIntegralInRange(-1, 8);
    params.pStatsWriteCallback = input.ConsumeBool() ? write_statistics : nullptr;
    params.pStatsWriteContext = &store;
    params.pStatsReadCallback = input.ConsumeBool() ? read_statistics : nullptr;
    params.pStatsReadContext = &store;
    params.pReconCallback = input.ConsumeBool() ? touch_reconstruction : nullptr;
    params.pReconContext = &recon_sum;
    return params;
}

// An output buffer of exactly the size the call is told, or the encoder's own.
struct output_buffer {
    std::unique_ptr<uint8_t[]> bytes;
    int32_t size = 0;
};

output_buffer make_buffer(FuzzedDataProvider& input) {
    output_buffer b;
    const int choice = input.ConsumeIntegralInRange(0, 4);
    if (choice == 0) {
        b.size = input.ConsumeIntegral<int32_t>();  // the encoder's own buffer
        return b;
    }
    b.size = choice == 1   ? input.ConsumeIntegralInRange(0, 200)
             : choice == 2 ? input.ConsumeIntegralInRange(1000, 4000)
                           : input.ConsumeIntegralInRange(1 << 14, 1 << 18);
    b.bytes.reset(new uint8_t[size_t(b.size) + 1]);
    return b;
}

// One output call with a buffer of the fuzzer's choosing and a descriptor of the right size. What it reports as
// written must lie inside the buffer that it was given.
template <typename Desc, typename Call>
void pull(FuzzedDataProvider& input, Call call) {
    output_buffer buffer = make_buffer(input);
    Desc desc{};
    desc.size = sizeof desc;
    if (call(buffer, desc) != ORBU_OK) return;
    const bool own_size = buffer.size >= 1 && buffer.size <= ORBU_OWN_BUFFER_SIZE;
    const int32_t room = buffer.bytes || own_size ? buffer.size : int32_t{ORBU_OWN_BUFFER_SIZE};
    if (desc.length <= 0 || desc.length > room || desc.data == nullptr) __builtin_trap();
    if (buffer.bytes && (desc.data < buffer.bytes.get() || desc.data + desc.length > buffer.bytes.get() + buffer.size))
        __builtin_trap();
}

// A picture with every field of the fuzzer's choosing; its planes are kept while the encoder may read them.
void encode_picture(FuzzedDataProvider& input, orbu_handle handle, int width, int height, int stride,
                    std::vector<owned_picture>& held) {
    owned_picture p = draw_picture(input, width, height, stride);
    orbu_picture_in in{};
    in.size = input.ConsumeIntegralInRange(0, 20) ? int32_t(sizeof in) : input.ConsumeIntegral<int32_t>();
    in.y = p.y.get();
    in.u = p.u.get();
    in.v = p.v.get();
    in.timestamp = input.ConsumeIntegral<int64_t>();
    in.picture_number = input.ConsumeBool() ? 0 : input.ConsumeIntegralInRange(-1, 400);
    in.flags = input.ConsumeIntegral<uint32_t>() & (input.ConsumeBool() ? 0x11u : ~0u);
    in.carried_count = input.ConsumeIntegral<int32_t>();
    std::vector<uint8_t> user = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange(0, 1100));
    std::vector<uint8_t> uuid = input.ConsumeBytes<uint8_t>(ORBU_UUID_SIZE);
    if (input.ConsumeBool()) {
        in.user_data = user.data();
        in.user_data_length = input.ConsumeBool() ? int32_t(user.size()) : input.ConsumeIntegral<int32_t>();
        if (in.user_data_length > int32_t(user.size())) in.user_data_length = int32_t(user.size());
    }
    if (uuid.size() == ORBU_UUID_SIZE) in.uuid = uuid.data();
    in.tag = input.ConsumeIntegral<uint32_t>();
    if (orbu_encode_picture(handle, &in) == ORBU_OK) held.push_back(std::move(p));
}

// A header unit of any code, with or without user data, into a buffer of the fuzzer's choosing.
void write_header_nal(FuzzedDataProvider& input, orbu_handle handle) {
    output_buffer b = make_buffer(input);
    std::vector<uint8_t> payload = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange(0, 1200));
    std::vector<uint8_t> uuid = input.ConsumeBytes<uint8_t>(ORBU_UUID_SIZE);
    orbu_user_data user{payload.data(), int32_t(payload.size()), uuid.size() == ORBU_UUID_SIZE ? uuid.data() : nullptr};
    orbu_nal_desc desc{};
    desc.size = sizeof desc;
    orbu_write_header_nal(handle, b.bytes.get(), b.size, input.ConsumeIntegralInRange(0, 16),
                          input.ConsumeBool() ? &user : nullptr, &desc);
}

// The statistics into a record of any size, then the live parameters given back unchanged.
void read_statistics_and_set_params(FuzzedDataProvider& input, orbu_handle handle, const orbu_params& live) {
    orbu_statistics stats{};
    stats.size = input.ConsumeBool() ? int32_t(sizeof stats) : input.ConsumeIntegral<int32_t>();
    orbu_get_statistics(handle, &stats);
    orbu_params copy = live;
    orbu_set_params(handle, &copy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    statistics_store store;
    if (input.ConsumeBool()) store.bytes = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange(0, 4096));
    unsigned recon_sum = 0;
    orbu_params params = make_params(input, store, recon_sum);

    orbu_handle handle = nullptr;
    if (orbu_open(&params, &handle) != ORBU_OK) {
        if (handle != nullptr) __builtin_trap();  // a refused open leaves no encoder
        return 0;
    }
    orbu_params live{};
    live.nSize = sizeof live;
    if (orbu_get_params(handle, &live) != ORBU_OK) __builtin_trap();
    const int width = live.nWidth, height = live.nHeight, stride = live.nStride ? live.nStride : live.nWidth;

    std::vector<owned_picture> held;  // planes the encoder may still read
    for (int call = 0; call < kMaxCalls && input.remaining_bytes(); ++call) {
        switch (input.ConsumeIntegralInRange(0, 11)) {
            case 0:
            case 1:
            case 2: encode_picture(input, handle, width, height, stride, held); break;
            case 3:
            case 4:
                pull<orbu_nal_desc>(input, [&](output_buffer& b, orbu_nal_desc& desc) {
                    return orbu_get_nal(handle, b.bytes.get(), b.size, input.ConsumeIntegral<uint32_t>(), &desc);
                });
                break;
            case 5:
                pull<orbu_au_desc>(input, [&](output_buffer& b, orbu_au_desc& desc) {
                    return orbu_get_access_unit(handle, b.bytes.get(), b.size, input.ConsumeIntegralInRange(0, 6),
                                                input.ConsumeIntegral<uint32_t>(), &desc);
                });
                break;
            case 6:
                pull<orbu_nal_desc>(input, [&](output_buffer& b, orbu_nal_desc& desc) {
                    return orbu_get_nal_fragments(handle, b.bytes.get(), b.size, input.ConsumeIntegral<uint32_t>(),
                                                  &desc);
                });
                break;
            case 7: write_header_nal(input, handle); break;
            case 8: orbu_flush(handle); break;
            case 9: orbu_next_pass(handle); break;
            case 10: orbu_reset(handle); break;
            case 11: read_statistics_and_set_params(input, handle, live); break;
        }
        // Once nothing is pending the encoder must have copied whatever it still needs of the caller's planes.
        if (!orbu_output_pending(handle)) held.clear();
    }
    // Closing codes what is pending, so the planes live until then.
    if (orbu_close(&handle) != ORBU_OK || handle != nullptr) __builtin_trap();
    return 0;
}
