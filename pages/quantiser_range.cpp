#include "pages/quantiser_range.h"

#include "pages/profile_sub_page.h"

void ClampQuantiserRange(CProfileSubPageBase& page, const QuantiserRange& range) {
    page.ClampEditValue(range.maximum_edit, FALSE, range.lowest, range.highest, 1);
    page.ClampEditValue(range.minimum_edit, FALSE, range.lowest, page.EditInt(range.maximum_edit, false), 1);
}
