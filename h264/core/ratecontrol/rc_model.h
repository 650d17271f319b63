// How the size of a picture follows its QP and its complexity: response tables, and a model per picture type that
// learns the scale of its table from the pictures coded before.
#pragma once

#include <cstdint>
#include <optional>

#include "h264/core/ratecontrol/rc_frame_info.h"
#include "h264/core/ratecontrol/rc_params.h"

namespace orbu {

// The relative number of bits that a picture needs at each QP above the codec's lowest, falling from 1024.
constexpr int RC_TABLE_LENGTH = 52;
using rc_qp_table = int16_t[RC_TABLE_LENGTH];

extern const rc_qp_table rc_general_table;  // steers the two-pass plan
extern const rc_qp_table rc_type_tables[RC_TYPE_COUNT];

struct rc_qp_range {
    int lowest;
    int highest;

    constexpr int clamp(int64_t qp) const {
        return static_cast<int>(qp < lowest ? lowest : qp > highest ? highest : qp);
    }
};

// The codecs differ only in their QP range.
constexpr rc_qp_range rc_codec_range(rc_codec codec) {
    return codec == RC_CODEC_MPEG4   ? rc_qp_range{1, 31}
           : codec == RC_CODEC_OTHER ? rc_qp_range{1, 100}
                                     : rc_qp_range{0, 51};
}

// The table at a QP in hundredths, interpolated between whole QPs.
int32_t rc_table_value(const int16_t* table, rc_qp_range range, int64_t qp_x100);

// Where the first `length` entries of the table take `value`, as a QP in hundredths; an end of the table when they
// never do.
int32_t rc_table_position(const int16_t* table, int length, int64_t value);

// Where they take `share` (of RC_UNITY, applied as a shift) of `value`: the QP, in hundredths, at which a picture
// takes that share of the bits that it takes where the table holds `value`.
int32_t rc_scaled_position(const int16_t* table, int length, int64_t value, int32_t share);

// A QP in hundredths, to the nearest whole QP.
constexpr int rc_nearest_qp(int32_t qp_x100) { return (qp_x100 + 50) / 100; }

// 1024 x (sum of a) / (sum of b), or 0 when the second sum vanishes.
int32_t rc_ratio_fit(int count, const int64_t* a, const int64_t* b);

constexpr int RC_MODEL_HISTORY = 20;

struct rc_model_entry {
    int32_t outlier;     // 1: left out of the fit
    int32_t complexity;  // of the picture, / 256, at least 1
    int32_t texture_bits;
    int32_t header_bits;
    int32_t qp;
    int32_t bits_per_complexity;  // texture_bits x 1024 / complexity
    int32_t frame_number;
    int32_t reserved;
};

struct rc_model {
    int count;                                 // entries in use
    rc_model_entry entries[RC_MODEL_HISTORY];  // newest first
    const int16_t* table;
    int table_length;
    int32_t weight;  // the type's share of an average picture, of 256
    int32_t ratio;   // the fitted scale of the table, of 1024; 0 before any fit

    const rc_model_entry& newest() const { return entries[0]; }
};

void rc_models_init(rc_model (&models)[RC_TYPE_COUNT], rc_qp_range range, int qp);

// The complexity that the models work with: an intra picture's act16_sum, another's inter_complexity, / 256.
int64_t rc_picture_complexity(const rc_frame_info& picture);

// What the model expects of a picture of this complexity: given a QP, the bits that the picture takes there; given
// none, the QP at which it takes `bits`, within the codec's range. `found` then tells whether the model had a fit to
// answer from (otherwise the newest QP comes back).
int64_t rc_model_predict(const rc_model& model, rc_qp_range range, int64_t complexity, std::optional<int> qp,
                         int64_t bits = 0, bool* found = nullptr);

// Learns from an accounted picture of the model's type.
void rc_model_update(rc_model& model, rc_qp_range range, const rc_frame_info& picture, const rc_picture_result& result);

}  // namespace orbu
