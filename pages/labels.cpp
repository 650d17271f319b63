/*
 * Fills a dialog's controls with string-table texts, in table order.
 */
#include "pages/labels.h"

#include "localisation/localized_string.h"

void SetLabels(HWND page, std::span<const Label> labels) {
    for (const Label& label : labels) SetDlgItemTextA(page, label.control, CLocalizedString(label.text));
}
