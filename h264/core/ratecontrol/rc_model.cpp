/*
 * Estimates picture size from QP and complexity, and QP from size, by scaling a fixed response
 * table with a ratio learned per picture type. rc_models_init has to come first, since it sets the
 * table pointer that the fit reads through. After each coded picture rc_model_update puts an entry
 * at the front of the history, chooses how many entries still count and refits the ratio.
 * rc_model_predict then answers from that ratio and the newest entry's header bits, without
 * changing the model. Tables, ratios and bits per complexity are fixed-point numbers with 1024 as
 * one.
 */
#include "h264/core/ratecontrol/rc_model.h"

#include <algorithm>

#include "h264/core/ratecontrol/rc_integer.h"
#include "h264/kernels/cpu.h"

namespace orbu {

const rc_qp_table rc_general_table = {1024, 992, 957, 927, 895, 853, 830, 795, 746, 712, 671, 622, 590,
                                      547,  503, 463, 425, 316, 293, 237, 196, 181, 145, 125, 106, 91,
                                      76,   64,  55,  47,  41,  35,  30,  26,  23,  20,  17,  15,  13,
                                      11,   10,  9,   8,   8,   7,   7,   6,   6,   6,   5,   5,   4};

// The picture type is the row index, here and in kTypeWeights, so both must keep the same order.
// Values may repeat but must not rise with the QP, and the first two must differ:
// rc_table_position depends on it.
const rc_qp_table rc_type_tables[RC_TYPE_COUNT] = {
    {1024, 981, 926, 884, 842, 793, 754, 721, 674, 635, 601, 560, 529, 500, 466, 437, 410, 372,
     348,  323, 295, 273, 250, 227, 208, 192, 172, 156, 142, 128, 114, 105, 92,  83,  74,  65,
     58,   53,  46,  41,  36,  32,  28,  26,  21,  19,  17,  15,  13,  12,  10,  10},
    {1024, 993, 958, 926, 893, 849, 820, 784, 730, 689, 641, 578, 537, 490, 440, 401, 368, 301,
     273,  235, 198, 180, 152, 132, 114, 101, 86,  74,  64,  56,  48,  42,  36,  32,  27,  24,
     21,   18,  15,  14,  12,  11,  10,  9,   8,   8,   8,   7,   7,   6,   6,   5},
    {1024, 990, 957, 931, 899, 861, 846, 813, 770, 747, 715, 685, 666, 629, 592, 552, 506, 334,
     318,  237, 188, 178, 130, 112, 90,  74,  59,  47,  39,  32,  27,  23,  19,  17,  14,  12,
     9,    8,   7,   5,   5,   4,   4,   3,   3,   3,   3,   2,   2,   2,   2,   2},
};

namespace {

// In units of 256 to an average picture: four pictures, one, and about a third of one.
constexpr int32_t kTypeWeights[RC_TYPE_COUNT] = {1024, 256, 85};

// Entries with a flag beyond this many in the window are taken as a change of scene, and so is all after them.
constexpr int kOutlierRun = 3;

// Clamping keeps a QP beyond the table on its last entry: in the range 1 to 100, QP 52 has index
// 51 and every higher QP shares it.
int table_index(const rc_model& model, rc_qp_range range, int qp) {
    return std::clamp(qp - range.lowest, 0, model.table_length - 1);
}

// The scale of the table that fits the window's entries that are not outliers.
void rc_model_fit(rc_model& model, rc_qp_range range, int window) {
    int64_t a[RC_MODEL_HISTORY];
    int64_t b[RC_MODEL_HISTORY];
    int used = 0;
    for (int i = 0; i < window; ++i) {
        const rc_model_entry& entry = model.entries[i];
        if (entry.outlier != 0) continue;
        a[used] = entry.bits_per_complexity;
        b[used] = model.table[table_index(model, range, entry.qp)];
        ++used;
    }
    // A ratio of sums, so entries with large values weigh more than they would in a mean of
    // ratios. One entry of 512 bits per complexity at table value 256 gives 2048.
    model.ratio = rc_ratio_fit(used, a, b);
}

// The bits per complexity that an entry may show against what the fit expects for its QP, of RC_UNITY: 0.7 to 1.33.
constexpr int64_t kFewestExpected = 716;
constexpr int64_t kMostExpected = 1365;

// Flags the older entries of the window that lie outside kFewestExpected .. kMostExpected of the fit.
void flag_outliers(rc_model& model, rc_qp_range range, int window) {
    // Starts at 1 because the newest entry is never flagged, which leaves the fit at least one
    // entry. Flags are only set here, so a second pass can add outliers but not readmit any.
    for (int i = 1; i < window; ++i) {
        rc_model_entry& entry = model.entries[i];
        // Table value 256 with ratio 2048 expects 512, so entries from 358 to 682 stay.
        const int64_t expected = int64_t{model.table[table_index(model, range, entry.qp)]} * model.ratio / 1024;
        if (entry.bits_per_complexity < (expected * kFewestExpected >> 10) ||
            entry.bits_per_complexity > (expected * kMostExpected >> 10))
            entry.outlier = 1;
    }
}

// The flagged entries need not be adjacent. In a window of 9 with flags at 2, 4 and 5, the third
// flag, at 5, also takes out 6, 7 and 8, which are older still.
void flag_after_outlier_run(rc_model& model, int window) {
    int flagged = 0;
    for (int i = 1; i < window; ++i) {
        if (model.entries[i].outlier == 0) continue;
        if (++flagged == kOutlierRun) {
            for (int j = i; j < window; ++j) model.entries[j].outlier = 1;
            return;
        }
    }
}

int64_t residual_bits(const rc_picture_result& result) {
    int64_t bits = 0;
    for (const rc_mb_class_result& mb_class : result.classes)
        bits += int64_t{mb_class.total_bits} - mb_class.non_residual_bits;
    return bits;
}

// Bits for a QP.
int64_t rc_model_predict_bits(const rc_model& model, rc_qp_range range, int64_t complexity, int qp) {
    const rc_model_entry& newest = model.newest();
    // Without a fit the newest picture's whole size is the answer, whatever the QP; before the
    // first update that is 0.
    if (model.ratio == 0) return int64_t{newest.header_bits} + newest.texture_bits;
    const int64_t scale = int64_t{model.table[table_index(model, range, qp)]} * model.ratio / 1024;
    // Table value 256, ratio 2048 and complexity 1000 give a scale of 512 and so 500 bits on top
    // of the header.
    return std::max(scale * complexity / 1024 + newest.header_bits, int64_t{newest.header_bits});
}

// The QP for a size.
int rc_model_predict_qp(const rc_model& model, rc_qp_range range, int64_t complexity, int64_t bits, bool* found) {
    const rc_model_entry& newest = model.newest();
    const bool has_fit = model.ratio != 0 && complexity != 0;
    if (found != nullptr) *found = has_fit;
    if (!has_fit) return range.clamp(newest.qp);
    // A size below the header bits leaves 0 for texture, which leads to the coarse end of the
    // table.
    const int64_t texture = std::max<int64_t>(bits - newest.header_bits, 0);
    // Inverts the scaling of rc_model_predict_bits: 500 texture bits at complexity 1000 and ratio
    // 2048 lead back to table value 256. has_fit has ruled out both zero divisors.
    const int64_t value = texture * 1024 * 1024 / complexity / model.ratio;
    return range.clamp(rc_nearest_qp(rc_table_position(model.table, model.table_length, value)));
}

}  // namespace

int32_t rc_table_value(const int16_t* table, rc_qp_range range, int64_t qp_x100) {
    if (qp_x100 <= 100 * range.lowest) return table[0];
    if (qp_x100 >= 100 * range.highest) return table[std::min(range.highest, RC_TABLE_LENGTH - 1)];
    const int64_t d = qp_x100 - 100 * range.lowest;
    const int64_t i = d / 100;
    // The interpolation below reads entry i + 1, so it must stop before the last entry.
    if (i >= RC_TABLE_LENGTH - 1) return table[RC_TABLE_LENGTH - 1];
    if (d % 100 == 0) return table[i];
    // Change per hundredth of a QP, in 1/256, and negative where the table falls. In
    // rc_general_table from QP 0, 1024 to 992 gives -81, and QP 0.5 comes out as 1009.
    const int64_t slope = (-50 + 256 * (table[i] - table[i + 1])) / -100;
    return static_cast<int32_t>((slope * d + 128) / 256 - (slope * 100 * i + 128) / 256 + table[i]);
}

int32_t rc_table_position(const int16_t* table, int length, int64_t value) {
    for (int i = 1; i < length; ++i) {
        const int64_t above = value - table[i - 1];
        const int64_t below = value - table[i];
        // Goes on while the value lies strictly beyond both entries; a value equal to either one
        // stops the search. A repeated value is thus found at its first place, through the falling
        // step before it, and `step` is not 0 in the divisions below. In rc_general_table 8 gives
        // 4200, not 4300.
        if ((above > 0 && below > 0) || (above < 0 && below < 0)) continue;
        const int64_t a = table[i - 1];
        const int64_t step = table[i] - a;
        // The segment's line extended back to index 0, so that the quotient is a position from the
        // start of the table.
        const int64_t base = a - step * (i - 1);
        const int64_t numerator = 100 * (value - base);
        return rc_saturate(step > 0 ? (numerator + step / 2) / step : (numerator - step / 2) / step);
    }
    return value > table[0] ? 0 : 100 * (length - 1);
}

int32_t rc_scaled_position(const int16_t* table, int length, int64_t value, int32_t share) {
    // The product is formed before the shift. In rc_general_table, value 1024 with share 512 looks
    // up 512, which lies between entries 13 and 14 and gives 1379.
    return rc_table_position(table, length, value * share >> 10);
}

int32_t rc_ratio_fit(int count, const int64_t* a, const int64_t* b) {
    // Must precede the first use of double: on x86, MMX code leaves the x87 registers marked as in
    // use until emms is executed, which spoils floating-point results there.
    dsp_emms_hook();
    double sum_a = 0;
    double sum_b = 0;
    for (int i = 0; i < count; ++i) {
        sum_a += static_cast<double>(a[i]);
        sum_b += static_cast<double>(b[i]);
    }
    if (sum_b <= 0.0001 && sum_b >= -0.0001) return 0;
    const double ratio = 1024 * sum_a / sum_b;
    // The limits are tested before the cast, since converting a double outside the int32_t range
    // is undefined.
    return ratio >= INT32_MAX ? INT32_MAX : ratio <= INT32_MIN ? INT32_MIN : static_cast<int32_t>(ratio);
}

void rc_models_init(rc_model (&models)[RC_TYPE_COUNT], rc_qp_range range, int qp) {
    for (int type = 0; type < RC_TYPE_COUNT; ++type) {
        rc_model& model = models[type];
        model = {};
        // Seeds the QP that predictions fall back on while there is no fit. `count` stays 0, so
        // the first update overwrites this entry instead of shifting it into the history.
        model.entries[0].qp = qp;
        model.table = rc_type_tables[type];
        model.table_length = std::min(range.highest - range.lowest + 1, RC_TABLE_LENGTH);
        model.weight = kTypeWeights[type];
    }
}

// Sums below 256 come out as 0, which the QP prediction treats as having no fit.
int64_t rc_picture_complexity(const rc_frame_info& picture) {
    return (picture.type == RC_TYPE_I ? picture.act16_sum : picture.inter_complexity) / 256;
}

// With a QP given, `bits` is ignored and `found` is left unwritten.
int64_t rc_model_predict(const rc_model& model, rc_qp_range range, int64_t complexity, std::optional<int> qp,
                         int64_t bits, bool* found) {
    if (qp) return rc_model_predict_bits(model, range, complexity, *qp);
    return rc_model_predict_qp(model, range, complexity, bits, found);
}

void rc_model_update(rc_model& model, rc_qp_range range, const rc_frame_info& picture,
                     const rc_picture_result& result) {
    const int n = std::min(model.count + 1, RC_MODEL_HISTORY);
    // Runs from the oldest entry down so that none is overwritten before it is copied; a full
    // history drops its last. Clearing the flags lets every picture be judged afresh against the
    // new fit.
    for (int i = n - 1; i > 0; --i) {
        model.entries[i] = model.entries[i - 1];
        model.entries[i].outlier = 0;
    }

    rc_model_entry& entry = model.entries[0];
    // Only a third of the non-residual bits counts as header; the rest joins the texture. Of 9000
    // bits with 6000 residual, 1000 are header and 8000 texture.
    const int64_t header = (result.bits - residual_bits(result)) / 3;
    // At least 1, because it divides below and, as `previous`, may divide in the next update.
    const int64_t complexity = std::max<int64_t>(rc_picture_complexity(picture), 1);
    entry = {};
    entry.header_bits = rc_saturate(header);
    entry.texture_bits = rc_saturate(result.bits - header);
    entry.qp = picture.qp;
    entry.frame_number = picture.frame_number;
    entry.complexity = rc_saturate(complexity);
    entry.bits_per_complexity = rc_saturate(int64_t{entry.texture_bits} * 1024 / complexity);

    // The window shrinks with a jump in complexity, so that the fit follows a new scene within a few pictures.
    int window = 1;
    if (n > 1) {
        const int64_t previous = model.entries[1].complexity;
        // The window is n times the smaller complexity over the larger, rounded: with n = 10, a
        // change from 300 to 1200 in either direction keeps 3 entries.
        const int64_t m = previous < complexity ? (previous * n + complexity / 2) / complexity
                                                : (complexity * n + previous / 2) / previous;
        window = static_cast<int>(std::clamp<int64_t>(m, 2, n));
    }

    // The first fit still includes the outliers, so the entries are judged again after a refit
    // without them, and the last fit leaves out whatever either pass flagged.
    rc_model_fit(model, range, window);
    flag_outliers(model, range, window);
    flag_after_outlier_run(model, window);
    rc_model_fit(model, range, window);
    flag_outliers(model, range, window);
    rc_model_fit(model, range, window);
    // Entries beyond the window are forgotten for good: the next update starts from this count and
    // grows by one picture at a time.
    model.count = window;
}

}  // namespace orbu
