// The rule by which the preprocessor pages enable their controls: nothing can be edited while the profile is
// read-only or the automatic mode is on, and on the resize, aspect and frame-rate pages also not for the two
// memory-stick templates, whose device fixes the picture. A field that belongs to a switch needs the switch on too.
#pragma once

#include "pages/base_property_page.h"

namespace preprocessor {

// The image's switches are on only at -1.
inline bool IsOn(VARIANT_BOOL value) { return value == VARIANT_TRUE; }
inline VARIANT_BOOL ToVariantBool(bool on) { return on ? VARIANT_TRUE : VARIANT_FALSE; }

// Template types "Memory Stick Video (PSP)" and "Memory Stick Video".
inline bool IsFixedPictureType(LONG type) { return type == 13 || type == 14; }

// Whether a page's switch is enabled; `fixed_picture_test` for the pages that the two templates lock.
inline bool SwitchEnabled(const CBasePropertyPage& data, bool fixed_picture_test) {
    if (data.m_vbReadOnly != VARIANT_FALSE) return false;
    if (IsOn(data.m_preproc.vbAutomatic)) return false;
    return !(fixed_picture_test && IsFixedPictureType(data.m_lType));
}

}  // namespace preprocessor
