// Random valid encoder configurations, each drawn from one seed, for holding the encoder against the decoder: the
// parameter block and how the stream is fed and pulled.
#pragma once

#include <cstdint>
#include <string>

#include "h264/orbu.h"
#include "tests/support/decoder_bridge.h"

struct random_config {
    orbu_params params;
    bridge_options options;
    std::string description;  // enough to rebuild the case by hand
};

random_config draw_config(uint32_t seed);

// Encodes and decodes one configuration; empty when FFmpeg decodes exactly the reconstructed pictures.
std::string check_config(const random_config& config);
