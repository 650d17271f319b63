// The built-in profile templates: one record for each target device or use, and the module's default images of the
// MPEG-4 block, the preprocessor settings and the device limits that new profiles and the XML reader start from.
#pragma once

#include <windows.h>

#include <cstddef>

#include "profiles/profile_records.h"
#include "profiles/profile_type.h"

// A built-in template. Texts are ANSI and English only.
struct TemplateRecord {
    GUID unique_id;  // a profile made from the template takes it
    BOOL readonly;
    char name[256];
    char description[256];
    char nth_pass_file[256];  // not applied to profiles
    LONG reserved1;
    LONG priority;
    LONG fourCC;
    LONG type;  // PROFILE_TYPE_CUSTOM marks a record that is never offered
    BOOL bUseCustomQuant;
    ConstraintsBlock constraints;
    PreprocessorImage preprocessor;
    OLE_IVRA_PARAMS mpeg4Params;
    orbu_params avcParams;
    OrbuExtraParams avcExtra;
    LONG reserved2;
};

#if !defined(_WIN64)
static_assert(sizeof(TemplateRecord) == 2096 && offsetof(TemplateRecord, readonly) == 16 &&
              offsetof(TemplateRecord, name) == 20 && offsetof(TemplateRecord, description) == 276 &&
              offsetof(TemplateRecord, nth_pass_file) == 532 && offsetof(TemplateRecord, priority) == 792 &&
              offsetof(TemplateRecord, fourCC) == 796 && offsetof(TemplateRecord, type) == 800 &&
              offsetof(TemplateRecord, bUseCustomQuant) == 804 && offsetof(TemplateRecord, constraints) == 808 &&
              offsetof(TemplateRecord, preprocessor) == 1400 && offsetof(TemplateRecord, mpeg4Params) == 1528 &&
              offsetof(TemplateRecord, avcParams) == 1876 && offsetof(TemplateRecord, avcExtra) == 2076 &&
              offsetof(TemplateRecord, reserved2) == 2092);
#endif

// Four characters packed with the first in the lowest byte.
constexpr LONG make_fourcc(const char (&code)[5]) {
    return LONG(uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
                uint32_t(uint8_t(code[3])) << 24);
}

// The family's FourCC.
inline constexpr LONG kFamilyFourCC = make_fourcc("OBRX");

inline constexpr int kTemplateCount = 16;
extern const TemplateRecord DefaultTemplates[kTemplateCount];

// The MPEG-4 block of a new profile before its own changes, and the defaults of the XML reader.
extern const OLE_IVRA_PARAMS Mpeg4DefaultParams;
extern const PreprocessorImage DefaultPreprocessorImage;
// The limits of the first record, which allows the most.
extern const ConstraintsBlock& DefaultConstraints;
