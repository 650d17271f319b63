// The object map of QuovGui.dll.
#include "module/object_map.h"

#include "pages/profile_page.h"
#include "pages/video_profiles_page.h"
#include "profiles/bitrate_calculator.h"
#include "profiles/enum_profiles.h"
#include "profiles/profile.h"
#include "resources/resource.h"
#include "resources/type_library.h"

// One line per class: its implementation, its coclass, the coclass's name and its registration script.
const platform::ClassEntry kObjectMap[] = {
    platform::ClassEntry::Of<CProfile>(CLSID_Profile, L"Profile", IDR_PROFILE),
    platform::ClassEntry::Of<CEnumProfiles>(CLSID_EnumProfiles, L"EnumProfiles", IDR_ENUMPROFILES),
    platform::ClassEntry::Of<CVideoProfilesPage>(CLSID_VideoProfilesPage, L"VideoProfilesPage", IDR_VIDEOPROFILESPAGE),
    platform::ClassEntry::Of<CProfilePage>(CLSID_ProfilePage, L"ProfilePage", IDR_PROFILEPAGE),
    platform::ClassEntry::Of<CBitrateCalculator>(CLSID_BitrateCalculator, L"BitrateCalculator", IDR_BITRATECALCULATOR),
    platform::kEndOfObjectMap,
};
