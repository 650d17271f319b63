/*
 * Builds a stream in memory and asks FFmpeg what it makes of it. A test_stream owns one encoder
 * context and a single picture that it reuses, so pictures are written strictly one after another,
 * and the parameter sets must go in before the first of them for a decoder to follow. For each
 * macroblock in raster order, write_picture resets the record, wires it to its neighbours, lets
 * the test's callback fill it and then writes it to a shared NAL buffer, which is copied behind a
 * start code once the unit is complete. The free functions run FFmpeg on the bytes and turn its
 * log into strings and numbers that can be compared with what the records say.
 */
#include "test_stream.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "h264/core/bitstream/cabac_encoder.h"
#include "h264/core/bitstream/cabac_writer.h"
#include "h264/core/bitstream/mb_syntax.h"
#include "h264/core/bitstream/mb_writer.h"
#include "h264/core/bitstream/slice_header.h"
#include "h264/core/macroblock/mb_output.h"
#include "tests/support/decoder_bridge.h"

namespace orbu {

namespace {

// Goes into both the PPS and every slice, so each slice starts at the QP that the PPS announces.
constexpr int kQp = 26;

// The process id keeps test programs that run side by side apart, and the counter keeps the calls
// within one process apart.
std::filesystem::path scratch_file(const char* suffix) {
    static int counter = 0;
    return std::filesystem::temp_directory_path() /
           ("bitstream_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + suffix);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What FFmpeg says while it reads the stream with these options before and after its input.
std::string ffmpeg_log(const std::vector<uint8_t>& stream, const std::string& before, const std::string& after) {
    const auto in = scratch_file(".264");
    const auto log = scratch_file(".log");
    // The temporary ofstream is destroyed at the end of this statement, which flushes and closes
    // the file before FFmpeg opens it.
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    // FFmpeg logs to standard error, hence the redirection of stream 2. With -nostdin it does not
    // take input from the terminal of the test run.
    const std::string command =
        "ffmpeg -nostdin -hide_banner " + before + " -i " + in.string() + " " + after + " 2> " + log.string();
    // The exit status is not looked at: callers judge by the log text alone, which is empty if no
    // log could be read.
    std::system(command.c_str());
    std::string text = read_file(log);
    std::filesystem::remove(in);
    std::filesystem::remove(log);
    return text;
}

}  // namespace

// Walks from the last scan position down to the first, the order in which residuals are coded.
// Each run counts the zeros passed since the previous level, so runs[0] holds those above the
// highest coefficient, and zeros below the lowest one are not recorded. For {5, 0, -1, 0} the
// levels are {1, 8}, the runs {1, 1} and the result 2. Both output arrays need room for max_coeff
// entries.
int make_levels(const int* coeffs, int max_coeff, int16_t* levels, uint8_t* runs) {
    int total = 0;
    int zeros = 0;
    for (int pos = max_coeff - 1; pos >= 0; --pos) {
        const int c = coeffs[pos];
        if (c == 0) {
            ++zeros;
            continue;
        }
        // The sign sits in bit 0 and the magnitude less one above it: 1 gives 0, -1 gives 1, 2
        // gives 2 and -2 gives 3.
        levels[total] = static_cast<int16_t>(2 * (std::abs(c) - 1) + (c < 0));
        runs[total++] = static_cast<uint8_t>(zeros);
        zeros = 0;
    }
    return total;
}

// Dimensions round up to whole macroblocks: a width of 50 gives 4 macroblocks and a coded width of
// 64, while params keep the 50.
test_stream::test_stream(int width, int height, bool cabac)
    : enc_(new enc_context{}), width_mbs_((width + 15) / 16), height_mbs_((height + 15) / 16) {
    enc_context& e = *enc_;
    e.params.nWidth = width;
    e.params.nHeight = height;
    e.sps = {.profile_idc = PROFILE_MAIN,
             .level_idc = 30,
             .log2_max_frame_num = 4,
             .log2_max_pic_order_cnt_lsb = 6,
             .pic_order_cnt_type = 0,
             .num_ref_frames = 3,
             .frame_mbs_only_flag = true,
             .direct_8x8_inference_flag = true};
    e.pps = {.entropy_coding_mode_flag = cabac, .num_ref_idx_default = 1, .pic_init_qp = kQp};
    e.geometry.coded_width = 16 * width_mbs_;
    e.geometry.coded_height = 16 * height_mbs_;
    e.geometry.mb_count = mb_count();
    records_.resize(static_cast<size_t>(mb_count()));
    residuals_.resize(static_cast<size_t>(mb_count()));
    // The planes cover the coded size, not the requested one. In 4:2:0 each chroma plane is a
    // quarter of luma, hence 3/2 in total.
    const size_t luma = size_t{16} * width_mbs_ * 16 * height_mbs_;
    source.assign(luma * 3 / 2, 128);
    recon.assign(luma * 3 / 2, 0);
    // An I_PCM macroblock carries 384 bytes of samples (256 luma and 2 x 64 chroma), so 400 for
    // each leaves a margin, and the constant covers headers and small pictures.
    nal_buffer_.resize(static_cast<size_t>(mb_count()) * 400 + 4096);
    pic_.pic_flags = cabac ? uint32_t{PIC_CABAC} : 0;
    pic_.mb_count = mb_count();
    pic_.width = 16 * width_mbs_;
    pic_.height = 16 * height_mbs_;
    // Points into this object. That holds because the class can be neither copied, owing to the
    // unique_ptr, nor moved, owing to the declared destructor.
    e.cur_picture = &pic_;
}

test_stream::~test_stream() = default;

// Takes a finished NAL unit, header byte included, with its emulation prevention already applied:
// the bytes are copied unchanged behind the start code.
void test_stream::append_nal(const uint8_t* data, int length) {
    const uint8_t start[] = {0, 0, 0, 1};
    bytes_.insert(bytes_.end(), start, start + 4);
    bytes_.insert(bytes_.end(), data, data + length);
}

void test_stream::write_nal(nal_result (*writer)(enc_context&, bs_writer&), int code) {
    bs_writer w;
    bs_init(w, nal_buffer_.data(), static_cast<int>(nal_buffer_.size()));
    // The entry must be in place before the writer runs, since the writer is given nothing but the
    // context and the bit writer.
    enc_->output.entry = {code, &pic_, nullptr, 0};
    writer(*enc_, w);
    append_nal(nal_buffer_.data(), bs_bytes(w));
}

void test_stream::write_parameter_sets() {
    write_nal(nal_write_sps, ORBU_CODE_SPS);
    write_nal(nal_write_pps, ORBU_CODE_PPS);
}

// Relies on raster order: the records to the left and above must already be decided, because the
// new macroblock is given pointers into them. With 3 macroblocks to a row, address 4 has 3 on its
// left and 1 above.
void test_stream::set_up_macroblock(int address) {
    enc_context& e = *enc_;
    mb_context& mb = e.mb;
    const int x = address % width_mbs_;
    const int y = address / width_mbs_;
    mb_record& rec = records_[address];
    rec = {};
    rec.address = address;
    rec.mb_type = MB_NONE;
    for (sub_code& sub : rec.sub_types) sub = SUB_NONE;
    // Neutral defaults: DC is the mode H.264 assumes for an available neighbour that is not coded
    // as intra 4x4, and an unset reference marks a block without motion. A callback then sets only
    // what its macroblock type uses.
    for (mv_entry& block : rec.blocks) {
        block.intra_mode = I4X4_DC;
        block.predicted_intra_mode = I4X4_DC;
        for (list_motion& m : block.motion) m.ref = NO_REFERENCE;
    }
    mb.record = &rec;
    mb.address = address;
    mb.residual = &residuals_[address];
    residuals_[address] = {};
    mb.neighbours = {};
    mb.neighbours.left = x > 0 ? &records_[address - 1] : nullptr;
    mb.neighbours.top = y > 0 ? &records_[address - width_mbs_] : nullptr;
    // Follows coding order, not position: at the start of a row the left neighbour is null, but
    // this is still the last macroblock of the row above.
    mb.neighbours.previous = address > 0 ? &records_[address - 1] : nullptr;
    for (int b = 0; b < LUMA_BLOCKS; ++b) {
        const int bx = block_x(b) / 4;
        const int by = block_y(b) / 4;
        mb_block_desc& desc = mb.blocks[b];
        desc = {};
        desc.entry = &rec.blocks[b];
        // Inside the macroblock the neighbour is one column back; at its left edge it is column 3
        // of the macroblock to the left. At the picture edge the pointer stays null from the reset
        // above.
        if (bx > 0)
            desc.left = &rec.blocks[block_at(bx - 1, by)];
        else if (mb.neighbours.left)
            desc.left = &mb.neighbours.left->blocks[block_at(3, by)];
        if (by > 0)
            desc.top = &rec.blocks[block_at(bx, by - 1)];
        else if (mb.neighbours.top)
            desc.top = &mb.neighbours.top->blocks[block_at(bx, 3)];
    }
    for (int plane = PLANE_CB; plane <= PLANE_CR; ++plane) {
        for (int j = 0; j < CHROMA_BLOCKS; ++j) {
            const int b = first_chroma_block(plane) + j;
            mb_block_desc& desc = mb.blocks[b];
            desc = {};
            desc.entry = &rec.blocks[b];
            // Chroma blocks lie two by two: bit 0 of j is the column and bit 1 the row. Block 0
            // therefore borders on block 1 of the left macroblock (b + 1) and on block 2 of the
            // one above (b + 2).
            if (j & 1)
                desc.left = &rec.blocks[b - 1];
            else if (mb.neighbours.left)
                desc.left = &mb.neighbours.left->blocks[b + 1];
            if (j & 2)
                desc.top = &rec.blocks[b - 2];
            else if (mb.neighbours.top)
                desc.top = &mb.neighbours.top->blocks[b + 2];
        }
    }
    const int stride = 16 * width_mbs_;
    const size_t luma = size_t{16} * width_mbs_ * 16 * height_mbs_;
    mb.src_stride = stride;
    mb.rec_stride = stride;
    // With 3 macroblocks to a row, x = 2 and y = 1, the stride is 48, luma starts at 16 * 48 + 32
    // = 800 and chroma at 8 * 24 + 16 = 208 within its plane.
    const size_t luma_at = size_t{16} * y * stride + 16 * x;
    const size_t chroma_at = size_t{8} * y * (stride / 2) + 8 * x;
    mb.src[PLANE_Y] = source.data() + luma_at;
    mb.src[PLANE_CB] = source.data() + luma + chroma_at;
    // Cr follows luma and the quarter-sized Cb, so it begins at 5/4 of the luma size.
    mb.src[PLANE_CR] = source.data() + luma * 5 / 4 + chroma_at;
    mb.rec[PLANE_Y] = recon.data() + luma_at;
    mb.rec[PLANE_CB] = recon.data() + luma + chroma_at;
    mb.rec[PLANE_CR] = recon.data() + luma * 5 / 4 + chroma_at;
}

void test_stream::write_picture(const test_picture_kind& kind, const decider& decide) {
    enc_context& e = *enc_;
    // Only the entropy coding mode, fixed by the constructor, survives from the previous picture;
    // type, IDR and reference flags are set afresh.
    pic_.pic_flags &= PIC_CABAC;
    pic_.pic_flags |= kind.type == SLICE_I ? PIC_I : kind.type == SLICE_P ? PIC_P : PIC_B;
    if (kind.idr) pic_.pic_flags |= PIC_IDR;
    if (kind.reference) pic_.pic_flags |= PIC_REFERENCE;
    pic_.frame_num = kind.frame_num;
    pic_.poc = kind.poc;
    pic_.poc_base = 0;
    // Two IDR pictures in a row must carry different ids, or a decoder could take their slices for
    // one picture.
    if (kind.idr) ++pic_.idr_pic_id;
    e.slice = {.slice_type = kind.type, .index = 0, .first_mb = 0, .qp = kQp};
    e.lists.num_ref_idx_l0_active = kind.l0_refs;
    e.lists.num_ref_idx_l1_active = kind.l1_refs;
    e.output.entry = {kind.idr ? ORBU_CODE_IDR_SLICE : ORBU_CODE_SLICE, &pic_, nullptr, 0};

    const bool cabac = pic_.is(PIC_CABAC);
    bs_writer w;
    bs_init(w, nal_buffer_.data(), static_cast<int>(nal_buffer_.size()));
    const int nal_ref_idc = slice_nal_ref_idc(pic_);
    nal_put_header(w, nal_ref_idc, e.output.entry.code);
    slice_header_write(e, w, nal_ref_idc);
    // Has to follow the slice header: the context states depend on the slice QP, and the
    // arithmetic coder starts where the header ends.
    if (cabac) cabac_init_contexts(e.cabac, kind.type == SLICE_I ? CABAC_INIT_I_SLICE : 0, e.slice.qp, w);
    int skip_run = 0;
    for (int address = 0; address < mb_count(); ++address) {
        set_up_macroblock(address);
        mb_record& rec = *e.mb.record;
        decide(*this, address, rec, *e.mb.residual);
        // The flag tells of the macroblock before, so it is written once another is known to
        // follow. The last macroblock gets its 1 after the loop.
        if (cabac && address > 0) cabac_encode_terminate(e.cabac, 0, w);  // end_of_slice_flag
        const bool skipped = rec.is(MB_FLAG_SKIPPED);
        if (kind.type != SLICE_I) {
            if (cabac) {
                cabac_write_mb_skip_flag(e, w, skipped);
            } else if (!skipped) {
                // CAVLC has no skip flag: each coded macroblock is preceded by the number skipped
                // before it. Two skipped and two coded macroblocks write 2 before the first coded
                // one and 0 before the second.
                bs_put_ue(w, static_cast<uint32_t>(skip_run));
            }
            skip_run = skipped ? skip_run + 1 : 0;
        }
        if (!skipped && through_mb_write) {
            mb_write(e, w);
        } else if (!skipped) {
            (cabac ? cabac_mb_writers : cavlc_mb_writers)[rec.mb_type](e, w);
        }
        // The delta is in the stream only for intra 16x16 or a nonzero coded block pattern, so the
        // running QP moves only then, as the decoder's does. It wraps modulo 52: 50 with a delta
        // of 5 gives 3, and 2 with -5 gives 49.
        if (rec.mb_type == MB_I16X16 || (rec.cbp && !skipped)) e.slice.qp = (e.slice.qp + rec.qp_delta + 52) % 52;
        bs_emulation_prevention(w);
    }
    if (cabac) {
        cabac_encode_terminate(e.cabac, 1, w);
    } else {
        // Skipped macroblocks at the end have no coded one after them to carry their count, so it
        // is written here, before the stop bit. In CABAC the final flush supplies that bit.
        if (skip_run) bs_put_ue(w, static_cast<uint32_t>(skip_run));
        bs_put_bit(w, 1);
    }
    bs_align(w, fill_bit::zero);
    bs_emulation_prevention(w);
    append_nal(nal_buffer_.data(), bs_bytes(w));
}

std::vector<uint8_t> decode_stream(const std::vector<uint8_t>& stream, std::string& error) {
    std::vector<uint8_t> pictures;
    // A failure without a message gets one, so a caller can rely on the error text alone.
    if (!ffmpeg_decode(stream, pictures, error) && error.empty()) error = "the decoder failed";
    return pictures;
}

std::string trace_headers(const std::vector<uint8_t>& stream) {
    // Copying the packets through the bitstream filter prints the headers without decoding a
    // picture, and the null muxer throws the output away.
    return ffmpeg_log(stream, "", "-c copy -bsf:v trace_headers -f null -");
}

std::string test_stream::expected_mb_types() const {
    // Indexed by the lists in use as bits: 1 is list 0, 2 is list 1 and 3 is both.
    constexpr char kUse[] = {'?', '>', '<', 'X'};
    std::string map;
    for (const mb_record& rec : records_) {
        const bool b_slice = enc_->slice.slice_type == SLICE_B;
        char type = '?';
        char shape = ' ';
        switch (rec.mb_type) {
            case MB_PCM: type = 'P'; break;
            case MB_I4X4: type = 'i'; break;
            case MB_I16X16: type = 'I'; break;
            // A skipped macroblock in a B slice is predicted directly, so its shape is left open;
            // in a P slice it is one whole block.
            case MB_SKIP: type = b_slice ? 'd' : 'S', shape = b_slice ? '?' : ' '; break;
            case MB_DIRECT: type = 'D', shape = '?'; break;
            case MB_16X16: type = kUse[list_use_of(rec.blocks[0])]; break;
            case MB_16X8:
            case MB_8X16:
                // The map has one character for both partitions, so their lists are merged: list 0
                // in one and list 1 in the other make 1 | 2 = 3, an 'X'.
                type = kUse[list_use_of(rec.blocks[0]) | list_use_of(rec.blocks[second_partition(rec.mb_type)])];
                shape = rec.mb_type == MB_16X8 ? '-' : '|';
                break;
            default: {
                int use = 0;
                for (int q = 0; q < QUADRANTS; ++q) {
                    // The 4 marks a direct quadrant and survives the OR, so a single such quadrant
                    // turns the whole type into '?', whatever the others use.
                    use |= quadrant_is_direct(rec, q, enc_->slice.slice_type) ? 4 : list_use_of(rec.blocks[4 * q]);
                }
                type = use & 4 ? '?' : kUse[use];
                shape = '+';
            }
        }
        map += type;
        map += shape;
        map += ' ';
    }
    return map;
}

std::vector<std::string> decoded_mb_types(const std::vector<uint8_t>& stream, int width_mbs, int height_mbs) {
    // A single decoding thread keeps the map rows of one picture together and in order in the log.
    std::istringstream text(ffmpeg_log(stream, "-threads 1 -debug mb_type", "-f null -"));
    std::vector<std::string> maps;
    for (std::string line; std::getline(text, line);) {
        if (line.find("New frame") == std::string::npos) continue;
        std::string map;
        for (int row = 0; row < height_mbs && std::getline(text, line); ++row) {
            const size_t start = line.find("] ");
            std::string cells = start == std::string::npos ? "" : line.substr(start + 2);
            // Padding or cutting to three characters for each macroblock keeps the rows aligned,
            // as trailing blanks may be absent. A row 3 macroblocks wide becomes 9 characters,
            // even if its log line had no tag.
            cells.resize(3 * static_cast<size_t>(width_mbs), ' ');
            map += cells;
        }
        maps.push_back(map);
    }
    return maps;
}

bool mb_types_match(const std::string& expected, const std::string& decoded) {
    if (expected.size() != decoded.size()) return false;
    for (size_t i = 0; i < expected.size(); ++i) {
        // Only the expected map has wildcards; a '?' that FFmpeg prints must be matched like any
        // other character.
        if (expected[i] != '?' && expected[i] != decoded[i]) return false;
    }
    return true;
}

std::vector<int64_t> trace_values(const std::string& trace, const std::string& name) {
    std::vector<int64_t> values;
    std::istringstream in(trace);
    for (std::string text; std::getline(in, text);) {
        // "[trace_headers @ ...] position name bits = value"
        const size_t tag_end = text.find(']');
        std::istringstream line(text.substr(tag_end == std::string::npos ? 0 : tag_end + 1));
        std::string position, element, bits, equals;
        int64_t value;
        // All five fields must parse, so other log lines drop out by themselves. The name has to
        // match in full, including any index in brackets.
        if (line >> position >> element >> bits >> equals >> value && element == name && equals == "=") {
            values.push_back(value);
        }
    }
    return values;
}

}  // namespace orbu
