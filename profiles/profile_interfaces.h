// The seven internal interfaces of a profile, through which the encoder filters read it field by field and the
// module copies whole blocks. The filters call them by slot, so the order of the methods is part of the contract.
// IProfileFormatQuery and IProfileMpeg4Params share method names, yet are separate tables: implement each in a class
// of its own.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "profiles/profile_records.h"

// dwMaxBVop, dwMinBVop, dwVpLen, dwCompatibility, dwMaxMvRange and dwPsyLevel of the MPEG-4 block.
struct Mpeg4ExtEnc {
    // PutExtEnc takes this by value, so size and field order are part of the call itself.
    DWORD dwMaxBVop, dwMinBVop, dwVpLen, dwCompatibility, dwMaxMvRange, dwPsyLevel;
};

// The rate-control fields of the MPEG-4 block, in its order from dwMinGop to dwTotalFrameNb without the callbacks.
struct Mpeg4ExtRc {
    DWORD dwMinGop, dwMaxGop, dwMinQuant, dwMaxQuant;
    LONG sdwVbvBufSize, sdwVbvOccupancy;
    DWORD dwSceneCutThrd;
    // Signed in spite of its dw prefix; it sits at offset 28, before the last field at 32.
    LONG dwPeakBitRate;
    DWORD dwTotalFrameNb;
};

// Six and nine fields of 4 bytes each. The check catches an added, removed or widened field, but
// not two swapped ones.
static_assert(sizeof(Mpeg4ExtEnc) == 24 && sizeof(Mpeg4ExtRc) == 36);

// Indices of IProfileEncoderParams.
enum : LONG {
    // The index also decides what the void pointer of GetEncoderParam and SetEncoderParam
    // addresses: Clone passes the orbu_params block with ENCODER_PARAM_BLOCK and the
    // OrbuExtraParams with ENCODER_PARAM_EXTRA.
    ENCODER_PARAM_BLOCK = 0,
    ENCODER_PARAM_BITRATE = 1,
    ENCODER_PARAM_RATE_MODE = 2,
    ENCODER_PARAM_EXTRA = 3
};

// Codec-switched queries; an H.264 profile answers S_FALSE to the MPEG-4 ones, a profile without codec E_FAIL.
struct IProfileFormatQuery : IUnknown {
    // The three IUnknown methods take slots 0 to 2, so this is slot 3 and GetQFlag slot 4. A
    // method added anywhere but at the end shifts those behind it.
    virtual HRESULT STDMETHODCALLTYPE ValidateParams(LONG* corrected) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetQFlag(DWORD* flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutQFlag(DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBitrate(LONG* bitrate) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutBitrate(LONG bitrate) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRateMode(LONG* mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutRateMode(LONG mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFormatLimits(FormatLimits* limits) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAudioFormatInfo(LONG channels, AudioFormatEntry* format) = 0;
    // Nine LONGs in a row: the compiler cannot notice two that are swapped. The margins run top,
    // bottom, left, right, as in PutCropMargins.
    virtual HRESULT STDMETHODCALLTYPE GetSizeForBitrate(LONG bitrate, LONG width, LONG height, LONG aspect_width,
                                                        LONG aspect_height, LONG crop_top, LONG crop_bottom,
                                                        LONG crop_left, LONG crop_right, SizeSuggestion* size) = 0;
    // With no out-pointer, the answer lies in the HRESULT itself.
    virtual HRESULT STDMETHODCALLTYPE HasCustomMatrices() = 0;
    virtual HRESULT STDMETHODCALLTYPE PutCustomMatrices(LONG on) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMatrices(BYTE* intra, BYTE* inter) = 0;
    // No length is passed: each pointer addresses kMatrixSize bytes, the size of the arrays in
    // CProfileData that Clone hands over.
    virtual HRESULT STDMETHODCALLTYPE PutMatrices(const BYTE* intra, const BYTE* inter) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPeakBitrate(LONG* bitrate) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutPeakBitrate(LONG bitrate) = 0;
    // Differs from GetSizeForBitrate by `reserved` and the double `frame_rate` after the bit rate,
    // so an argument list cannot be carried from one call to the other unchanged.
    virtual HRESULT STDMETHODCALLTYPE GetAutoResizeSize(LONG bitrate, LONG reserved, double frame_rate, LONG width,
                                                        LONG height, LONG aspect_width, LONG aspect_height,
                                                        LONG crop_top, LONG crop_bottom, LONG crop_left,
                                                        LONG crop_right, SizeSuggestion* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutTotalFrames(LONG frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAudioFormats(LONG* count, AudioFormatEntry** formats) = 0;
};

// The preprocessor settings. A switch is on only when it holds -1.
struct IProfilePreprocessor : IUnknown {
    // The Is methods of this interface answer S_OK for on and S_FALSE for off, both success codes,
    // so test for S_OK.
    virtual HRESULT STDMETHODCALLTYPE IsAutoEnabled() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableAuto(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsDeinterlaceEnabled() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableDeinterlace(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeinterlaceMethod(LONG* method) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutDeinterlaceMethod(LONG method) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsResizeEnabled() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableResize(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResizeMethod(LONG* method) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutResizeMethod(LONG method) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResizeSize(LONG* width, LONG* height) = 0;
    // Sides from 0 to 8192 are taken; anything else gives E_INVALIDARG and keeps the old size.
    virtual HRESULT STDMETHODCALLTYPE PutResizeSize(LONG width, LONG height) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsCropEnabled() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableCrop(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCropMargins(LONG* top, LONG* bottom, LONG* left, LONG* right) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutCropMargins(LONG top, LONG bottom, LONG left, LONG right) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsAspectRatioEnabled() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableAspectRatio(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAspectRatio(LONG* width, LONG* height) = 0;
    // Terms from 0 to 255 are taken, as for PutPixelRatio.
    virtual HRESULT STDMETHODCALLTYPE PutAspectRatio(LONG width, LONG height) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsFrameRateEnabled() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableFrameRate(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFrameRate(double* rate, LONG* param) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutFrameRate(double rate, LONG param) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsPixelRatioEnabled() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnablePixelRatio(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPixelRatio(LONG* width, LONG* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutPixelRatio(LONG width, LONG height) = 0;
    // From here on no setting has a caps index, so IProfile::get_caps and put_caps do not reach
    // them.
    virtual HRESULT STDMETHODCALLTYPE IsOption1Enabled() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableOption1(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOption1Values(LONGLONG* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutOption1Values(LONGLONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsOption2Enabled() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableOption2(BOOL on) = 0;
    // Null pointers are skipped, so a caller may ask for one value alone.
    virtual HRESULT STDMETHODCALLTYPE GetOption2Values(LONG* a, LONG* b, LONG* c, LONG* d) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutOption2Values(LONG a, LONG b, LONG c, LONG d) = 0;
    // The caller frees the returned copy. S_FALSE comes with a null text when none is stored.
    virtual HRESULT STDMETHODCALLTYPE GetOption3Data(BSTR* text) = 0;
    // Takes a null-terminated string, so the text ends at its first null character even when a
    // BSTR is passed, as Clone does.
    virtual HRESULT STDMETHODCALLTYPE PutOption3Data(const wchar_t* text) = 0;
};

// Fitting a picture into a frame, and the frame size that a bit rate affords.
struct IProfileAutoResize : IUnknown {
    // `source` goes by value, so the callee works on its own copy; only `target` can carry a
    // result back.
    virtual HRESULT STDMETHODCALLTYPE GetAutoResizeRecord(AutoResizeRecord source, AutoResizeRecord* target) = 0;
    virtual HRESULT STDMETHODCALLTYPE EstimateOutputSize(LONG bitrate, double frame_rate, AutoResizeRecord source,
                                                         AutoResizeRecord* result) = 0;
};

// Moves the limits as one block. CodecOf derives the codec from their permission fields, so a put
// here can change how the codec-switched methods answer; that is why Clone calls it before the
// rest.
struct IProfileConstraints : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE PutConstraints(const ConstraintsBlock* limits) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConstraints(ConstraintsBlock* limits) = 0;
};

// The H.264 block and its neighbours, by ENCODER_PARAM_* index; only for an H.264 profile.
struct IProfileEncoderParams : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetEncoderParam(LONG index, void* value) = 0;
    // The pointer carries neither type nor size, so the caller must match it to the index and
    // provide the whole object.
    virtual HRESULT STDMETHODCALLTYPE SetEncoderParam(LONG index, const void* value) = 0;
};

// The MPEG-4 block, the matrices and the statistics file; only for an MPEG-4 profile (E_NOTIMPL otherwise).
struct IProfileMpeg4Params : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetParams(OLE_IVRA_PARAMS* params) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutParams(const OLE_IVRA_PARAMS* params) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRateMode(DWORD* mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutRateMode(DWORD mode) = 0;
    // Slot 7 here, while slot 7 of IProfileFormatQuery is PutBitrate: a call through the wrong
    // table would store where a read was meant.
    virtual HRESULT STDMETHODCALLTYPE GetBitrate(LONG* bitrate) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutBitrate(LONG bitrate) = 0;
    // Narrow characters into the caller's buffer, whereas IProfile::get_nth_pass_file returns a
    // BSTR.
    virtual HRESULT STDMETHODCALLTYPE GetNthPassFile(char* buffer, LONG size) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutNthPassFile(const char* path) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetQFlag(DWORD* flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutQFlag(DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEncFlag(DWORD* flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutEncFlag(DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMatrices(BYTE* intra, BYTE* inter) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutMatrices(const BYTE* intra, const BYTE* inter) = 0;
    virtual HRESULT STDMETHODCALLTYPE HasCustomMatrices() = 0;
    virtual HRESULT STDMETHODCALLTYPE PutCustomMatrices(LONG on) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetExtEnc(Mpeg4ExtEnc* fields) = 0;
    // The struct cannot mark a field as unset, so to change one, read all six with GetExtEnc,
    // alter it and pass the whole back.
    virtual HRESULT STDMETHODCALLTYPE PutExtEnc(Mpeg4ExtEnc fields) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetExtRc(Mpeg4ExtRc* fields) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutExtRc(Mpeg4ExtRc fields) = 0;
};

// Checks against the device limits; VerifyEx also corrects.
struct IProfileVerify : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Verify(VerifyResult* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE VerifyEx(VerifyResult* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE DefaultProfile() = 0;
};

// IProfilePreprocessor answers all three identifiers.
inline constexpr IID IID_IProfileFormatQuery = {
    0x817FC220, 0x1762, 0x477E, {0x84, 0xF0, 0x6C, 0xAC, 0x7A, 0x07, 0xAE, 0x11}};
inline constexpr IID IID_IProfilePreprocessor = {
    0xCD984931, 0xA756, 0x4AF4, {0x87, 0x83, 0xB5, 0xC8, 0x5D, 0x86, 0x34, 0x11}};
// All three identifiers lead to one object and so to one method table, whose order must suit the
// callers of each.
inline constexpr IID IID_IProfilePreprocessorAlias1 = {
    0x98CDC26C, 0xCE9B, 0x4651, {0x81, 0x07, 0x48, 0x4F, 0xAA, 0x62, 0xBB, 0x11}};
inline constexpr IID IID_IProfilePreprocessorAlias2 = {
    0x59F5C2B7, 0xF64F, 0x4309, {0x8D, 0x1C, 0x3E, 0xCD, 0x08, 0x98, 0x72, 0x11}};
inline constexpr IID IID_IProfileAutoResize = {
    0x0C2C02C4, 0x626F, 0x49FE, {0xAC, 0x58, 0xCA, 0x55, 0x29, 0x31, 0x85, 0x66}};
inline constexpr IID IID_IProfileConstraints = {
    0x2E158F80, 0xA966, 0x4002, {0xB0, 0x26, 0x03, 0x8A, 0x71, 0xA3, 0xCD, 0x77}};
inline constexpr IID IID_IProfileEncoderParams = {
    0x5044A8B6, 0x7A19, 0x47F4, {0x99, 0xC2, 0x3B, 0x4A, 0xB5, 0x84, 0x85, 0x99}};
inline constexpr IID IID_IProfileMpeg4Params = {
    0xC2ED96C8, 0xF3E3, 0x4DBB, {0x83, 0xB4, 0xC3, 0x42, 0x86, 0x16, 0x3C, 0x11}};
// A new interface also needs a line in CProfile::QueryOtherInterface, or the request ends in null
// there. Changing a value here cuts off callers built with the old one.
inline constexpr IID IID_IProfileVerify = {
    0x264289E6, 0xCE3A, 0x43F7, {0xA5, 0xCF, 0xA1, 0x79, 0x02, 0x55, 0xE2, 0x33}};
