#include "mpeg4/two_pass_stats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "h264/kernels/cpu.h"
#include "mpeg4/asp_encoder.h"
#include "mpeg4/clamp.h"
#include "mpeg4/rate_control.h"
#include "mpeg4/rate_model.h"

namespace {

// Relative size of a picture by quantiser; quantiser 1 = 10000.
constexpr int32_t kSizeTable[32] = {10000, 10000, 3714, 2392, 1711, 1314, 966, 806, 685, 563, 501,
                                    450,   388,   359,  328,  298,  278,  263, 246, 235, 224, 215,
                                    208,   201,   194,  191,  186,  183,  179, 177, 174, 169};

constexpr int32_t QUALITY_MIN = 100, QUALITY_MAX = 3100;
constexpr int32_t FIRST_PER_BUCKET = 4;
// An analysed picture of a sampled run stands for itself and the pictures a run, two runs, ... later, up to the
// next period.
constexpr int32_t SAMPLED_WEIGHT = ASP_SAMPLE_PERIOD / ASP_SAMPLE_RUN;
constexpr int32_t ADVANCE_LIMIT = 230912;
constexpr int32_t FIRST_SECOND_PASS_QUANT = 2;
constexpr int32_t KEY_QUANT_MIN = 2;             // of the second pass's I-VOPs and the P-VOPs that follow them
constexpr int32_t SCENE_CUT_QUANT_FLOOR = 3;     // a scene cut's quantiser comes down no further
constexpr int32_t SCENE_CUT_BYTES_PER_STEP = 3;  // picture targets of intra estimate for each quantiser step

// The first pass's floor under every bucket: FLOOR_PER_BASE / FLOOR_UNIT of floor_base per picture, FLOOR_BOOST
// times that with the boost.
constexpr int64_t FLOOR_PER_BASE = 107, FLOOR_UNIT = 8192, FLOOR_BOOST = 11;
// The restated sizes count units of eight bytes, 64 bits each.
constexpr int64_t SIZE_UNIT = 8;
constexpr double BITS_PER_SIZE_UNIT = 64.0;

constexpr size_t RECORD_WORDS = sizeof(asp_stats_record) / 4;

void book_cell(asp_stats_cell& cell, int32_t q, int32_t size) {
    cell.q_sum += q;
    cell.q_square_sum += q * q;
    cell.size += size;
}

// h = (h * 9 + 1) XOR word over the record's words in order; `words` of them, and then `zeros` words of 0.
uint32_t running_check(const asp_stats_record* record, size_t words, size_t zeros = 0) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(record);
    uint32_t h = 0;
    for (size_t i = 0; i < words; ++i) {
        uint32_t word;
        std::memcpy(&word, bytes + 4 * i, sizeof word);
        h = (h * 9 + 1) ^ word;
    }
    for (size_t i = 0; i < zeros; ++i) h = h * 9 + 1;
    return h;
}

// The parameter block of 32-bit callers, where each callback and context slot is one word.
constexpr size_t IMAGE_SLOTS_OFFSET = offsetof(OLE_IVRA_PARAMS, statsWriteCallback);
constexpr size_t IMAGE_TAIL_OFFSET = IMAGE_SLOTS_OFFSET + 4 * 4;
constexpr size_t TAIL_SIZE = ASP_PARAMS_IMAGE_SIZE - IMAGE_TAIL_OFFSET;
static_assert(offsetof(OLE_IVRA_PARAMS, reserved3) + sizeof OLE_IVRA_PARAMS::reserved3 -
                  offsetof(OLE_IVRA_PARAMS, dwSceneCutThrd) ==
              TAIL_SIZE);

// Toward zero, and limited to 32 bits: rate values far from the first pass's can scale beyond them.
int32_t truncate(double v) {
    return static_cast<int32_t>(std::clamp(v, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

}  // namespace

void asp_stats_init(asp_stats* stats, int32_t rate_num, int32_t rate_den, int32_t rate_ref, int32_t f1, int32_t f2) {
    std::memset(stats, 0, sizeof *stats);
    stats->per_bucket = FIRST_PER_BUCKET;
    stats->quality_hi = QUALITY_MAX;
    stats->quality_lo = QUALITY_MIN;
    stats->rate_num = rate_num;
    stats->rate_den = rate_den;
    stats->rate_ref = rate_ref;
    stats->floor_base = static_cast<int32_t>((int64_t{f1} * f2) >> 8);
}

void asp_stats_init_sampled(asp_stats* stats, int32_t rate_num, int32_t rate_den, int32_t rate_ref, int32_t f1,
                            int32_t f2, int32_t total) {
    asp_stats_init(stats, rate_num, rate_den, rate_ref, f1, f2);
    stats->per_bucket = std::max((total + ASP_STATS_CELLS - 1) / ASP_STATS_CELLS, FIRST_PER_BUCKET);
    stats->bucket = std::max((total + stats->per_bucket - 1) / stats->per_bucket - 1, 0);
}

void asp_stats_book(asp_stats* stats, int32_t q, int32_t size) {
    book_cell(stats->cells[stats->bucket], q, size);
    ++stats->count;
    ++stats->pictures;
    if (stats->count < stats->per_bucket) return;
    ++stats->bucket;
    stats->count = 0;
    if (stats->bucket < ASP_STATS_CELLS) return;
    // Full: every two buckets become one of twice the size.
    constexpr int HALF = ASP_STATS_CELLS / 2;
    for (int i = 0; i < HALF; ++i) {
        const asp_stats_cell a = stats->cells[2 * i], b = stats->cells[2 * i + 1];
        stats->cells[i] = {.q_sum = a.q_sum + b.q_sum,
                           .q_square_sum = a.q_square_sum + b.q_square_sum,
                           .quality = a.quality + b.quality,
                           .size = a.size + b.size};
    }
    std::memset(stats->cells + HALF, 0, HALF * sizeof stats->cells[0]);
    stats->bucket = HALF;
    stats->per_bucket *= 2;
}

void asp_stats_book_sampled(asp_stats* stats, int32_t q, int32_t size, int32_t picture, bool tail) {
    const int weight = tail ? 1 : SAMPLED_WEIGHT;
    const int32_t per_bucket = std::max(stats->per_bucket, 1);
    // Pictures beyond the announced length go into the last bucket planned for them.
    const int32_t last = std::clamp(stats->bucket, 0, ASP_STATS_CELLS - 1);
    for (int j = 0; j < weight; ++j) {
        const int64_t cell = (int64_t{picture} + ASP_SAMPLE_RUN * j) / per_bucket;
        book_cell(stats->cells[std::clamp<int64_t>(cell, 0, last)], q, size);
    }
    stats->pictures += weight;
}

int32_t asp_size_factor(int32_t x) {
    if (x <= 100) return 100;
    // Quantisers of 31 and above take the table's last entry.
    if (x >= 3100) return (1000000 + kSizeTable[31] / 2) / kSizeTable[31];
    const int32_t q = x / 100;
    int32_t t;
    if (x % 100 == 0) {
        t = kSizeTable[q];
    } else {
        const int32_t slope = ((kSizeTable[q] - kSizeTable[q + 1]) * 256 - 50) / -100;
        t = (slope * x + 128) / 256 - (slope * 100 * q + 128) / 256 + kSizeTable[q];
    }
    return (1000000 + t / 2) / t;
}

uint32_t asp_isqrt(uint32_t x) {
    uint32_t root = 0;
    for (uint32_t bit = 0x8000; bit != 0; bit >>= 1) {
        const uint32_t trial = root | bit;
        if (trial * trial <= x) root = trial;
    }
    return root;
}

int32_t asp_stats_rms(int32_t square_sum, int32_t sum, int32_t n) {
    if (n == 0) return 0;
    const int64_t mean = (int64_t{sum} * 100 + n / 2) / n;
    const int64_t spread = asp_isqrt(static_cast<uint32_t>(((int64_t{square_sum} * 100 + n / 2) / n) * 100));
    return static_cast<int32_t>(asp_isqrt(static_cast<uint32_t>((mean * mean + spread * spread + 1) >> 1)));
}

uint32_t asp_stats_check_word(const asp_stats_record* record) { return running_check(record, RECORD_WORDS - 1, 1); }

namespace {

// The buckets that hold pictures: the current one only when it has any.
int32_t booked_buckets(const asp_stats* stats) {
    const int32_t current = std::clamp(stats->bucket, 0, ASP_STATS_CELLS - 1);
    const int32_t n = stats->cells[current].q_sum == 0 ? current : current + 1;
    return std::max(n, 1);
}

// Gives each of the n buckets its quality and returns the mean quantiser * 100 over all pictures.
int32_t mean_quant(asp_stats* stats, int32_t n) {
    for (int i = 0; i < n; ++i) {
        asp_stats_cell& cell = stats->cells[i];
        cell.quality = asp_stats_rms(cell.q_square_sum, cell.q_sum, stats->per_bucket);
    }
    int64_t q_total = 0;
    for (int i = 0; i < ASP_STATS_CELLS; ++i) q_total += stats->cells[i].q_sum;
    return stats->pictures > 0 ? static_cast<int32_t>(q_total * 100 / stats->pictures) : 100;
}

// Restates each bucket's size above a floor at the mean quantiser, in units of SIZE_UNIT bytes, and makes the sizes
// cumulative.
void restate_at_mean(asp_stats* stats, int32_t n, int32_t mean, int32_t boost) {
    const int64_t mean_factor = asp_size_factor(mean);
    int64_t floor = (FLOOR_PER_BASE * int64_t{stats->floor_base} * stats->per_bucket + FLOOR_UNIT / 2) / FLOOR_UNIT;
    if (boost != 0) floor *= FLOOR_BOOST;
    for (int i = 0; i < n; ++i) {
        asp_stats_cell& cell = stats->cells[i];
        const int64_t above = (int64_t{cell.size} + SIZE_UNIT / 2) / SIZE_UNIT - floor;
        const int64_t size = (above * asp_size_factor(cell.quality) + mean_factor / 2) / mean_factor + floor;
        cell.size = static_cast<int32_t>(size > floor ? size : floor);
    }
    for (int i = 1; i < n; ++i) stats->cells[i].size += stats->cells[i - 1].size;
}

// Scales the cumulative sizes and the mean quantiser so that the planned total meets the rate the pass was given.
void scale_to_rate(asp_stats* stats, int32_t n, int32_t mean) {
    const int32_t last = stats->cells[n - 1].size;
    orbu::dsp_emms_hook();  // floating point after the kernels
    double scale = 1.0;
    if (stats->pictures > 0 && last != 0 && stats->rate_den != 0 && stats->rate_ref != 0)
        scale = (static_cast<double>(stats->rate_num) / stats->rate_den) * last * BITS_PER_SIZE_UNIT / stats->rate_ref /
                stats->pictures;
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1.0;  // no usable rate to scale to
    const double inverse = 1.0 / scale;
    for (int i = 0; i < n; ++i) stats->cells[i].size = truncate(stats->cells[i].size * inverse + 0.5);
    stats->mean_quality = asp_clamp(QUALITY_MIN, QUALITY_MAX, truncate(mean * scale));
}

void write_record(const asp_stats* stats, asp_stats_record* record) {
    record->version = ASP_STATS_VERSION;
    record->per_bucket = stats->per_bucket;
    record->mean_quality = stats->mean_quality;
    record->total = stats->total;
    record->pictures = stats->pictures;
    record->buckets = stats->buckets;
    for (int i = 0; i < ASP_STATS_CELLS; ++i) record->planned[i] = stats->cells[i].size;
    record->check = asp_stats_check_word(record);
}

}  // namespace

int32_t asp_rc_model(asp_stats* stats, asp_stats_record* record, int32_t boost) {
    const int32_t n = booked_buckets(stats);
    const int32_t mean = mean_quant(stats, n);
    restate_at_mean(stats, n, mean, boost);
    scale_to_rate(stats, n, mean);
    stats->total = stats->cells[n - 1].size;
    stats->count = -1;
    stats->bucket = 0;
    stats->buckets = n;
    if (record == nullptr) return stats->mean_quality;
    write_record(stats, record);
    return static_cast<int32_t>(record->check);
}

int32_t asp_stats_read_params(OLE_IVRA_PARAMS* params) {
    if (params->statsReadCallback == nullptr) return -1;
    uint8_t image[ASP_PARAMS_IMAGE_SIZE] = {};
    params->statsReadCallback(image, ASP_PARAMS_IMAGE_SIZE, 0, params->statsReadContext);
    uint32_t size;
    std::memcpy(&size, image, sizeof size);
    if (size != ASP_PARAMS_IMAGE_SIZE) return -1;

    // Everything but the block's own callbacks, its dwMbWidth and reserved3; the size stays that of this build.
    const uint32_t own_size = params->dwSize;
    const uint32_t own_mb_width = params->dwMbWidth;
    uint8_t own_reserved3[sizeof params->reserved3];
    std::memcpy(own_reserved3, params->reserved3, sizeof own_reserved3);
    std::memcpy(params, image, IMAGE_SLOTS_OFFSET);
    std::memcpy(&params->dwSceneCutThrd, image + IMAGE_TAIL_OFFSET, TAIL_SIZE);
    params->dwSize = own_size;
    params->dwMbWidth = own_mb_width;
    std::memcpy(params->reserved3, own_reserved3, sizeof own_reserved3);
    std::memset(params->reserved2, 0, sizeof params->reserved2);
    params->rcMode = ASP_RC_SECOND_PASS;
    return 0;
}

int32_t asp_stats_load(asp_stats* stats, const asp_stats_record* record) {
    if (record == nullptr || record->version != ASP_STATS_VERSION || running_check(record, RECORD_WORDS) != 0) return 0;
    // The record comes from outside: what the second pass divides by and indexes with must make sense.
    if (record->pictures < 1 || record->per_bucket < 1 || record->buckets < 1 || record->buckets > ASP_STATS_CELLS ||
        record->mean_quality < QUALITY_MIN || record->mean_quality > QUALITY_MAX)
        return 0;
    stats->per_bucket = record->per_bucket;
    stats->mean_quality = record->mean_quality;
    stats->total = record->total;
    stats->pictures = record->pictures;
    stats->buckets = record->buckets;
    stats->quant = stats->mean_quality / 100;
    stats->quality_hi = asp_clamp(QUALITY_MIN, QUALITY_MAX, stats->mean_quality + 100);
    stats->quality_lo = asp_clamp(QUALITY_MIN, QUALITY_MAX, stats->mean_quality - 100);
    for (int i = 0; i < ASP_STATS_CELLS; ++i)
        stats->cells[i] = {.q_sum = 0, .q_square_sum = 0, .quality = 0, .size = record->planned[i]};
    stats->bucket = stats->dither = stats->quality = stats->used = stats->used_bits = stats->q_deviation = 0;
    stats->rate_num = stats->rate_den = stats->rate_ref = 0;
    stats->count = -1;
    stats->last_frame = -1;
    return stats->mean_quality / 100;
}

void asp_stats_advance(asp_stats* stats, int32_t size) {
    stats->used += size >> 3;
    stats->used_bits += size & 7;
    if (stats->used_bits >= 8) {
        stats->used_bits -= 8;
        ++stats->used;
    }
    if (++stats->count < stats->per_bucket) return;

    int64_t remaining = int64_t{stats->total} - stats->used;
    int64_t ahead = int64_t{stats->used} - stats->cells[std::clamp(stats->bucket, 0, ASP_STATS_CELLS - 1)].size;
    while (std::abs(ahead) > ADVANCE_LIMIT) {
        remaining >>= 1;
        ahead >>= 1;
    }
    const int64_t mean = stats->mean_quality;
    int64_t v = remaining < 1
                    ? stats->quality_hi
                    : mean * 2 * ahead / remaining - 2 * (stats->q_deviation / std::max(stats->pictures, 1)) + mean;
    v = std::clamp<int64_t>(v, stats->quality_lo - 100, stats->quality_hi + 100);
    const int32_t value = static_cast<int32_t>(v);
    stats->quality_hi = asp_clamp(QUALITY_MIN, QUALITY_MAX, stats->quality_hi + (value - stats->quality_hi + 150) / 32);
    stats->quality_lo = asp_clamp(QUALITY_MIN, QUALITY_MAX, stats->quality_lo + (value - stats->quality_lo - 150) / 32);
    stats->quality = asp_clamp(QUALITY_MIN, QUALITY_MAX, value);
    stats->count = 0;
    if (stats->bucket < stats->buckets - 1) ++stats->bucket;
    stats->quant = stats->quality / 100;
}

namespace {

/// Opens the second pass at its first picture: the quality starts at the mean of the first pass.
void start_second_pass(asp_stats& s) {
    s.count = s.dither = s.used = s.used_bits = s.q_deviation = 0;
    s.quality = s.mean_quality;
}

/// The quantiser of the quality, in hundredths, rounded up often enough that the hundredths average out.
int32_t dithered_quant(asp_stats& s) {
    int32_t q = s.quality / 100;
    if (s.dither < 1) {
        ++q;
        s.dither += 100;
    }
    s.dither -= s.quality % 100;
    return q;
}

/// An I-VOP, or the first P-VOP after one: finer than the others, and finer still for a scene cut whose intra
/// estimate stays below the target.
int32_t key_picture_quant(const asp_encoder* enc, const asp_stats& s, int32_t q) {
    // Of the quality's quantiser, rounded; the quality is in hundredths.
    if (q > KEY_QUANT_MIN)
        q = asp_clamp(KEY_QUANT_MIN, ASP_QUANT_MAX, (ASP_KEY_QUANT_256THS * s.quality + 128 * 100) / (256 * 100));
    if (enc->vop_type != ASP_VOP_I) return asp_clamp(KEY_QUANT_MIN, ASP_QUANT_MAX, s.quality / 100);
    if (enc->scene_cut && enc->intra_estimate != 0) {
        const int64_t step = SCENE_CUT_BYTES_PER_STEP * int64_t{enc->frame_target};
        int64_t budget = step * q;
        while (enc->intra_estimate < budget && q > SCENE_CUT_QUANT_FLOOR) {
            budget -= step;
            --q;
        }
    }
    return asp_clamp(KEY_QUANT_MIN, ASP_QUANT_MAX, q);
}

/// From -4 to 2: how far the last reference VOP's size at its quantiser lies from what the target asks of one at q.
int32_t size_offset(const asp_encoder* enc, int32_t q) {
    const int32_t last_size = asp_p_gop(enc) ? enc->last_bytes[ASP_SLOT_P] : enc->last_bytes[ASP_SLOT_I];
    if (last_size == 0 || enc->frame_target == 0) return 0;
    // Sizes times quantisers: what the target leaves a reference VOP beside the B-VOPs of its run, and what it took.
    const int64_t wanted =
        (int64_t{enc->frame_target - enc->last_bytes[ASP_SLOT_B]} * enc->b_run + enc->frame_target) * q;
    const int64_t took = int64_t{enc->last_q[ASP_SLOT_P]} * last_size;
    if (wanted > 4 * took) return -4;
    if (wanted > 3 * took) return -3;
    if (wanted > 2 * took) return -2;
    if (2 * wanted > 3 * took) return -1;
    if (took > 4 * wanted) return 2;
    if (took > 2 * wanted) return 1;
    return 0;
}

/// The quantiser that the quality Q (quantiser * 100) gives at offset o: Q / 100 scaled by num / den and rounded,
/// or q itself at offset 0.
int32_t offset_quant(int32_t q, int32_t o, int32_t Q) {
    struct scale {
        int32_t num, den;
    };
    scale by;
    switch (o) {
        case -3:
        case -2: by = {.num = o + 7, .den = 7}; break;
        case -1: by = {.num = 7, .den = 8}; break;
        case 1: by = {.num = 10, .den = 9}; break;
        case 2: by = {.num = 12, .den = 10}; break;
        default: return q;
    }
    return (by.num * Q + by.den * 50) / (by.den * 100);
}

}  // namespace

int32_t asp_rc_quant_2pass(asp_encoder* enc) {
    asp_stats& s = enc->stats_main;
    if (enc->vop_type == ASP_VOP_B) return asp_b_quant(enc, enc->q_ref);
    if (enc->frame_number != s.last_frame) {
        s.last_frame = enc->frame_number;
        if (s.count == -1) {
            start_second_pass(s);
            return FIRST_SECOND_PASS_QUANT;
        }
        s.quant = dithered_quant(s);
    }
    int32_t q = s.quant;

    if (asp_gop_start(enc)) return key_picture_quant(enc, s, q);

    const int32_t a = enc->aq_level != 0 && s.bucket < s.buckets - 128 ? asp_aq_offset(enc) : 0;
    const int32_t o = asp_clamp(-3, 2, (a + 2 * size_offset(enc, q)) / 2);
    enc->aq_offset = o + 2;

    q = offset_quant(q, o, s.quality);
    q = std::min(std::max(q, s.mean_quality / 200), 3 * s.mean_quality / 100 + 1);
    q = asp_clamp_quant(q);
    s.q_deviation += 100 * q - s.mean_quality;
    return q;
}
