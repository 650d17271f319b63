// The single rules that asp_validate_params is made of. Each asp_check_* corrects its own fields, trusts those of the
// rules declared before it, and returns its ASP_FIXED_* bit or 0.
#pragma once

#include <cstdint>

#include "mpeg4/asp_params.h"

int32_t asp_check_rc_mode(OLE_IVRA_PARAMS* params);

// Whether the block has what its rate-control mode needs.
bool asp_has_stats_callback(const OLE_IVRA_PARAMS* params);
bool asp_has_frame_count(const OLE_IVRA_PARAMS* params);

int32_t asp_check_frame_size(OLE_IVRA_PARAMS* params);
int32_t asp_check_time_base(OLE_IVRA_PARAMS* params);
int32_t asp_check_enc_flags(OLE_IVRA_PARAMS* params);
int32_t asp_check_qflag(OLE_IVRA_PARAMS* params);
int32_t asp_check_quantizers(OLE_IVRA_PARAMS* params);
int32_t asp_check_mv_range(OLE_IVRA_PARAMS* params);
int32_t asp_check_scene_cut(OLE_IVRA_PARAMS* params);
int32_t asp_check_gop(OLE_IVRA_PARAMS* params);
int32_t asp_check_bvops(OLE_IVRA_PARAMS* params);
int32_t asp_check_video_signal(OLE_IVRA_PARAMS* params);
int32_t asp_check_stream_infos(OLE_IVRA_PARAMS* params);
int32_t asp_check_bitrates(OLE_IVRA_PARAMS* params);
int32_t asp_check_vbv(OLE_IVRA_PARAMS* params);
int32_t asp_check_psy_level(OLE_IVRA_PARAMS* params);
int32_t asp_check_vp_len(OLE_IVRA_PARAMS* params);
void asp_cap_frame_size(OLE_IVRA_PARAMS* params);

// The vector range that suits the block's preset and picture size.
uint32_t asp_default_mv_range(const OLE_IVRA_PARAMS* params);

// Brings a pixel aspect ratio to two terms of 1..255.
void asp_reduce_aspect(uint32_t* width, uint32_t* height);

// Ten seconds at the bit rate, and a third of that, in bytes.
int32_t asp_vbv_default_size(uint32_t bit_rate);
int32_t asp_vbv_default_occupancy(int32_t size);

// The unit of the bit rate in a VOL header, bits per second.
inline constexpr uint32_t ASP_BIT_RATE_UNIT = 400;

// The nearest rate that a VOL header can carry, halves up, in 32-bit unsigned arithmetic.
uint32_t asp_round_bit_rate(uint32_t bit_rate);

// A peak far below the average rate could not be kept: it becomes four thirds of that rate.
int32_t asp_feasible_peak(int32_t peak_rate, int32_t bit_rate);
