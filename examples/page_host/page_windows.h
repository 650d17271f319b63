// Finding the windows that a walk through the pages meets by their classes and controls, never by their texts, which
// are in the user's language.
#pragma once

#include <windows.h>

// A shown top-level dialog of this thread that holds a control with `id`.
HWND ShownDialogWith(int id);

// The list of a page that chooses among nested mode dialogs: its visible drop-down list, when the page holds child
// dialogs; null for any other page.
HWND ModeList(HWND page);
