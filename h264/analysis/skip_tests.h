// Whether the current macroblock would leave a luma residual that quantises to almost nothing if it were coded as
// P_Skip, or as four direct 8x8 quadrants of a B macroblock. They read only the macroblock and the prediction they
// build in pred_buf.
#pragma once

namespace orbu {

struct enc_context;

// Chroma is not looked at.
bool me_pskip_test(enc_context& enc);

// `cost` receives the SAD of the direct prediction plus its header, whatever the answer.
bool me_bdirect8x8_skip_test(enc_context& enc, int& cost);

// The largest SAD of a 4x4 residual block whose transform is certain to quantise to no inter level at `qp`, so that
// the tests need not transform it.
int me_levelless_sad(int qp);

}  // namespace orbu
