// The fields of the preprocessor settings that the caps indices of IProfile reach, with the variant type of each.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "profiles/profile_records.h"
#include "resources/type_library.h"

struct CapsField {
    VARTYPE type;  // VT_I2 for a switch, VT_I4 for a number, VT_R8 for the frame rate
    // The one field of the three that the index reaches; the others are null.
    VARIANT_BOOL PreprocessorImage::*flag = nullptr;
    LONG PreprocessorImage::*number = nullptr;
    double PreprocessorImage::*real = nullptr;
};

inline constexpr int kCapsCount = PREPROC_AUTO + 1;

// Indexed by tagPREPROC_CAPS.
inline constexpr CapsField kCapsFields[kCapsCount] = {
    {.type = VT_I2, .flag = &PreprocessorImage::vbDeinterlace},
    {.type = VT_I4, .number = &PreprocessorImage::DeinterlaceMethod},
    {.type = VT_I2, .flag = &PreprocessorImage::vbResize},
    {.type = VT_I4, .number = &PreprocessorImage::lWidth},
    {.type = VT_I4, .number = &PreprocessorImage::lHeight},
    {.type = VT_I4, .number = &PreprocessorImage::ResizeMethod},
    {.type = VT_I2, .flag = &PreprocessorImage::vbCrop},
    {.type = VT_I4, .number = &PreprocessorImage::lCropUp},
    {.type = VT_I4, .number = &PreprocessorImage::lCropDown},
    {.type = VT_I4, .number = &PreprocessorImage::lCropLeft},
    {.type = VT_I4, .number = &PreprocessorImage::lCropRight},
    {.type = VT_I2, .flag = &PreprocessorImage::vbAspectRatio},
    {.type = VT_I4, .number = &PreprocessorImage::lAspectWidth},
    {.type = VT_I4, .number = &PreprocessorImage::lAspectHeight},
    {.type = VT_I2, .flag = &PreprocessorImage::vbFrameRate},
    {.type = VT_R8, .real = &PreprocessorImage::dFrameRate},
    {.type = VT_I2, .flag = &PreprocessorImage::vbPixelAspectRatio},
    {.type = VT_I4, .number = &PreprocessorImage::lPixelAspectWidth},
    {.type = VT_I4, .number = &PreprocessorImage::lPixelAspectHeight},
    {.type = VT_I2, .flag = &PreprocessorImage::vbAutomatic},
};

// The order in which a whole image is handed to a profile: the automatic switch first.
inline constexpr tagPREPROC_CAPS kCapsOrder[kCapsCount] = {
    PREPROC_AUTO,           PREPROC_DEINTERLACE,  PREPROC_DEINTERLACE_METHOD, PREPROC_RESIZE,
    PREPROC_WIDTH,          PREPROC_HEIGHT,       PREPROC_RESIZE_METHOD,      PREPROC_CROP,
    PREPROC_CROP_UP,        PREPROC_CROP_DOWN,    PREPROC_CROP_LEFT,          PREPROC_CROP_RIGHT,
    PREPROC_ASPECT_RATIO,   PREPROC_ASPECT_WIDTH, PREPROC_ASPECT_HEIGHT,      PREPROC_FRAME_RATE,
    PREPROC_FRAME_RATE_VAL, PREPROC_PIXEL_RATIO,  PREPROC_PIXEL_WIDTH,        PREPROC_PIXEL_HEIGHT,
};

// The field as a new VARIANT of its type.
inline VARIANT CapsValue(const PreprocessorImage& image, int index) {
    const CapsField& field = kCapsFields[index];
    VARIANT value;
    VariantInit(&value);
    value.vt = field.type;
    if (field.flag) value.iVal = image.*field.flag;
    if (field.number) value.lVal = image.*field.number;
    if (field.real) value.dblVal = image.*field.real;
    return value;
}

// Stores a VARIANT that already has the field's type.
inline void StoreCaps(PreprocessorImage& image, int index, const VARIANT& value) {
    const CapsField& field = kCapsFields[index];
    if (field.flag) image.*field.flag = value.iVal;
    if (field.number) image.*field.number = value.lVal;
    if (field.real) image.*field.real = value.dblVal;
}
