// Who decides the current macroblock: the mode decision, chance, or rate control's verdict on the whole picture.
#pragma once

namespace orbu {

struct enc_context;

void mb_decide(enc_context& enc);

// The test mode's decision, which reaches every path of the encoders and writers. It draws from rand().
void mb_decide_random(enc_context& enc);

}  // namespace orbu
