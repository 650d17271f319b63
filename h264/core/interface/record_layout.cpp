// Pins the public records to the layout that 32-bit callers and stored profiles rely on.
#include <cstddef>

#include "h264/orbu.h"

// These records must come out the same size on every target, so their checks stand outside the
// pointer-width condition below. A member added or resized stops the build here instead of
// shifting words under existing callers.
static_assert(sizeof(orbu_mb_statistics) == 36);
static_assert(sizeof(orbu_type_statistics) == 256);
// A size check alone would miss two members trading places, so chosen members are pinned by offset
// as well.
static_assert(offsetof(orbu_type_statistics, all_mbs) == 44);
static_assert(offsetof(orbu_type_statistics, first_timestamp) == 192);
static_assert(offsetof(orbu_type_statistics, mb_types) == 212);
static_assert(sizeof(orbu_statistics) == 1440);
static_assert(offsetof(orbu_statistics, nal_units) == 1288);
static_assert(offsetof(orbu_statistics, bit_rate) == 1312);
static_assert(offsetof(orbu_statistics, timers) == 1328);

#if UINTPTR_MAX == UINT32_MAX

// The callback pointers in this record take four bytes here and eight on a 64-bit target, so its
// size can be fixed only under this condition.
static_assert(sizeof(orbu_params) == 200);
static_assert(offsetof(orbu_params, nTotalFrames) == 28);
static_assert(offsetof(orbu_params, isCartoon) == 41);
static_assert(offsetof(orbu_params, Feature) == 68);
static_assert(offsetof(orbu_params, pStatsWriteCallback) == 116);
static_assert(offsetof(orbu_params, nMinGopSize) == 132);
static_assert(offsetof(orbu_params, psychovisualLevel) == 152);
static_assert(offsetof(orbu_params, isSpatialPredictionMode) == 185);
static_assert(offsetof(orbu_params, pReconCallback) == 192);

static_assert(sizeof(orbu_version_info) == 16);
static_assert(sizeof(orbu_picture_in) == 56);
static_assert(offsetof(orbu_picture_in, timestamp) == 16);
static_assert(offsetof(orbu_picture_in, tag) == 48);
static_assert(sizeof(orbu_nal_desc) == 40);
static_assert(offsetof(orbu_nal_desc, picture_number) == 24);
static_assert(sizeof(orbu_au_desc) == 48);
static_assert(offsetof(orbu_au_desc, timestamp) == 24);

#endif
