// Interlace detection by vertical alternation, the per-picture structure decision, and the conversions of the
// co-located data (vectors scale with the structure vertically, reference indices count fields or frames).
#include "h264/core/prediction/field_coding.h"

#include <cstdlib>

#include "h264/core/records/enc_context.h"

namespace orbu {
namespace {

constexpr int kPairRows = 2 * MB_SIZE;
constexpr int kCombedProduct = 400;  // both vertical differences, of one sign, by more than 20 on average
constexpr int kCombedPositions = 32;
// A picture becomes a field pair when more than this share of its macroblocks, in 200ths, lie in combed pairs.
constexpr int kFieldShare = 15;
constexpr int kFieldShareScale = 200;

// Signed division that truncates toward zero, as the vertical components are scaled.
constexpr int16_t halve(int v) { return static_cast<int16_t>(v / 2); }
constexpr int16_t twice(int v) { return static_cast<int16_t>(2 * v); }

// Which way a macroblock's analysis is carried: vertical components halve and references double into a field.
enum class carried { to_field, to_frame };

// The pre-analysis part: its vector, reference and cost.
void copy_analysis(const mb_info& from, mb_info& to, carried way) {
    const bool to_field = way == carried::to_field;
    to.analysis_cost = from.analysis_cost;
    to.analysis_mv.x = from.analysis_mv.x;
    to.analysis_mv.y = to_field ? halve(from.analysis_mv.y) : twice(from.analysis_mv.y);
    to.analysis_ref = static_cast<int8_t>(to_field ? 2 * from.analysis_ref : from.analysis_ref / 2);
}

// A quadrant's corner motion; reference indices shift, so that -1 (intra) stays -1.
void copy_corner(const mb_info& from, int from_q, mb_info& to, int to_q, carried way) {
    const bool to_field = way == carried::to_field;
    const int ref = from.corner_refs[from_q];
    to.corner_refs[to_q] = static_cast<int8_t>(to_field ? ref * 2 : ref >> 1);
    to.corner_mvs[to_q].x = from.corner_mvs[from_q].x;
    to.corner_mvs[to_q].y = to_field ? halve(from.corner_mvs[from_q].y) : twice(from.corner_mvs[from_q].y);
}

}  // namespace

bool field_combing_count(const uint8_t* pair, int stride) {
    int count = 0;
    for (int row = 1; row < kPairRows - 2; ++row) {
        const uint8_t* line = pair + ptrdiff_t{row} * stride;
        for (int column = 0; column < MB_SIZE; ++column) {
            const int m = line[column];
            const int a = line[column - stride];
            const int b = line[column + stride];
            if ((m - a) * (m - b) > kCombedProduct) ++count;
        }
    }
    return count >= kCombedPositions;
}

uint32_t field_decide_picture(picture& pic, const enc_context& enc) {
    for (int i = 0; i < pic.mb_count; ++i) pic.mb_infos[i].is_field = false;
    if (!enc.has(FEATURE_FIELD_CODING)) return 0;
    if (!enc.has(FEATURE_PICTURE_ADAPTIVE | FEATURE_MACROBLOCK_ADAPTIVE)) return PIC_FIELD_PAIR;

    const bool random = enc.speed_level() == ORBU_QUALITY_RANDOM;
    const int width_mbs = pic.width_mbs();
    const int pair_rows = pic.height_mbs() / 2;
    int combed = 0;
    for (int k = 0; k < pair_rows; ++k) {
        for (int c = 0; c < width_mbs; ++c) {
            const uint8_t* pair = pic.src_y + ptrdiff_t{k} * kPairRows * pic.src_stride + c * MB_SIZE;
            const bool is_combed = random ? (std::rand() & 1) != 0 : field_combing_count(pair, pic.src_stride);
            const int first = 2 * (k * width_mbs + c);  // pair order
            pic.mb_infos[first].is_field = pic.mb_infos[first + 1].is_field = is_combed;
            combed += is_combed;
        }
    }
    if (enc.has(FEATURE_MACROBLOCK_ADAPTIVE)) return PIC_MB_ADAPTIVE;

    // Only a macroblock-adaptive frame codes macroblocks as fields; any other leaves every flag clear.
    for (int i = 0; i < pic.mb_count; ++i) pic.mb_infos[i].is_field = false;
    if (random) return bits_if((std::rand() & 1) != 0, PIC_FIELD_PAIR);
    return bits_if(combed > kFieldShare * pic.mb_count / kFieldShareScale, PIC_FIELD_PAIR);
}

void colocated_frame_to_field(picture& frame) {
    picture* top = frame.top_field;
    picture* bottom = frame.bottom_field;
    if (!top || !bottom || !top->mb_infos || !bottom->mb_infos) return;
    const int w = frame.width_mbs();
    for (int k = 0; k < frame.height_mbs() / 2; ++k) {
        for (int c = 0; c < w; ++c) {
            const mb_info& upper = frame.mb_infos[2 * k * w + c];
            const mb_info& lower = frame.mb_infos[(2 * k + 1) * w + c];
            mb_info& t = top->mb_infos[k * w + c];
            mb_info& b = bottom->mb_infos[k * w + c];
            copy_analysis(upper, t, carried::to_field);
            copy_analysis(lower, b, carried::to_field);
            copy_corner(upper, 0, t, 0, carried::to_field);
            copy_corner(upper, 1, t, 1, carried::to_field);
            copy_corner(upper, 2, b, 0, carried::to_field);
            copy_corner(upper, 3, b, 1, carried::to_field);
            copy_corner(lower, 0, t, 2, carried::to_field);
            copy_corner(lower, 1, t, 3, carried::to_field);
            copy_corner(lower, 2, b, 2, carried::to_field);
            copy_corner(lower, 3, b, 3, carried::to_field);
            t.zero_motion_mask = static_cast<uint16_t>((upper.zero_motion_mask & 0xFF) | (lower.zero_motion_mask << 8));
            b.zero_motion_mask =
                static_cast<uint16_t>((upper.zero_motion_mask >> 8) | (lower.zero_motion_mask & 0xFF00));
        }
    }
}

void colocated_field_to_frame(picture& field) {
    if (!field.frame || !field.frame->mb_infos || field.frame == &field) return;
    picture& frame = *field.frame;
    const bool top = field.is(PIC_TOP_FIELD);
    const int parity = top ? 0 : 1;
    const int w = field.width_mbs();
    for (int r = 0; r < field.height_mbs(); ++r) {
        for (int c = 0; c < w; ++c) {
            const mb_info& f = field.mb_infos[r * w + c];
            copy_analysis(f, frame.mb_infos[(2 * r + parity) * w + c], carried::to_frame);
            // The bottom field gives only the pre-analysis of the odd rows.
            if (!top) continue;
            mb_info& upper = frame.mb_infos[2 * r * w + c];
            mb_info& lower = frame.mb_infos[(2 * r + 1) * w + c];
            for (int q = 0; q < QUADRANTS; ++q) {
                copy_corner(f, q & 1, upper, q, carried::to_frame);
                copy_corner(f, 2 + (q & 1), lower, q, carried::to_frame);
            }
            const int low = f.zero_motion_mask & 0xFF;
            const int high = f.zero_motion_mask >> 8;
            upper.zero_motion_mask = static_cast<uint16_t>(low | low << 8);
            lower.zero_motion_mask = static_cast<uint16_t>(high | high << 8);
        }
    }
}

void colocated_convert(const enc_context& enc, picture& pic) {
    if (!enc.has(FEATURE_PICTURE_ADAPTIVE)) return;
    if (pic.is(PIC_FIELD)) {
        colocated_field_to_frame(pic);
    } else {
        colocated_frame_to_field(pic);
    }
}

}  // namespace orbu
