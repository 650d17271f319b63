// The decoder oracle: encodes a generated scene, keeps the pictures that the encoder reports as reconstructed, has
// FFmpeg decode the stream, and holds the two against each other byte for byte. FFmpeg stops at the first thing in
// the stream that it finds wrong, and a missing FFmpeg is a failure, never a skip.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "h264/orbu.h"
#include "tests/support/scenes.h"

// How the stream is pulled out of the encoder.
enum class packaging {
    nal_units,      // orbu_get_nal, with start codes added here
    access_units,   // orbu_get_access_unit in bridge_options::au_mode
    rtp_fragments,  // orbu_get_nal_fragments, with FU-A packets put back together here
};

struct bridge_options {
    scene_kind scene = scene_kind::gradient;
    int pictures = 3;
    uint32_t seed = 1;
    int stride_padding = 0;  // bytes added to each luma line of the input
    int misalign = 0;        // of every input plane
    packaging pull = packaging::nal_units;
    int au_mode = ORBU_AU_START_CODES;
    int buffer_size = 1 << 20;       // given to each output call; for fragments, the largest packet
    bool end_flag = true;            // the last picture carries ORBU_PICTURE_END_OF_STREAM
    int flush_at = -1;               // orbu_flush after giving this picture
    bool flush_before_drain = true;  // while its output is still pending
    int number_step = 0;             // picture i is numbered i x number_step; 0 lets the encoder count
    // Called after each picture is given and before its output is drained, with the picture's index.
    std::function<void(orbu_handle, int)> after_picture;
};

struct bridge_result {
    bool decoded_equal = false;                       // FFmpeg was content, and its pictures are the encoder's
    std::string failure;                              // what went wrong otherwise
    std::vector<uint8_t> stream;                      // Annex B
    std::vector<std::vector<uint8_t>> reconstructed;  // packed 4:2:0, in display order
    int nal_units = 0;
    int largest_nal = 0;
    orbu_statistics statistics{};
};

// `params` needs only what the case varies: the size and the callback are set here.
bridge_result encode_and_decode(orbu_params params, const bridge_options& options);

// Decodes an Annex B stream to packed 4:2:0 pictures. False, with FFmpeg's complaint, when it refuses the stream.
bool ffmpeg_decode(const std::vector<uint8_t>& stream, std::vector<uint8_t>& pictures, std::string& complaint);
