/*
 * Turns FIELD=VALUE text into writes to a parameter block through a table of field names, offsets
 * and sizes. set_params splits the text at blanks and hands each word to set_param, which checks
 * the number first, then looks up the name and stores the value in the field's width. The first
 * failure stops the run, and fields set before it keep their new values.
 */
#include "examples/params_text.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

struct field {
    const char* name;
    size_t offset;
    size_t size;  // 1 for the flag bytes, 4 for the words
};

#define WORD(name) \
    { #name, offsetof(orbu_params, name), sizeof(orbu_params::name) }
// Offsets and sizes come from the structure itself, so a changed layout needs no edit here, but a
// new member can be set only once it is listed.
constexpr field kFields[] = {
    WORD(nSize),
    WORD(nWidth),
    WORD(nHeight),
    WORD(nStride),
    WORD(nAspectWidth),
    WORD(nAspectHeight),
    WORD(isProgressive),
    WORD(isInterlaced),
    WORD(isBottomFieldFirst),
    WORD(nTotalFrames),
    WORD(nFrameRateNum),
    WORD(nFrameRateDen),
    WORD(isBlackAndWhite),
    WORD(isCartoon),
    WORD(nVideoFormat),
    WORD(isFullRange),
    WORD(nColourPrimaries),
    WORD(nTransferCharacteristics),
    WORD(nMatrixCoefficients),
    WORD(nVuiFlags),
    WORD(Feature),
    WORD(Quality),
    WORD(RateMode),
    WORD(nQuantizer),
    WORD(nMinQuantizer),
    WORD(nMaxQuantizer),
    WORD(nBitRate),
    WORD(nMinBitRate),
    WORD(nMaxBitRate),
    WORD(nMaxBitRatePictures),
    WORD(nVbvBufferSize),
    WORD(nVbvBufferOccupancy),
    WORD(nMinGopSize),
    WORD(nMaxGopSize),
    WORD(isOpenGop),
    WORD(nDeblockingStrength),
    WORD(isAdaptiveDeblocking),
    WORD(psychovisualLevel),
    WORD(nMaxReferenceFrames),
    WORD(nMaxBReferenceFrames),
    WORD(nMaxConsecutiveBFrames),
    WORD(nMinConsecutiveBFrames),
    WORD(nMaxNumMacroblocksPerSlice),
    WORD(nMaxNumBytesPerSlice),
    WORD(nMaxMotionRange),
    WORD(isConstrainedIntraPrediction),
    WORD(isSpatialPredictionMode),
    WORD(nChromaQuantizationDelta),
};
#undef WORD

// Decimal, or hexadecimal after 0x. The whole text must be the number.
bool parse_number(const char* text, long long& value) {
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    char* end = nullptr;
    // Cleared first because strtoll sets errno on overflow but never resets it. The base is given
    // outright below, so 010 is ten, not octal eight.
    errno = 0;
    value = std::strtoll(hex ? text + 2 : text, &end, hex ? 16 : 10);
    // A bare 0x leaves nothing to convert, yet end is then past text and at the terminator, so
    // text[2] has to be tested as well.
    return *text && end != text && *end == '\0' && errno == 0 && (!hex || text[2] != '\0');
}

}  // namespace

bool set_param(orbu_params& params, const std::string& assignment, std::string& error) {
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos) {
        error = "expected FIELD=VALUE, not \"" + assignment + "\"";
        return false;
    }
    const std::string name = assignment.substr(0, equals);
    long long value = 0;
    if (!parse_number(assignment.c_str() + equals + 1, value)) {
        error = "\"" + assignment.substr(equals + 1) + "\" is not a number";
        return false;
    }
    for (const field& f : kFields) {
        if (name != f.name) continue;
        auto* at = reinterpret_cast<uint8_t*>(&params) + f.offset;
        if (f.size == 1) {
            if (value < 0 || value > 255) return error = name + " takes 0..255", false;
            *at = static_cast<uint8_t>(value);
        } else {
            // Signed and unsigned fields share this range, since both are stored as 32 bits: -1
            // and 4294967295 both write 0xFFFFFFFF.
            if (value < INT32_MIN || value > UINT32_MAX) return error = name + " takes a 32-bit value", false;
            const uint32_t word = static_cast<uint32_t>(value);
            std::memcpy(at, &word, sizeof word);
        }
        return true;
    }
    error = "orbu_params has no numeric field \"" + name + "\"";
    return false;
}

bool set_params(orbu_params& params, const std::string& assignments, std::string& error) {
    std::istringstream words(assignments);
    // Later words win: nWidth=640 nWidth=720 leaves 720. Text without any words succeeds and
    // changes nothing.
    for (std::string assignment; words >> assignment;) {
        if (!set_param(params, assignment, error)) return false;
    }
    return true;
}
