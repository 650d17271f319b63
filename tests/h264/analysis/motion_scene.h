// A P or B picture with references whose reconstructions are drawn from functions and prepared by the encoder's own
// reference planes (padding and half-sample planes), so that motion searches run on one macroblock set up by the
// encoder's macroblock context. An independent quarter-sample interpolation of 8.4.2.2.1 serves as the reference.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "h264/core/prediction/reference_planes.h"
#include "h264/core/records/enc_context.h"
#include "tests/h264/analysis/intra_scene.h"

namespace orbu {

using luma_fn = std::function<int(int x, int y)>;

// A smooth texture. It is tabulated while the program starts, since 32-bit kernels may leave the floating-point
// registers to MMX.
constexpr int kTextureOrigin = 128;
constexpr int kTextureSize = 2 * kTextureOrigin;
inline const std::vector<uint8_t> kSmoothTable = [] {
    std::vector<uint8_t> table(kTextureSize * kTextureSize);
    for (int y = 0; y < kTextureSize; ++y) {
        for (int x = 0; x < kTextureSize; ++x) {
            const double u = x - kTextureOrigin;
            const double v = y - kTextureOrigin;
            table[y * kTextureSize + x] = static_cast<uint8_t>(
                std::lround(128 + 50 * std::sin(u * 0.37 + 0.4) * std::cos(v * 0.29) +
                            30 * std::sin((u + 2 * v) * 0.11) + 20 * std::cos(u * 0.05 - v * 0.19)));
        }
    }
    return table;
}();

// The texture moved by (dx, dy) samples: the picture's sample at (x, y) is the texture's at (x + dx, y + dy).
inline luma_fn panned(int dx, int dy) {
    return [dx, dy](int x, int y) {
        return int{kSmoothTable[(y + dy + kTextureOrigin) * kTextureSize + x + dx + kTextureOrigin]};
    };
}

inline int noise_sample(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return static_cast<int>((h ^ (h >> 15)) & 0xFF);
}

// The luma of a picture at quarter-sample position (x_q, y_q), computed from its full samples alone with the filters
// of 8.4.2.2.1; positions outside the picture repeat its edge.
inline int qpel_sample(const luma_fn& picture_luma, int width, int height, int x_q, int y_q) {
    auto full = [&](int x, int y) { return picture_luma(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1)); };
    auto tap = [](int e, int f, int g, int h, int i, int j) { return e - 5 * f + 20 * g + 20 * h - 5 * i + j; };
    auto clip = [](int v) { return std::clamp(v, 0, 255); };
    auto b1 = [&](int x, int y) {
        return tap(full(x - 2, y), full(x - 1, y), full(x, y), full(x + 1, y), full(x + 2, y), full(x + 3, y));
    };
    auto h1 = [&](int x, int y) {
        return tap(full(x, y - 2), full(x, y - 1), full(x, y), full(x, y + 1), full(x, y + 2), full(x, y + 3));
    };
    auto b = [&](int x, int y) { return clip((b1(x, y) + 16) >> 5); };  // (x + 1/2, y)
    auto h = [&](int x, int y) { return clip((h1(x, y) + 16) >> 5); };  // (x, y + 1/2)
    auto j = [&](int x, int y) {                                        // (x + 1/2, y + 1/2)
        return clip((tap(b1(x, y - 2), b1(x, y - 1), b1(x, y), b1(x, y + 1), b1(x, y + 2), b1(x, y + 3)) + 512) >> 10);
    };
    auto mean = [](int p, int q) { return (p + q + 1) >> 1; };
    const int x = x_q >> 2;
    const int y = y_q >> 2;
    const int G = full(x, y);
    switch (4 * (x_q & 3) + (y_q & 3)) {  // xFrac, yFrac of Table 8-12
        case 0: return G;
        case 1: return mean(G, h(x, y));                 // d
        case 2: return h(x, y);                          // h
        case 3: return mean(full(x, y + 1), h(x, y));    // n
        case 4: return mean(G, b(x, y));                 // a
        case 5: return mean(b(x, y), h(x, y));           // e
        case 6: return mean(h(x, y), j(x, y));           // i
        case 7: return mean(h(x, y), b(x, y + 1));       // p
        case 8: return b(x, y);                          // b
        case 9: return mean(b(x, y), j(x, y));           // f
        case 10: return j(x, y);                         // j
        case 11: return mean(j(x, y), b(x, y + 1));      // q
        case 12: return mean(full(x + 1, y), b(x, y));   // c
        case 13: return mean(b(x, y), h(x + 1, y));      // g
        case 14: return mean(j(x, y), h(x + 1, y));      // k
        default: return mean(h(x + 1, y), b(x, y + 1));  // r
    }
}

class motion_scene {
public:
    struct reference_setup {
        luma_fn luma;
        int poc;
    };

    motion_scene(int width_mbs, int height_mbs, int qp, int speed, uint32_t features, const luma_fn& current,
                 const std::vector<reference_setup>& list0, const std::vector<reference_setup>& list1 = {})
        : scene(width_mbs, height_mbs, qp, speed,
                [current](int plane, int x, int y) { return plane == PLANE_Y ? current(x, y) : 128; }),
          refs_(list0.size() + list1.size()) {
        enc_context& e = *scene.enc;
        e.params.Feature = features;
        e.params.nMaxMotionRange = 32;
        picture& cur = scene.pic;
        cur.pic_flags = (list1.empty() ? PIC_P : PIC_B) | PIC_INTER;
        cur.poc = 2;
        e.slice.slice_type = list1.empty() ? SLICE_P : SLICE_B;

        const size_t plane_size = size_t(cur.rec_stride) * (cur.height + 2 * cur.pad_y);
        buffer_pool_create(e.memory, e.store.pools.half_planes, 3 * static_cast<int>(refs_.size()), plane_size);
        size_t n = 0;
        for (int list = 0; list < LIST_COUNT; ++list) {
            const std::vector<reference_setup>& setups = list == LIST_0 ? list0 : list1;
            reference_lists& l = e.lists;
            const int count = static_cast<int>(setups.size());
            (list == LIST_0 ? l.search_refs_l0 : l.search_refs_l1) = count;
            (list == LIST_0 ? l.num_ref_idx_l0_active : l.num_ref_idx_l1_active) = count;
            picture** pictures = list == LIST_0 ? l.ref_list0 : l.ref_list1;
            for (size_t i = 0; i < setups.size(); ++i, ++n)
                pictures[i] = make_reference(refs_[n], setups[i], plane_size);
        }
    }

    ~motion_scene() {
        for (stored_reference& r : refs_) {
            for (int plane = 1; plane < LUMA_PLANES; ++plane) {
                buffer_pool_give(scene.enc->store.pools.half_planes, r.pic.luma_planes.planes[plane]);
            }
        }
        buffer_pool_destroy(scene.enc->store.pools.half_planes);
    }

    enc_context& enc() { return *scene.enc; }

    // Gives the first list-0 reference explicit luma weights and fills the encoder's weighted plane with it.
    void weight_first_reference(int weight, int offset) {
        picture& ref = reference(LIST_0, 0);
        ref.weights.present = true;
        ref.weights.planes[PLANE_Y] = {weight, offset};
        weighted_.assign(size_t(ref.rec_stride) * (ref.height + 2 * ref.pad_y), 0);
        scene.enc->store.weighted_plane = weighted_.data();
        plane_weight(*scene.enc, ref);
    }
    picture& reference(int list, int index) { return *scene.enc->lists.ref_list(list)[index]; }

    // Sets up the macroblocks before `address` with every block on `before` (list 0), then `address` itself.
    mb_context& setup(int address, partition_motion before = single_list_motion(LIST_0, 0, {})) {
        for (int a = 0; a < address; ++a) {
            mb_context& mb = scene.setup(a);
            for (int b = 0; b < LUMA_BLOCKS; ++b) set_motion(*mb.blocks[b].entry, before);
        }
        mb_context& mb = scene.setup(address);
        for (int b = 0; b < LUMA_BLOCKS; ++b) set_motion(*mb.blocks[b].entry, single_list_motion(LIST_0, -1, {}));
        return mb;
    }

    static void set_motion(mv_entry& entry, const partition_motion& motion) {
        for (int list = 0; list < LIST_COUNT; ++list) {
            entry.motion[list].ref = static_cast<int8_t>(motion.ref[list]);
            entry.motion[list].mv = motion.ref[list] >= 0 ? motion.mv[list] : motion_vector{};
        }
    }

    // The reference's luma at quarter-sample position (x_q, y_q) of the picture, by qpel_sample.
    int qpel(int list, int index, int x_q, int y_q) {
        const picture& ref = reference(list, index);
        return qpel_sample([&](int x, int y) { return int{ref.rec_y[y * ref.rec_stride + x]}; }, ref.width, ref.height,
                           x_q, y_q);
    }

    intra_scene scene;

private:
    struct stored_reference {
        std::vector<uint8_t> planes[PLANE_COUNT];
        std::vector<mb_info> infos;
        picture pic{};
    };

    picture* make_reference(stored_reference& r, const reference_setup& wanted, size_t plane_size) {
        const picture& cur = scene.pic;
        picture& pic = r.pic;
        pic = cur;
        pic.src_y = pic.src_u = pic.src_v = nullptr;
        pic.rc_info = nullptr;
        r.infos.assign(cur.mb_count, mb_info{});
        pic.mb_infos = r.infos.data();
        pic.frame = &pic;
        pic.luma_planes = {};
        pic.pic_flags = PIC_P | PIC_INTER | PIC_REFERENCE;
        pic.poc = wanted.poc;
        for (int plane = 0; plane < PLANE_COUNT; ++plane) {
            const int shift = plane == PLANE_Y ? 0 : 1;
            const int stride = cur.rec_stride >> shift;
            r.planes[plane].assign(plane_size >> (2 * shift), 128);
            uint8_t* origin = r.planes[plane].data() + (cur.pad_y >> shift) * stride + (cur.pad_x >> shift);
            (plane == PLANE_Y ? pic.rec_y : plane == PLANE_CB ? pic.rec_u : pic.rec_v) = origin;
            if (plane != PLANE_Y) continue;
            for (int y = 0; y < cur.height; ++y) {
                for (int x = 0; x < cur.width; ++x) origin[y * stride + x] = static_cast<uint8_t>(wanted.luma(x, y));
            }
        }
        reference_prepare(*scene.enc, pic);
        return &pic;
    }

    std::vector<stored_reference> refs_;
    std::vector<uint8_t> weighted_;
};

}  // namespace orbu
