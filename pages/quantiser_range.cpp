/*
 * Holds quantiser edits to a codec's limits through the page's own clamp, with a step of 1.
 */
#include "pages/quantiser_range.h"

#include "pages/profile_sub_page.h"

void ClampQuantiser(CProfileSubPageBase& page, int edit, const QuantiserLimits& limits) {
    page.ClampEditValue(edit, FALSE, limits.lowest, limits.highest, 1);
}

void ClampQuantiserRange(CProfileSubPageBase& page, int minimum_edit, int maximum_edit, const QuantiserLimits& limits) {
    ClampQuantiser(page, maximum_edit, limits);
    // Read back after its clamp: with limits 1 to 31, a maximum of 40 becomes 31, and a minimum of
    // 35 then also becomes 31.
    int highest_minimum = limits.minimum_within_maximum ? page.EditInt(maximum_edit, false) : limits.highest;
    page.ClampEditValue(minimum_edit, FALSE, limits.lowest, highest_minimum, 1);
}
