// A small intra picture whose macroblocks are set up by the encoder's own macroblock context, one at a time, so that
// intra coding and the intra decisions can be driven macroblock by macroblock without a slice loop or a writer.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "h264/core/records/enc_context.h"
#include "h264/kernels/registry.h"

namespace orbu {

// Owns one picture in memory, with the encoder context, rate control entries and record window
// that macroblock setup reads. The constructor fills the source planes and wires the context to
// them; setup then moves the context to one macroblock at a time. Tests go through the addresses
// upwards from 0, so that the records left behind serve as neighbours of the later ones.
class intra_scene {
public:
    // Margin in luma samples on each side; chroma planes get half. One macroblock across gives a
    // luma stride of 16 + 64 = 80 and a chroma stride of 40.
    static constexpr int kPad = 32;

    // Every sample of the source comes from `source(plane, x, y)`.
    intra_scene(int width_mbs, int height_mbs, int qp, int speed,
                const std::function<int(int plane, int x, int y)>& source)
        : width_(16 * width_mbs), height_(16 * height_mbs), stride_(width_ + 2 * kPad) {
        dsp_init_emms();
        dsp_dispatch_init(dsp_registry);
        enc_context& e = *enc;
        e.params.Feature = FEATURE_DEFAULT;
        e.params.Quality = speed;
        e.params.nChromaQuantizationDelta = 1;
        e.geometry.plane_stride = stride_;
        mb_buffers_create(e);

        const int mbs = width_mbs * height_mbs;
        for (int plane = 0; plane < PLANE_COUNT; ++plane) {
            const int shift = plane == PLANE_Y ? 0 : 1;
            const int plane_stride = stride_ >> shift;
            const int rows = (height_ >> shift) + 2 * (kPad >> shift);
            // Two macroblocks down give 32 + 64 = 96 luma rows and 16 + 32 = 48 chroma rows.
            src_[plane].assign(plane_stride * rows, 0);
            rec_[plane].assign(plane_stride * rows, 0);
            for (int y = 0; y < height_ >> shift; ++y) {
                for (int x = 0; x < width_ >> shift; ++x) {
                    // Coordinates count in the plane's own samples, so chroma x runs from 0 to 7
                    // within the first macroblock. The cast keeps the low eight bits of the value.
                    src_[plane][origin(plane) + y * plane_stride + x] = static_cast<uint8_t>(source(plane, x, y));
                }
            }
        }
        // Entries start zeroed; a test may change one, such as its qp_offset, before setting up
        // that macroblock.
        rc_entries_.assign(mbs, rc_mb_entry{});
        rc_info_.qp = qp;
        rc_info_.mb_entries = rc_entries_.data();
        infos_.assign(mbs, mb_info{});

        pic.src_y = src_[PLANE_Y].data() + origin(PLANE_Y);
        pic.src_u = src_[PLANE_CB].data() + origin(PLANE_CB);
        pic.src_v = src_[PLANE_CR].data() + origin(PLANE_CR);
        pic.rec_y = rec_[PLANE_Y].data() + origin(PLANE_Y);
        pic.rec_u = rec_[PLANE_CB].data() + origin(PLANE_CB);
        pic.rec_v = rec_[PLANE_CR].data() + origin(PLANE_CR);
        pic.src_stride = pic.rec_stride = stride_;
        pic.width = width_;
        pic.height = height_;
        pic.pad_x = pic.pad_y = kPad;
        pic.mb_count = mbs;
        pic.mb_infos = infos_.data();
        pic.rc_info = &rc_info_;
        // The picture points to itself and the context points to it. The unique_ptr member and the
        // declared destructor leave the scene neither copyable nor movable, so these addresses
        // hold.
        pic.frame = &pic;
        pic.pic_flags = PIC_I | PIC_INTRA;
        e.cur_picture = &pic;
        e.slice.slice_type = SLICE_I;
        e.slice.qp = qp;

        // A window that never fills: every record stays a neighbour.
        buffer_pool_create(e.memory, e.store.pools.mb_records, mbs, sizeof(mb_record));
        ring_.assign(mbs, nullptr);
        e.unfiltered.records = ring_.data();
        e.unfiltered.capacity = mbs;
        deblock_window_begin(e);
        // Four macroblocks give a length of 5, which their four records cannot reach.
        e.unfiltered.length = mbs + 1;
    }

    ~intra_scene() {
        // Records go back before their pool is destroyed.
        for (mb_record*& record : ring_) buffer_pool_give(enc->store.pools.mb_records, record);
        buffer_pool_destroy(enc->store.pools.mb_records);
        mb_buffers_free(enc->mb);
    }

    // Returns the same context object on each call, so a reference kept from an earlier address
    // shows the latest macroblock.
    mb_context& setup(int address) {
        mb_setup_context(*enc, address);
        return enc->mb;
    }

    std::unique_ptr<enc_context> enc = std::make_unique<enc_context>();
    picture pic{};

private:
    // Offset of sample (0, 0) past the margin: with a stride of 80, luma starts at 32 * 80 + 32 =
    // 2592 and chroma at 16 * 40 + 16 = 656.
    int origin(int plane) const {
        const int shift = plane == PLANE_Y ? 0 : 1;
        return (kPad >> shift) * (stride_ >> shift) + (kPad >> shift);
    }

    int width_;
    int height_;
    int stride_;
    std::vector<uint8_t> src_[PLANE_COUNT];
    std::vector<uint8_t> rec_[PLANE_COUNT];
    std::vector<rc_mb_entry> rc_entries_;
    std::vector<mb_info> infos_;
    std::vector<mb_record*> ring_;
    rc_frame_info rc_info_{};
};

}  // namespace orbu
