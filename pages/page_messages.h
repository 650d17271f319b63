// The two messages through which the editor and its sub-pages exchange data.
#pragma once

#include <windows.h>

// Editor to one sub-page, sent: wParam PAGE_LOAD sets every control from the page data, PAGE_STORE reads the
// controls into the page data. lParam is not used; the answer is 0. The value is also DM_SETDEFID, so a sub-page
// always marks it handled.
inline constexpr UINT WM_PAGE_EXCHANGE = WM_USER + 1;
// Sub-page to the editor, posted with wParam 0 and lParam 0: something was edited.
inline constexpr UINT WM_PAGE_CHANGED = WM_USER + 102;

inline constexpr WPARAM PAGE_STORE = 0;
inline constexpr WPARAM PAGE_LOAD = 1;
