// All data of one profile, shared by the eight interfaces of a Profile object, and the rules that tell its codec.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/bstr.h"
#include "profiles/profile_records.h"
#include "profiles/profile_type.h"
#include "profiles/quant_matrices.h"

// The codec rules. A permission is a BOOL that stored profiles and callers may fill with any value, and the rules read
// it in two ways, which differ only for values other than 0 and 1: a bH264 of 2 names H.264 to verification and the
// size estimate, but is no H.264 to the codec switch.

// Whether the profile's limits grant an MPEG-4 part 2 profile: only a bMPEG4_SP or bMPEG4_ASP of 1 counts, and bH264
// is not looked at. IProfileMpeg4Params serves such a profile.
inline bool PermitsMpeg4(const ConstraintsBlock& limits) {
    return limits.permisions.bMPEG4_SP == TRUE || limits.permisions.bMPEG4_ASP == TRUE;
}

enum class ProfileCodec { none, h264, mpeg4 };

// The codec that every codec-switched method follows: H.264 for a bH264 of 1, else MPEG-4 where PermitsMpeg4, else
// none.
inline ProfileCodec CodecOf(const ConstraintsBlock& limits) {
    if (limits.permisions.bH264 == TRUE) return ProfileCodec::h264;
    return PermitsMpeg4(limits) ? ProfileCodec::mpeg4 : ProfileCodec::none;
}

// Whether verification and the size estimate take the H.264 limits: for any bH264 but 0.
inline bool NamesH264(const ConstraintsBlock& limits) { return limits.permisions.bH264 != FALSE; }

struct CProfileData {
    CProfileData();
    ~CProfileData();
    CProfileData(const CProfileData&) = delete;
    CProfileData& operator=(const CProfileData&) = delete;

    ProfileCodec Codec() const { return CodecOf(m_constrains); }

    orbu_params avc{};
    OrbuExtraParams avcExtra{};
    OLE_IVRA_PARAMS mpeg4{};
    PreprocessorImage preprocessor{};  // owns bstrOption3
    LONG customMatrices = 0;
    uint8_t intraMatrix[kMatrixSize]{};
    uint8_t interMatrix[kMatrixSize]{};
    ConstraintsBlock m_constrains{};
    LONG type = PROFILE_TYPE_CUSTOM;
    platform::Bstr name;
    platform::Bstr description;
    VARIANT_BOOL read_only = VARIANT_FALSE;
    GUID unique_id{};
    LONG priority = 0;
    platform::Bstr nth_pass_file;  // statistics file of the multi-pass modes
    LONG fourCC = 0;

private:
    void SetDefaults();
};
