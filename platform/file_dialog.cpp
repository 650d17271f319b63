#include "platform/file_dialog.h"

#include <commdlg.h>

namespace platform {

namespace {

// The fields that every file dialog shares, in either character width.
template <class Fields, class Char>
Fields DialogFields(const Char* filters, Char (&path)[MAX_PATH], const Char* default_extension) {
    path[0] = 0;
    Fields dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = filters;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrDefExt = default_extension;
    dialog.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER | OFN_ENABLESIZING;
    return dialog;
}

}  // namespace

bool ChooseFile(FileDialog kind, const char* filters, char (&path)[MAX_PATH]) {
    OPENFILENAMEA dialog = DialogFields<OPENFILENAMEA>(filters, path, static_cast<const char*>(nullptr));
    return (kind == FileDialog::Save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog)) != FALSE;
}

bool ChooseFile(FileDialog kind, const wchar_t* filters, wchar_t (&path)[MAX_PATH], const wchar_t* default_extension) {
    OPENFILENAMEW dialog = DialogFields<OPENFILENAMEW>(filters, path, default_extension);
    return (kind == FileDialog::Save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog)) != FALSE;
}

}  // namespace platform
