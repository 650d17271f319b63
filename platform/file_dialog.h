// The platform's common file dialogs: a file to open or one to save, chosen from lists of filters. Every dialog of
// the module is owned by the active window, starts with no file name and the first filter, hides the read-only box,
// asks before overwriting, and has the explorer style and a resizable frame.
#pragma once

#include <windows.h>

namespace platform {

enum class FileDialog { Open, Save };

// Runs the dialog with `filters` (pairs of a name and a pattern, each ending in a NUL, the list in a second one) and
// `path` (MAX_PATH characters) as the buffer of the chosen path; true when the user chose a file. The 8-bit form
// passes 8-bit text through the platform's ANSI dialog; `default_extension`, without its dot, is added to a name
// typed without one.
bool ChooseFile(FileDialog kind, const char* filters, char (&path)[MAX_PATH]);
bool ChooseFile(FileDialog kind, const wchar_t* filters, wchar_t (&path)[MAX_PATH],
                const wchar_t* default_extension = nullptr);

}  // namespace platform
