// Two-pass statistics: the first pass books each picture's quantiser and size into buckets and turns them into a
// planned size curve; the second pass follows that curve picture by picture.
#pragma once

#include <cstdint>

#include "mpeg4/asp_params.h"

inline constexpr int ASP_STATS_CELLS = 16384;

struct asp_stats_cell {
    int32_t q_sum;
    int32_t q_square_sum;
    int32_t quality;  // quantiser * 100 that the bucket's pictures amount to
    int32_t size;     // bytes; after the first pass, the planned size up to and including this bucket
};

struct asp_stats {
    int32_t count;  // pictures in the current bucket; -1 before the second pass has seen its first picture
    int32_t bucket;
    int32_t per_bucket;
    int32_t mean_quality;  // quantiser * 100, 100..3100
    int32_t dither;        // second pass: carry of the fractional quantiser
    int32_t q_deviation;   // second pass: sum of (quantiser * 100 - mean_quality)
    int32_t quality;       // second pass: quantiser * 100
    int32_t total;
    int32_t used;  // second pass: bytes consumed, in units of 8
    int32_t used_bits;
    int32_t pictures;
    int32_t buckets;
    int32_t quality_hi, quality_lo;
    int32_t rate_num, rate_den, rate_ref, floor_base;
    int32_t last_frame;
    int32_t quant;
    asp_stats_cell cells[ASP_STATS_CELLS];
};

// The record that the first pass hands out and the second pass reads back; the same bytes on every platform.
struct asp_stats_record {
    uint8_t params[ASP_PARAMS_IMAGE_SIZE];  // the first pass's parameter block, filled by the caller
    uint32_t version;
    int32_t per_bucket;
    int32_t mean_quality;
    int32_t total;
    int32_t pictures;
    int32_t buckets;
    int32_t planned[ASP_STATS_CELLS];  // cumulative sizes
    uint32_t check;
};
static_assert(sizeof(asp_stats_record) == 65912);

inline constexpr uint32_t ASP_STATS_VERSION = 1;

// The statistics of the encoder's passes.
struct asp_two_pass {
    asp_stats stats_main;  // booked by a first pass, followed by the second
    asp_stats stats_aux;   // the second pass, booked as a first pass would book it
    int32_t stats_aux_on;  // nonzero: the second pass books stats_aux
};

// Start of a first pass (mode 4), and of a sampled first pass over `total` pictures (mode 5). `rate_num / rate_den`
// is the frame rate and `rate_ref` the target bit rate, so that the curve is scaled to the target.
void asp_stats_init(asp_stats* stats, int32_t rate_num, int32_t rate_den, int32_t rate_ref, int32_t f1, int32_t f2);
void asp_stats_init_sampled(asp_stats* stats, int32_t rate_num, int32_t rate_den, int32_t rate_ref, int32_t f1,
                            int32_t f2, int32_t total);

void asp_stats_book(asp_stats* stats, int32_t q, int32_t size);
// `tail`: the sampling has reached the part of the sequence that is analysed whole.
void asp_stats_book_sampled(asp_stats* stats, int32_t q, int32_t size, int32_t picture, bool tail);

// Ends a first pass. Without a record it returns the mean quantiser * 100; with one it fills everything after the
// record's parameter block and returns the check word.
int32_t asp_rc_model(asp_stats* stats, asp_stats_record* record, int32_t boost);

// The value that makes the record's running check end at 0.
uint32_t asp_stats_check_word(const asp_stats_record* record);

// Asks the block's read callback for the first pass's parameter block and takes it, keeping the block's own callbacks;
// -1, with the block unchanged, when what comes back is no parameter block.
int32_t asp_stats_read_params(OLE_IVRA_PARAMS* params);

// Takes a record into the statistics for a second pass and returns its mean quantiser; 0, with the statistics
// unchanged, for a missing, foreign, damaged or inconsistent record.
int32_t asp_stats_load(asp_stats* stats, const asp_stats_record* record);

void asp_stats_advance(asp_stats* stats, int32_t size);

// Relative size * 100 of a picture coded with quantiser x / 100.
int32_t asp_size_factor(int32_t x);
uint32_t asp_isqrt(uint32_t x);
int32_t asp_stats_rms(int32_t square_sum, int32_t sum, int32_t n);
