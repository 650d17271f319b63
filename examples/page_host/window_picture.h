// Pictures of the frame's windows as bitmap files, and a walk through every dialog of the Video Profiles page.
#pragma once

#include <windows.h>

class PropertyFrame;

// Paints the window, then copies what the screen shows of it into a 24-bit bitmap file.
bool SaveWindowPicture(HWND window, const wchar_t* path);

// Writes a picture of the chooser, of every tree section of an MPEG-4 and an H.264 profile, of every mode of a
// page with mode pages, and of the New Profile dialog into `folder`.
bool TakeTour(PropertyFrame& frame, const wchar_t* folder);
