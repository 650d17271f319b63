// Codes the macroblock that has been decided: predicts it, quantises its residual, reconstructs it and completes its
// record.
//
// A decision leaves in the record the mb_type, the sub-types and the intra modes, and in the first block of each
// partition its references and vectors. MB_SKIP as a sub-type drops that quadrant's residual.
#pragma once

namespace orbu {

struct enc_context;

// Runs the encoder of the decided mb_type. A macroblock that turns out to equal a skipped one becomes one.
void mb_encode(enc_context& enc);

// Replaces the macroblock just encoded by I_PCM, and takes back what it did to the QP predictor. The writer stores an
// I_PCM macroblock's samples in the reconstruction.
void mb_recode_as_pcm(enc_context& enc);

// After the macroblock is written and enc.mb.bits is set: deblocking, co-located motion, statistics.
void mb_finish(enc_context& enc);

}  // namespace orbu
