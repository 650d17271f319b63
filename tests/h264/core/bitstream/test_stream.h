// Builds small H.264 streams macroblock by macroblock with the stream's own writers, for a decoder to check: the test
// decides every macroblock's syntax, the harness lays out the neighbours and runs the slice loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "h264/core/records/enc_context.h"

namespace orbu {

struct test_picture_kind {
    slice_kind type;
    bool idr;
    bool reference;
    int frame_num;
    int poc;
    int l0_refs = 1;  // num_ref_idx_active of the slice
    int l1_refs = 1;
};

class test_stream {
public:
    // Main profile, one reference per list by default; a picture of `width` x `height` samples.
    test_stream(int width, int height, bool cabac);
    ~test_stream();

    enc_context& enc() { return *enc_; }
    int mb_count() const { return width_mbs_ * height_mbs_; }
    int width_mbs() const { return width_mbs_; }

    // Writes each macroblock through mb_write, which falls back to I_PCM, rather than with its type's writer.
    bool through_mb_write = false;

    // The source planes that I_PCM macroblocks send, and whose reconstruction the PCM writer fills.
    std::vector<uint8_t> source;  // 4:2:0, planar, tightly packed
    std::vector<uint8_t> recon;

    // Appends SPS and PPS with start codes.
    void write_parameter_sets();

    // One picture of one slice. `decide` fills the record and residual of each macroblock, whose neighbours are set.
    using decider = std::function<void(test_stream&, int address, mb_record&, mb_residual&)>;
    void write_picture(const test_picture_kind& kind, const decider& decide);

    // Appends a NAL unit written by one of the NAL writers.
    void write_nal(nal_result (*writer)(enc_context&, bs_writer&), int code);

    const std::vector<uint8_t>& bytes() const { return bytes_; }

    // The record of a macroblock that has been decided.
    const mb_record& record(int address) const { return records_[address]; }

    // What FFmpeg's macroblock map should show for the last picture: three characters per macroblock, '?' where the
    // decoder derives what the stream does not say (the lists and shape of direct prediction).
    std::string expected_mb_types() const;

private:
    void set_up_macroblock(int address);
    void append_nal(const uint8_t* data, int length);

    std::unique_ptr<enc_context> enc_;
    picture pic_{};
    int width_mbs_;
    int height_mbs_;
    std::vector<mb_record> records_;
    std::vector<mb_residual> residuals_;
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> nal_buffer_;
};

// Decodes an Annex B stream with FFmpeg. Returns the pictures in output order as 4:2:0 planes, or sets `error` to
// what the decoder said: any complaint fails the stream.
std::vector<uint8_t> decode_stream(const std::vector<uint8_t>& stream, std::string& error);

// FFmpeg's trace of every syntax element of the stream's headers.
std::string trace_headers(const std::vector<uint8_t>& stream);

// Every value that the trace gives a syntax element, in stream order.
std::vector<int64_t> trace_values(const std::string& trace, const std::string& name);

// FFmpeg's map of the macroblock types of every picture it decodes, in decoding order (see expected_mb_types).
std::vector<std::string> decoded_mb_types(const std::vector<uint8_t>& stream, int width_mbs, int height_mbs);

// Whether a map matches an expected one, '?' matching anything.
bool mb_types_match(const std::string& expected, const std::string& decoded);

// Fills residual lists from coefficients in scan order; returns the number of levels.
int make_levels(const int* coeffs, int max_coeff, int16_t* levels, uint8_t* runs);

}  // namespace orbu
