/*
 * Supplies the rate-control choices for the H.264 and MPEG-4 pages from six constant tables, three
 * for each codec. ChooseRateModeList reduces two mask bits to a list kind, and AvcRateModes or
 * Mpeg4RateModes turns that kind into a span over the matching table. The spans refer to static
 * storage, so a caller may keep one without copying it.
 */
#include "pages/general/rate_mode_lists.h"

#include "h264/orbu.h"
#include "mpeg4/asp_params.h"
#include "pages/combo_lists.h"
#include "resources/resource.h"

namespace {

constexpr ComboItem kAvcFull[] = {
    {IDS_MODE_VARIABLE_BITRATE, ORBU_RATE_CONSTANT_QP}, {IDS_MODE_AVERAGE_BITRATE, ORBU_RATE_AVERAGE_BIT_RATE},
    {IDS_MODE_FIRST_PASS, ORBU_RATE_FIRST_PASS},        {IDS_MODE_ANALYSIS_PASS, ORBU_RATE_SAMPLED_FIRST_PASS},
    {IDS_MODE_SECOND_PASS, ORBU_RATE_SECOND_PASS},
};
// The simple choices are names for the two passes: a pick here still yields an ordinary mode
// value, so its reader needs no special case.
constexpr ComboItem kAvcTwoChoices[] = {
    {IDS_MODE_FAST, ORBU_RATE_FIRST_PASS},
    {IDS_MODE_HIGH_QUALITY, ORBU_RATE_SECOND_PASS},
};
constexpr ComboItem kAvcOnePass[] = {
    {IDS_MODE_VARIABLE_BITRATE, ORBU_RATE_CONSTANT_QP},
    {IDS_MODE_AVERAGE_BITRATE, ORBU_RATE_AVERAGE_BIT_RATE},
};

constexpr ComboItem kMpeg4Full[] = {
    {IDS_MODE_VARIABLE_BITRATE, ASP_RC_VBR},   {IDS_MODE_CONSTANT_BITRATE, ASP_RC_CBR},
    {IDS_MODE_AVERAGE_BITRATE, ASP_RC_ABR},    {IDS_MODE_FIRST_PASS, ASP_RC_FIRST_PASS},
    {IDS_MODE_ANALYSIS_PASS, ASP_RC_ANALYSIS}, {IDS_MODE_SECOND_PASS, ASP_RC_SECOND_PASS},
};
constexpr ComboItem kMpeg4TwoChoices[] = {
    {IDS_MODE_REAL_TIME, ASP_RC_FIRST_PASS},
    {IDS_MODE_HIGH_QUALITY, ASP_RC_SECOND_PASS},
};
constexpr ComboItem kMpeg4OnePass[] = {
    {IDS_MODE_VARIABLE_BITRATE, ASP_RC_VBR},
    {IDS_MODE_CONSTANT_BITRATE, ASP_RC_CBR},
    {IDS_MODE_AVERAGE_BITRATE, ASP_RC_ABR},
};

}  // namespace

RateModeList ChooseRateModeList(bool bit31, bool bit30) {
    // After this line exactly one bit is set, so testing bit31 alone separates the other two
    // kinds.
    if (bit31 == bit30) return RateModeList::Full;
    return bit31 ? RateModeList::TwoChoices : RateModeList::OnePass;
}

std::span<const ComboItem> AvcRateModes(RateModeList list) {
    switch (list) {
        case RateModeList::TwoChoices: return kAvcTwoChoices;
        case RateModeList::OnePass: return kAvcOnePass;
        // Full and any value outside the enum end here, so the span is never empty.
        default: return kAvcFull;
    }
}

std::span<const ComboItem> Mpeg4RateModes(RateModeList list) {
    switch (list) {
        case RateModeList::TwoChoices: return kMpeg4TwoChoices;
        case RateModeList::OnePass: return kMpeg4OnePass;
        default: return kMpeg4Full;
    }
}
