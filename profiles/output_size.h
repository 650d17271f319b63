// Fitting a source picture into a target frame, and the frame size that a bit rate affords at the device's quality.
#pragma once

#include "profiles/profile_records.h"

// Fits `source` into the frame that `target` asks for and writes the frame, the margins and the pixel aspect over
// `target`. E_INVALIDARG, with `target` untouched, for a source without a size or aspect term, a source that its
// crops leave empty, or a target with exactly one pixel-aspect term 0.
HRESULT FitPicture(const AutoResizeRecord& source, AutoResizeRecord* target);

// The widest frame whose visible pixels get at least `bits_per_pixel` at `bitrate` and `frame_rate`, no wider than
// `max_width`. H.264 frames are aligned to 16 by 8, MPEG-4 frames to 16 by 16. E_INVALIDARG, with `result` untouched,
// as for FitPicture's source.
HRESULT EstimateFrame(const AutoResizeRecord& source, LONG bitrate, double frame_rate, LONG max_width,
                      double bits_per_pixel, bool h264, AutoResizeRecord* result);

// The bits per pixel that the settings file puts in place of the device's ratio: "dAVCBPP" or "dMPEG4BPP" of section
// "VexaDigitalUI" in "VexaDigital.ini"; 0 when there is no usable value.
double BitsPerPixelOverride(bool h264);

// Reduces an aspect pair by its greatest common divisor, then halves each term of 2 or more while either is 256 or
// more. Nothing changes when a term is 0.
void ReduceAspect(LONGLONG& x, LONGLONG& y);
