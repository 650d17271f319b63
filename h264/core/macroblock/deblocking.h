// The deblocking filter (8.7). Edge strengths are worked out as each macroblock is coded; the samples are filtered when
// the macroblock leaves the deferred window of the slice loop.
#pragma once

#include "h264/core/macroblock/deblock_window.h"
#include "h264/core/memory/memory.h"
#include "h264/core/records/mb_record.h"

namespace orbu {

struct enc_context;

// A picture that nothing predicts from is filtered only when the caller wants to see it.
bool deblocking_needed(const enc_context& enc);

// Whether the current picture's macroblocks are filtered, and so whether their edge strengths are read at all.
bool deblocking_applies(const enc_context& enc);

void deblock_mb(const enc_context& enc, const mb_record& record);

// Boundary strengths (8.7.2.1), kept in the current macroblock's record. Edges to macroblocks of other slices count.

// The left and top edges of one luma block of the current macroblock, whose motion and coefficients are known.
void deblock_bs_block(enc_context& enc, int block);

// Every edge of an intra macroblock, and of a skipped one.
void deblock_bs_intra(enc_context& enc);
void deblock_bs_inter(enc_context& enc);

// The bS of the edge between block q of macroblock q_mb and block p of p_mb across it; 0 without p.
int deblock_bs_edge(const enc_context& enc, const mb_record& q_mb, const mv_entry& q, const mb_record* p_mb,
                    const mv_entry* p, int direction);

}  // namespace orbu
