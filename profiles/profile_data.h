// All data of one profile, shared by the eight interfaces of a Profile object, and the rule that tells its codec.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/bstr.h"
#include "profiles/profile_records.h"
#include "profiles/profile_type.h"
#include "profiles/quant_matrices.h"

enum class ProfileCodec { none, h264, mpeg4 };

// Only the value 1 of a permission counts.
ProfileCodec CodecOf(const ConstraintsBlock& limits);

// Verification and the size estimate take any value but 0 as H.264.
inline bool NamesH264(const ConstraintsBlock& limits) { return limits.permisions.bH264 != 0; }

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
