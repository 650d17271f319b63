// A minimum and a maximum quantiser edit, validated together: the maximum to lowest..highest, then the minimum to
// lowest..the maximum that the edit now holds. Both are read as unsigned numbers.
#pragma once

class CProfileSubPageBase;

struct QuantiserRange {
    int minimum_edit;
    int maximum_edit;
    int lowest;
    int highest;
};
void ClampQuantiserRange(CProfileSubPageBase& page, const QuantiserRange& range);
