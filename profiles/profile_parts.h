// The implementations of a profile's seven internal interfaces. Each is a part of the Profile object: it answers its
// own table, sends IUnknown to the object's controlling unknown, and works on the object's one CProfileData.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "profiles/profile_data.h"
#include "profiles/profile_interfaces.h"

// What the parts need of the object that holds them.
class ProfileHost {
public:
    // The unknown that every interface of the object delegates to.
    virtual IUnknown* Outer() = 0;

    // The one state behind the parts: a value put through one interface is what the getters of the
    // others and VerifyProfile read next.
    CProfileData data;

protected:
    // Protected and not virtual, so the object can't be deleted through a ProfileHost pointer; its
    // lifetime belongs to the counting done behind Outer().
    ~ProfileHost() = default;
};

// A getter's answer: E_POINTER for a null out-pointer, else S_OK and the value.
template <class T>
HRESULT Read(T* out, const T& value) {
    // T is deduced from both arguments, so they must agree exactly: a BOOL field read into a LONG*
    // doesn't compile without a conversion. The assignment copies a BSTR as a pointer, not as a
    // string.
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

// Gives each part its IUnknown and its way to the shared data, leaving only the interface's own
// methods to the derived class. A part keeps no reference count, so a count taken through one
// interface may be released through another.
template <class Interface>
class ProfilePart : public Interface {
public:
    // Stores a plain reference and adds no count, so the host must outlive the part.
    explicit ProfilePart(ProfileHost& host) : m_host(host) {}
    // A copy would be a second interface pointer tied to the same host but outside its lifetime.
    ProfilePart(const ProfilePart&) = delete;
    ProfilePart& operator=(const ProfilePart&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        // Asking the outer unknown keeps COM identity: a query for IUnknown gives the same pointer
        // from whichever part it starts. Outer() must not return a part of this object, or the
        // call would come back here without end.
        return m_host.Outer()->QueryInterface(iid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return m_host.Outer()->AddRef(); }
    // May destroy the whole object, this part included, so nothing here may touch a member after
    // the call.
    STDMETHODIMP_(ULONG) Release() override { return m_host.Outer()->Release(); }

protected:
    CProfileData& Data() { return m_host.data; }
    ProfileHost& Host() { return m_host; }

private:
    ProfileHost& m_host;
};

// Offers bit rate, matrices and limits in a form that depends on the codec. Mpeg4Only answers
// S_FALSE for H.264, which passes SUCCEEDED, so its result has to be compared with S_OK.
class ProfileFormatQuery final : public ProfilePart<IProfileFormatQuery> {
public:
    using ProfilePart::ProfilePart;
    STDMETHODIMP ValidateParams(LONG* corrected) override;
    STDMETHODIMP GetQFlag(DWORD* flags) override;
    STDMETHODIMP PutQFlag(DWORD flags) override;
    STDMETHODIMP GetBitrate(LONG* bitrate) override;
    STDMETHODIMP PutBitrate(LONG bitrate) override;
    STDMETHODIMP GetRateMode(LONG* mode) override;
    STDMETHODIMP PutRateMode(LONG mode) override;
    // The record goes both ways: the caller sets lChannels and lAudioFlags before the call, since
    // they are part of the question.
    STDMETHODIMP GetFormatLimits(FormatLimits* limits) override;
    // The entry counts its bit rate in kbit/s while AudioLimits counts bit/s: 128 here corresponds
    // to 128000 there.
    STDMETHODIMP GetAudioFormatInfo(LONG channels, AudioFormatEntry* format) override;
    // The crops run top, bottom, left, right, unlike a RECT, and as they are all LONG a swapped
    // pair still compiles. The suggested aspect is reduced: 1920 x 1080 with square pixels would
    // read 16:9.
    STDMETHODIMP GetSizeForBitrate(LONG bitrate, LONG width, LONG height, LONG aspect_width, LONG aspect_height,
                                   LONG crop_top, LONG crop_bottom, LONG crop_left, LONG crop_right,
                                   SizeSuggestion* size) override;
    STDMETHODIMP HasCustomMatrices() override;
    STDMETHODIMP PutCustomMatrices(LONG on) override;
    // The matrices travel without a length, so the caller must supply buffers for two whole
    // matrices.
    STDMETHODIMP GetMatrices(BYTE* intra, BYTE* inter) override;
    STDMETHODIMP PutMatrices(const BYTE* intra, const BYTE* inter) override;
    STDMETHODIMP GetPeakBitrate(LONG* bitrate) override;
    STDMETHODIMP PutPeakBitrate(LONG bitrate) override;
    STDMETHODIMP GetAutoResizeSize(LONG bitrate, LONG reserved, double frame_rate, LONG width, LONG height,
                                   LONG aspect_width, LONG aspect_height, LONG crop_top, LONG crop_bottom,
                                   LONG crop_left, LONG crop_right, SizeSuggestion* size) override;
    STDMETHODIMP PutTotalFrames(LONG frames) override;
    STDMETHODIMP GetAudioFormats(LONG* count, AudioFormatEntry** formats) override;

private:
    // S_OK when the MPEG-4 block applies: S_FALSE for an H.264 profile, E_FAIL for one without codec.
    HRESULT Mpeg4Only();
};

// Serves PreprocessorImage, where a switch and the values it governs are separate fields with
// separate setters. VerifyProfile looks at the frame rate only while its switch is on.
class ProfilePreprocessor final : public ProfilePart<IProfilePreprocessor> {
public:
    using ProfilePart::ProfilePart;
    // With no out-pointer the answer travels in the HRESULT. Compare it with S_OK, because S_FALSE
    // passes SUCCEEDED too.
    STDMETHODIMP IsAutoEnabled() override;
    // The switches arrive as BOOL, where TRUE is 1, but are kept as VARIANT_BOOL, where on is -1.
    // The verifier compares with VARIANT_TRUE, so a 1 stored unconverted would count as off.
    STDMETHODIMP EnableAuto(BOOL on) override;
    STDMETHODIMP IsDeinterlaceEnabled() override;
    STDMETHODIMP EnableDeinterlace(BOOL on) override;
    STDMETHODIMP GetDeinterlaceMethod(LONG* method) override;
    STDMETHODIMP PutDeinterlaceMethod(LONG method) override;
    STDMETHODIMP IsResizeEnabled() override;
    STDMETHODIMP EnableResize(BOOL on) override;
    STDMETHODIMP GetResizeMethod(LONG* method) override;
    STDMETHODIMP PutResizeMethod(LONG method) override;
    STDMETHODIMP GetResizeSize(LONG* width, LONG* height) override;
    STDMETHODIMP PutResizeSize(LONG width, LONG height) override;
    STDMETHODIMP IsCropEnabled() override;
    STDMETHODIMP EnableCrop(BOOL on) override;
    STDMETHODIMP GetCropMargins(LONG* top, LONG* bottom, LONG* left, LONG* right) override;
    STDMETHODIMP PutCropMargins(LONG top, LONG bottom, LONG left, LONG right) override;
    STDMETHODIMP IsAspectRatioEnabled() override;
    STDMETHODIMP EnableAspectRatio(BOOL on) override;
    STDMETHODIMP GetAspectRatio(LONG* width, LONG* height) override;
    STDMETHODIMP PutAspectRatio(LONG width, LONG height) override;
    STDMETHODIMP IsFrameRateEnabled() override;
    STDMETHODIMP EnableFrameRate(BOOL on) override;
    STDMETHODIMP GetFrameRate(double* rate, LONG* param) override;
    STDMETHODIMP PutFrameRate(double rate, LONG param) override;
    STDMETHODIMP IsPixelRatioEnabled() override;
    STDMETHODIMP EnablePixelRatio(BOOL on) override;
    STDMETHODIMP GetPixelRatio(LONG* width, LONG* height) override;
    STDMETHODIMP PutPixelRatio(LONG width, LONG height) override;
    STDMETHODIMP IsOption1Enabled() override;
    STDMETHODIMP EnableOption1(BOOL on) override;
    STDMETHODIMP GetOption1Values(LONGLONG* value) override;
    STDMETHODIMP PutOption1Values(LONGLONG value) override;
    STDMETHODIMP IsOption2Enabled() override;
    STDMETHODIMP EnableOption2(BOOL on) override;
    STDMETHODIMP GetOption2Values(LONG* a, LONG* b, LONG* c, LONG* d) override;
    STDMETHODIMP PutOption2Values(LONG a, LONG b, LONG c, LONG d) override;
    // By COM's rule the caller frees a returned BSTR with SysFreeString, so it must not be the
    // image's own bstrOption3.
    STDMETHODIMP GetOption3Data(BSTR* text) override;
    // Takes a plain zero-terminated string, not a BSTR, so SysStringLen must not be used on it.
    STDMETHODIMP PutOption3Data(const wchar_t* text) override;
};

// Works on AutoResizeRecord, whose aspect has two readings. 720 x 576 with 4:3 and bDisplayAspect
// set is the same picture as with 16:15 and the flag 0, since 720 * 16 : 576 * 15 = 11520 : 8640 =
// 4:3.
class ProfileAutoResize final : public ProfilePart<IProfileAutoResize> {
public:
    using ProfilePart::ProfilePart;
    // The source is passed by value, so the caller's record stays as it was, even if the target is
    // the same variable.
    STDMETHODIMP GetAutoResizeRecord(AutoResizeRecord source, AutoResizeRecord* target) override;
    STDMETHODIMP EstimateOutputSize(LONG bitrate, double frame_rate, AutoResizeRecord source,
                                    AutoResizeRecord* result) override;
};

// Exchanges the whole limits block. The verifier takes both codec and bounds from it, so values
// that passed under the old limits can fail under new ones.
class ProfileConstraints final : public ProfilePart<IProfileConstraints> {
public:
    using ProfilePart::ProfilePart;
    STDMETHODIMP PutConstraints(const ConstraintsBlock* limits) override;
    STDMETHODIMP GetConstraints(ConstraintsBlock* limits) override;
};

class ProfileEncoderParams final : public ProfilePart<IProfileEncoderParams> {
public:
    using ProfilePart::ProfilePart;
    // The pointer is untyped: the index alone tells which type it must point to, and the compiler
    // can't check the match.
    STDMETHODIMP GetEncoderParam(LONG index, void* value) override;
    STDMETHODIMP SetEncoderParam(LONG index, const void* value) override;

private:
    // Takes a const pointer so that the getter's target and the setter's source can both be passed
    // to it.
    HRESULT Check(LONG index, const void* value);
};

// Shares several method names with ProfileFormatQuery, but the types can differ: the rate mode is
// a DWORD here and a LONG there.
class ProfileMpeg4Params final : public ProfilePart<IProfileMpeg4Params> {
public:
    using ProfilePart::ProfilePart;
    STDMETHODIMP GetParams(OLE_IVRA_PARAMS* params) override;
    STDMETHODIMP PutParams(const OLE_IVRA_PARAMS* params) override;
    STDMETHODIMP GetRateMode(DWORD* mode) override;
    STDMETHODIMP PutRateMode(DWORD mode) override;
    STDMETHODIMP GetBitrate(LONG* bitrate) override;
    STDMETHODIMP PutBitrate(LONG bitrate) override;
    STDMETHODIMP GetNthPassFile(char* buffer, LONG size) override;
    STDMETHODIMP PutNthPassFile(const char* path) override;
    STDMETHODIMP GetQFlag(DWORD* flags) override;
    STDMETHODIMP PutQFlag(DWORD flags) override;
    STDMETHODIMP GetEncFlag(DWORD* flags) override;
    STDMETHODIMP PutEncFlag(DWORD flags) override;
    STDMETHODIMP GetMatrices(BYTE* intra, BYTE* inter) override;
    STDMETHODIMP PutMatrices(const BYTE* intra, const BYTE* inter) override;
    STDMETHODIMP HasCustomMatrices() override;
    STDMETHODIMP PutCustomMatrices(LONG on) override;
    STDMETHODIMP GetExtEnc(Mpeg4ExtEnc* fields) override;
    STDMETHODIMP PutExtEnc(Mpeg4ExtEnc fields) override;
    STDMETHODIMP GetExtRc(Mpeg4ExtRc* fields) override;
    STDMETHODIMP PutExtRc(Mpeg4ExtRc fields) override;

private:
    // E_NOTIMPL unless the limits allow an MPEG-4 profile; the H.264 permission is not looked at.
    HRESULT Mpeg4Allowed();
};

// Puts VerifyProfile behind COM.
class ProfileVerify final : public ProfilePart<IProfileVerify> {
public:
    using ProfilePart::ProfilePart;
    STDMETHODIMP Verify(VerifyResult* result) override;
    STDMETHODIMP VerifyEx(VerifyResult* result) override;
    STDMETHODIMP DefaultProfile() override;

private:
    // VerifyProfile takes its result by reference, so a null pointer has to be dealt with before
    // that call.
    HRESULT Run(VerifyResult* result, bool correct);
};
