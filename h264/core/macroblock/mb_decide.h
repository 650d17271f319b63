// Who decides the current macroblock when rate control has not skipped its picture: the mode decision, or chance.
#pragma once

namespace orbu {

struct enc_context;

void mb_decide(enc_context& enc);

// The test mode's decision, which reaches every path of the encoders and writers. It draws from rand().
void mb_decide_random(enc_context& enc);

}  // namespace orbu
