// The profile types: the device or use that a profile is made for. A profile keeps the type of the template it came
// from, and its limits and its reset follow that template.
#pragma once

#include <windows.h>

// Values of the profile's `type` and of TemplateRecord::type. Each built-in template has one type of its own, but for
// the two that no offered template has.
enum : LONG {
    PROFILE_TYPE_CUSTOM = 0,  // the "Maximum Definition" record, which is never offered
    PROFILE_TYPE_MOBILE = 1,
    PROFILE_TYPE_PORTABLE = 2,
    PROFILE_TYPE_STANDARD = 3,
    PROFILE_TYPE_CINEMA = 4,
    PROFILE_TYPE_HIGH_DEFINITION = 5,
    PROFILE_TYPE_SONY_HMP = 6,
    PROFILE_TYPE_MAXIMUM_DEFINITION_AVC = 7,  // no template
    PROFILE_TYPE_MOBILE_AVC = 8,
    PROFILE_TYPE_PORTABLE_AVC = 9,
    PROFILE_TYPE_STANDARD_AVC = 10,
    PROFILE_TYPE_CINEMA_AVC = 11,
    PROFILE_TYPE_HDTV_AVC = 12,
    PROFILE_TYPE_MEMORY_STICK_PSP = 13,
    PROFILE_TYPE_MEMORY_STICK = 14,
    PROFILE_TYPE_IPOD = 15,
    PROFILE_TYPE_IPOD_AVC = 16,
};
