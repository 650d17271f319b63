/*
 * Fills a new profile with defaults and frees the one raw string it owns. SetDefaults first copies
 * whole default blocks, then overrides single fields, and finally sets the texts, the statistics
 * path and a fresh identifier. The path is built from the temporary folder in its long form.
 */
#include "profiles/profile_data.h"

#include <cstring>
#include <string>

#include "localisation/localized_string.h"
#include "platform/wide_text.h"
#include "profiles/template_record.h"
#include "resources/resource.h"

namespace {

constexpr DWORD kPathCapacity = 520;

// The statistics file in the temporary folder, in long form. The file does not exist yet, so it is the folder
// whose long form is asked for.
std::wstring DefaultStatisticsFile() {
    char folder[kPathCapacity] = {};
    DWORD length = GetTempPathA(kPathCapacity, folder);
    // GetTempPathA answers the needed size when the buffer is too small, so a length of 520 or
    // more means the folder text is not usable.
    if (length == 0 || length >= kPathCapacity) folder[0] = '\0';
    char long_folder[kPathCapacity] = {};
    length = GetLongPathNameA(folder, long_folder, kPathCapacity);
    std::string path = length > 0 && length < kPathCapacity ? long_folder : folder;
    if (!path.empty() && path.back() != '\\') path += '\\';
    return platform::Widen((path + "vexadigital.bin").c_str(), CP_ACP);
}

}  // namespace

CProfileData::CProfileData() { SetDefaults(); }

CProfileData::~CProfileData() { SysFreeString(preprocessor.bstrOption3); }

void CProfileData::SetDefaults() {
    // Must precede the assignment of the default image below, which overwrites the pointer.
    SysFreeString(preprocessor.bstrOption3);
    mpeg4 = Mpeg4DefaultParams;
    type = PROFILE_TYPE_CUSTOM;
    customMatrices = 0;
    preprocessor = DefaultPreprocessorImage;
    m_constrains = DefaultConstraints;
    orbu_get_default_params(ORBU_PRESET_DEFAULT, &avc);
    // These and the later mpeg4 lines must follow the block copy above, which would undo them.
    mpeg4.sdwVbvOccupancy = 0;
    mpeg4.sdwVbvBufSize = 0;
    avcExtra = {.lAutoDeblocking = AUTO_DEBLOCKING_SHARP};
    mpeg4.dwPsyLevel = ASP_PSY_HIGH;
    mpeg4.dwQFlag = ASP_Q_SEARCH_EPZS2 | ASP_Q_SCENE_CUT;
    mpeg4.rcMode = ASP_RC_ABR;
    std::memcpy(intraMatrix, kDefaultIntraMatrix, kMatrixSize);
    std::memcpy(interMatrix, kDefaultInterMatrix, kMatrixSize);
    std::wstring statistics = DefaultStatisticsFile();
    name = platform::Bstr(platform::Widen(CLocalizedString(IDS_NEW_PROFILE), CP_ACP).c_str());
    description = platform::Bstr(platform::Widen(CLocalizedString(IDS_NO_DESCRIPTION), CP_ACP).c_str());
    read_only = VARIANT_FALSE;
    unique_id = GUID_NULL;
    priority = 0;
    nth_pass_file = platform::Bstr(statistics.c_str());
    fourCC = kFamilyFourCC;
    CoCreateGuid(&unique_id);
}
