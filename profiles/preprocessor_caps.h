// The fields of the preprocessor settings that the caps indices of IProfile reach, with the variant type of each.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "profiles/profile_records.h"
#include "resources/type_library.h"

struct CapsField {
    VARTYPE type;  // VT_I2 for a switch, VT_I4 for a number, VT_R8 for the frame rate
    VARIANT_BOOL PreprocessorImage::*flag;
    LONG PreprocessorImage::*number;
    double PreprocessorImage::*real;
};

inline constexpr int kCapsCount = PREPROC_AUTO + 1;

// Indexed by tagPREPROC_CAPS.
inline constexpr CapsField kCapsFields[kCapsCount] = {
    {VT_I2, &PreprocessorImage::vbDeinterlace, nullptr, nullptr},
    {VT_I4, nullptr, &PreprocessorImage::DeinterlaceMethod, nullptr},
    {VT_I2, &PreprocessorImage::vbResize, nullptr, nullptr},
    {VT_I4, nullptr, &PreprocessorImage::lWidth, nullptr},
    {VT_I4, nullptr, &PreprocessorImage::lHeight, nullptr},
    {VT_I4, nullptr, &PreprocessorImage::ResizeMethod, nullptr},
    {VT_I2, &PreprocessorImage::vbCrop, nullptr, nullptr},
    {VT_I4, nullptr, &PreprocessorImage::lCropUp, nullptr},
    {VT_I4, nullptr, &PreprocessorImage::lCropDown, nullptr},
    {VT_I4, nullptr, &PreprocessorImage::lCropLeft, nullptr},
    {VT_I4, nullptr, &PreprocessorImage::lCropRight, nullptr},
    {VT_I2, &PreprocessorImage::vbAspectRatio, nullptr, nullptr},
    {VT_I4, nullptr, &PreprocessorImage::lAspectWidth, nullptr},
    {VT_I4, nullptr, &PreprocessorImage::lAspectHeight, nullptr},
    {VT_I2, &PreprocessorImage::vbFrameRate, nullptr, nullptr},
    {VT_R8, nullptr, nullptr, &PreprocessorImage::dFrameRate},
    {VT_I2, &PreprocessorImage::vbPixelAspectRatio, nullptr, nullptr},
    {VT_I4, nullptr, &PreprocessorImage::lPixelAspectWidth, nullptr},
    {VT_I4, nullptr, &PreprocessorImage::lPixelAspectHeight, nullptr},
    {VT_I2, &PreprocessorImage::vbAutomatic, nullptr, nullptr},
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
