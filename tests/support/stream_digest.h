// A short fingerprint of bytes, for tables that hold an encoder's output without keeping it: 64-bit FNV-1a, written as
// 16 lower-case hexadecimal digits. Any accidental change shows; it is no defence against a change made to match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::string stream_digest(const uint8_t* data, size_t length);
std::string stream_digest(const std::vector<uint8_t>& bytes);
