#include "tests/support/stream_digest.h"

#include <cstdio>

std::string stream_digest(const uint8_t* data, size_t length) {
    uint64_t hash = 0xcbf29ce484222325u;  // the FNV-1a offset basis and prime of 64 bits
    for (size_t i = 0; i < length; ++i) hash = (hash ^ data[i]) * 0x100000001b3u;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string stream_digest(const std::vector<uint8_t>& bytes) { return stream_digest(bytes.data(), bytes.size()); }
