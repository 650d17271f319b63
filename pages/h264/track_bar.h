// Range and position of a track bar in 32-bit messages: the 16-bit TBM_SETRANGE and the WM_HSCROLL position would cut
// larger values.
#pragma once

#include <windows.h>
#include <commctrl.h>

inline void SetTrackRange(HWND track, LONG minimum, LONG maximum) {
    SendMessageW(track, TBM_SETRANGEMIN, FALSE, minimum);
    SendMessageW(track, TBM_SETRANGEMAX, TRUE, maximum);
}

inline LONG TrackPosition(HWND track) { return static_cast<LONG>(SendMessageW(track, TBM_GETPOS, 0, 0)); }
