// The page data: the working copy of everything the editor's sub-pages can change in one profile. It is filled
// from the profile's interfaces in one step and written back in one step; the sub-pages move values between their
// controls and this record only.
#pragma once

#include <windows.h>

#include "platform/com_ptr.h"
#include "profiles/profile_interfaces.h"
#include "profiles/profile_records.h"
#include "profiles/quant_matrices.h"
#include "resources/type_library.h"

inline constexpr int kStatsFileSize = MAX_PATH;  // 259 characters and the terminator

class CBasePropertyPage {
public:
    // The defaults of a new profile, attached to a new Profile object when one can be made.
    CBasePropertyPage();
    ~CBasePropertyPage() = default;
    CBasePropertyPage(const CBasePropertyPage&) = delete;
    CBasePropertyPage& operator=(const CBasePropertyPage&) = delete;

    // Refers to `profile` from now on and loads its values.
    void SetProfile(IProfile* profile);
    // Reads every field from the profile; a getter that fails leaves its field as it was.
    void LoadFromProfile();
    // Writes the fields back and returns the profile with a new reference (empty when there is none).
    platform::ComPtr<IProfile> SaveToProfile();

    // True when the device limits grant H.264; the editor's tree and the codec-switched pages follow it.
    bool IsH264() const { return m_constraints.permisions.bH264 != 0; }

    platform::ComPtr<IUnknown> m_spFilter;
    platform::ComPtr<IProfile> m_spProfile;
    OLE_IVRA_PARAMS m_mpeg4Params{};
    orbu_params m_avcParams{};
    OrbuExtraParams m_avcExtra{};
    ConstraintsBlock m_constraints{};  // read-only for the sub-pages
    PreprocessorImage m_preproc{};     // bstrOption3 stays null: the pages never reach it
    VARIANT_BOOL m_vbReadOnly = VARIANT_FALSE;
    LONG m_lPriority = 0;
    LONG m_lType = 0;
    char m_szStatsFile[kStatsFileSize] = {};
    HBRUSH m_hbrFace = nullptr;
    HBRUSH m_hbrBackground = nullptr;  // the editor's
    HWND m_hwndNotify = nullptr;
    BOOL m_bShowBitrate = TRUE;
    BOOL m_bCustomMatrices = FALSE;
    BYTE m_intraMatrix[kMatrixSize] = {};
    BYTE m_interMatrix[kMatrixSize] = {};

private:
    // The statistics path as it came from the profile, in 8-bit text: a path that 8-bit text cannot hold is written
    // back only when a page changed it.
    char m_loadedStatsFile[kStatsFileSize] = {};
};
