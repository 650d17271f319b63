// An encoder driven by a test, with the NAL units it hands out kept as they came.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "h264/core/records/enc_context.h"
#include "tests/support/preset_params.h"
#include "tests/support/scenes.h"

namespace orbu {

// One NAL unit without a start code, copied so that it outlives the buffer it was fetched into.
struct handed_out {
    uint32_t category;
    std::vector<uint8_t> bytes;
    // The low five bits of the header byte are the NAL unit type: 0x65 gives 5, an IDR slice. An
    // empty unit gives -1, which no real type equals.
    int type() const { return bytes.empty() ? -1 : bytes[0] & 0x1F; }
};

struct coded_stream {
    orbu_handle handle = nullptr;
    enc_context* enc = nullptr;
    std::vector<handed_out> units;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(1 << 20);

    explicit coded_stream(const orbu_params& params) {
        orbu_params p = params;
        EXPECT_EQ(orbu_open(&p, &handle), ORBU_OK);
        enc = context_of(handle);
    }
    ~coded_stream() { orbu_close(&handle); }
    // The destructor closes the handle, so a copy would close it a second time.
    coded_stream(const coded_stream&) = delete;
    coded_stream& operator=(const coded_stream&) = delete;

    // Gives one picture and pulls its NAL units one by one.
    void code(const scene_picture& pic, uint32_t flags = 0, int number = 0) {
        give(pic, flags, number);
        pull();
    }
    // The mask goes to orbu_get_nal unchanged. A test that calls give and pull itself can act
    // while the output is still pending.
    void pull(uint32_t mask = 0) {
        while (orbu_output_pending(handle)) {
            orbu_nal_desc desc{};
            ASSERT_EQ(orbu_get_nal(handle, buffer.data(), int32_t(buffer.size()), mask, &desc), ORBU_OK);
            // Copied at once, because the next round passes the same buffer again.
            units.push_back({desc.category, std::vector<uint8_t>(desc.data, desc.data + desc.length)});
        }
    }
    // The encoder may code the planes where they lie: they must outlive the picture's output.
    void give(const scene_picture& pic, uint32_t flags = 0, int number = 0) {
        orbu_picture_in in{};
        in.y = pic.y;
        in.u = pic.u;
        in.v = pic.v;
        in.flags = flags;
        in.picture_number = number;
        ASSERT_EQ(orbu_encode_picture(handle, &in), ORBU_OK);
    }
    std::vector<int> slice_lengths() const {
        std::vector<int> lengths;
        for (const handed_out& unit : units) {
            // The category is a set of bits, so it is tested with a mask. The lengths include the
            // NAL header byte but no start code.
            if (unit.category & ORBU_NAL_SLICE) lengths.push_back(int(unit.bytes.size()));
        }
        return lengths;
    }
    std::vector<uint8_t> annex_b() const {
        std::vector<uint8_t> stream;
        for (const handed_out& unit : units) {
            // The units come without start codes, so they are added here to make a stream that a
            // decoder can split.
            stream.insert(stream.end(), {0, 0, 0, 1});
            stream.insert(stream.end(), unit.bytes.begin(), unit.bytes.end());
        }
        return stream;
    }
    orbu_statistics statistics() const {
        orbu_statistics s{};
        EXPECT_EQ(orbu_get_statistics(handle, &s), ORBU_OK);
        return s;
    }
};

inline orbu_params constant_qp_params(int width, int height, int qp) {
    orbu_params p = preset_at(width, height);
    p.RateMode = ORBU_RATE_CONSTANT_QP;
    p.nQuantizer = qp;
    return p;
}

// One grey everywhere, luma and chroma.
inline scene_picture grey_picture(int width, int height, uint8_t value) {
    // The scene is drawn only for its storage and plane layout; the fill then overwrites every
    // sample in place without resizing.
    scene_picture pic = draw_scene(scene_kind::flat, width, height, 0, 1);
    std::fill(pic.storage.begin(), pic.storage.end(), value);
    return pic;
}

}  // namespace orbu
