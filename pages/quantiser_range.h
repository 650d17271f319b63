// The quantisers that a codec allows, and the clamps of a page's quantiser edits: a single quantiser, and a range of
// a minimum and a maximum. Every quantiser edit is read as an unsigned number.
#pragma once

class CProfileSubPageBase;

struct QuantiserLimits {
    int lowest;
    int highest;
    // A range's minimum is held at or below the value that its maximum edit holds, not only to lowest..highest.
    bool minimum_within_maximum;
};

// One quantiser edit, held to lowest..highest.
void ClampQuantiser(CProfileSubPageBase& page, int edit, const QuantiserLimits& limits);
// A minimum and a maximum edit: the maximum first, to lowest..highest, then the minimum, to lowest..highest or, where
// the limits say so, to lowest..the maximum that its edit now holds.
void ClampQuantiserRange(CProfileSubPageBase& page, int minimum_edit, int maximum_edit, const QuantiserLimits& limits);
