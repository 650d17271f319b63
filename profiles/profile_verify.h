// The check of a profile's preprocessor settings and parameter blocks against its device limits, with the
// correction of every failing field on request.
#pragma once

#include "profiles/profile_data.h"

// Bits of VerifyResult::dwPreprocessorFlags.
enum : DWORD { VERIFY_RESIZE = 0x4, VERIFY_FRAME_RATE = 0x20 };

// Receives the notes of the check (the source line and the text) for the log.
using VerifyTrace = void (*)(int line, const char* text);

// Runs the preprocessor, MPEG-4 and H.264 checks in that order, all of them, and fills `result` (16, 0, flags).
// True when all pass. With `correct`, each failing field is brought into its limit, in the order of the rows, so
// later rows see the corrected values.
bool VerifyProfile(CProfileData& data, bool correct, VerifyResult& result, VerifyTrace trace);
