/*
 * Builds 16x16 intra predictions from the reconstructed samples above and to the left of a
 * macroblock, and prices each mode by its SAD against the source. The predictors write 256
 * contiguous bytes and share small helpers that read the neighbours. The cost functions do not
 * call these predictors directly: they go through the prediction slots and the SAD slot, so both
 * must be assigned before a cost is asked for. No state is kept between calls.
 */
#include "h264/kernels/intra16x16.h"

#include <cstring>

#include "h264/kernels/distortion.h"
#include "h264/kernels/integer_math.h"

namespace orbu {
namespace {

// Block width and height, and also the stride of every prediction buffer.
constexpr int SIZE = 16;

// Index -1 of the returned row is the corner sample, which the plane mode reads.
const uint8_t* above(const uint8_t* rec, int rec_stride) { return rec - rec_stride; }

// A y of -1 is allowed and gives the same corner sample as above()[-1].
uint8_t left_of(const uint8_t* rec, int rec_stride, int y) { return rec[y * rec_stride - 1]; }

int sum_above(const uint8_t* rec, int rec_stride) {
    int sum = 0;
    for (int x = 0; x < SIZE; ++x) sum += above(rec, rec_stride)[x];
    return sum;
}

int sum_left(const uint8_t* rec, int rec_stride) {
    int sum = 0;
    for (int y = 0; y < SIZE; ++y) sum += left_of(rec, rec_stride, y);
    return sum;
}

// Keeps only the low byte of value. The rounded means passed in stay within 0..255: the largest is
// (32 * 255 + 16) >> 5 = 255.
void fill(uint8_t* pred, int value) { std::memset(pred, value, SIZE * SIZE); }

/// Predicts into a scratch block through the slot and measures the source against it.
int cost_through(pred16x16_kernel* predictor, const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride) {
    // Aligned to 16 and packed with a stride of 16, so the block can be given to the 16x16 SAD.
    alignas(16) uint8_t pred[SIZE * SIZE];
    predictor(rec, rec_stride, pred);
    return sad_16x16(src, src_stride, pred, SIZE);
}

}  // namespace

void pred16x16_v_c(const uint8_t* rec, int rec_stride, uint8_t* pred) {
    for (int y = 0; y < SIZE; ++y) std::memcpy(pred + y * SIZE, above(rec, rec_stride), SIZE);
}

void pred16x16_h_c(const uint8_t* rec, int rec_stride, uint8_t* pred) {
    for (int y = 0; y < SIZE; ++y) std::memset(pred + y * SIZE, left_of(rec, rec_stride, y), SIZE);
}

// Mean of 32 neighbours, with half the divisor added for rounding. A row of 100s above and a
// column of 50s give (2400 + 16) >> 5 = 75.
void pred16x16_dc_c(const uint8_t* rec, int rec_stride, uint8_t* pred) {
    fill(pred, (sum_above(rec, rec_stride) + sum_left(rec, rec_stride) + 16) >> 5);
}

// Averages 16 samples instead of 32, hence 8 and a shift of 4. It never touches the row above, so
// that row need not exist.
void pred16x16_dc_left_c(const uint8_t* rec, int rec_stride, uint8_t* pred) {
    fill(pred, (sum_left(rec, rec_stride) + 8) >> 4);
}

void pred16x16_dc_top_c(const uint8_t* rec, int rec_stride, uint8_t* pred) {
    fill(pred, (sum_above(rec, rec_stride) + 8) >> 4);
}

// Reads no neighbours; the unnamed parameters are there to match the kernel type.
void pred16x16_dc_128_c(const uint8_t*, int, uint8_t* pred) { fill(pred, 128); }

// 8.3.3.4. The corner p[-1, -1] is the eighth term of both gradients.
void pred16x16_plane_c(const uint8_t* rec, int rec_stride, uint8_t* pred) {
    const uint8_t* top = above(rec, rec_stride);
    int h = 0, v = 0;
    for (int i = 0; i < 8; ++i) {
        // At i = 7 the second index is -1, the corner. A row rising by 4 per sample gives
        // differences of 8 * (i + 1), so h = 8 * 204 = 1632.
        h += (i + 1) * (top[8 + i] - top[6 - i]);
        v += (i + 1) * (left_of(rec, rec_stride, 8 + i) - left_of(rec, rec_stride, 6 - i));
    }
    // Sixteen times the sum of the two far-end neighbours is their mean in 32nds, the level of the
    // plane at (7, 7).
    const int a = 16 * (left_of(rec, rec_stride, 15) + top[15]);
    // Slopes per sample in 32nds: h = 1632 gives (8160 + 32) >> 6 = 128, which is the rise of 4
    // per sample.
    const int b = (5 * h + 32) >> 6, c = (5 * v + 32) >> 6;
    // A running sum: the value at (x, y) is start + b x + c y.
    int row_start = a + 16 - 7 * b - 7 * c;
    for (int y = 0; y < SIZE; ++y, row_start += c) {
        // The plane extrapolates beyond its neighbours and can leave 0..255, so the clip must come
        // before the narrowing cast.
        for (int x = 0; x < SIZE; ++x) pred[y * SIZE + x] = static_cast<uint8_t>(enc_clip255((row_start + b * x) >> 5));
    }
}

// Uses whichever predictor the slot holds, so a faster predictor speeds up this cost without any
// change here.
int intra16x16_cost_v_c(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride) {
    return cost_through(pred16x16_v, src, src_stride, rec, rec_stride);
}

int intra16x16_cost_h_c(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride) {
    return cost_through(pred16x16_h, src, src_stride, rec, rec_stride);
}

int intra16x16_cost_dc_c(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride) {
    return cost_through(pred16x16_dc, src, src_stride, rec, rec_stride);
}

// Needs only the left column to exist, as its predictor does.
int intra16x16_cost_dc_left_c(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride) {
    return cost_through(pred16x16_dc_left, src, src_stride, rec, rec_stride);
}

int intra16x16_cost_dc_top_c(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride) {
    return cost_through(pred16x16_dc_top, src, src_stride, rec, rec_stride);
}

int intra16x16_cost_dc_128_c(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride) {
    return cost_through(pred16x16_dc_128, src, src_stride, rec, rec_stride);
}

// Plane has no SIMD cost declared, so this scratch-block route is the one way to price it.
int intra16x16_cost_plane_c(const uint8_t* src, int src_stride, const uint8_t* rec, int rec_stride) {
    return cost_through(pred16x16_plane, src, src_stride, rec, rec_stride);
}

}  // namespace orbu
