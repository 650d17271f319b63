// The object map of QuovGui.dll.
#include "module/object_map.h"

#include "pages/profile_page.h"
#include "pages/status/about_page.h"
#include "pages/status/dyn_ctl_page.h"
#include "pages/status/muxer_chapter_page.h"
#include "pages/status/muxer_dyn_ctrl.h"
#include "pages/status/video_dyn_ctl_page.h"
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
    platform::ClassEntry::Of<CVexaDigitalAboutPage>(CLSID_CVexaDigitalAboutPage, L"CVexaDigitalAboutPage",
                                                    IDR_VEXADIGITALABOUTPAGE),
    platform::ClassEntry::Of<CMuxerChapterPage>(CLSID_MuxerChapterPage, L"MuxerChapterPage", IDR_MUXERCHAPTERPAGE),
    platform::ClassEntry::Of<CProfilePage>(CLSID_ProfilePage, L"ProfilePage", IDR_PROFILEPAGE),
    platform::ClassEntry::Of<CVideoDynCtlPage>(CLSID_VideoDynCtlPage, L"VideoDynCtlPage", IDR_VIDEODYNCTLPAGE),
    platform::ClassEntry::Of<CDynCtlPage>(CLSID_DynCtlPage, L"DynCtlPage", IDR_DYNCTLPAGE),
    platform::ClassEntry::Of<CMuxerDynCtrl>(CLSID_MuxerDynCtrl, L"MuxerDynCtrl", IDR_MUXERDYNCTRL),
    platform::ClassEntry::Of<CBitrateCalculator>(CLSID_BitrateCalculator, L"BitrateCalculator", IDR_BITRATECALCULATOR),
    platform::kEndOfObjectMap,
};
