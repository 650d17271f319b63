// IProfilePreprocessor: the preprocessor settings one by one, including those that no caps index reaches.
#include <iterator>

#include "profiles/profile_parts.h"

namespace {

// On means VARIANT_TRUE alone, which is -1; a field holding 1 answers S_FALSE. Both answers are
// success codes, so callers compare with S_OK instead of using SUCCEEDED.
HRESULT IsOn(VARIANT_BOOL value) { return value == VARIANT_TRUE ? S_OK : S_FALSE; }

// Turns a BOOL into the stored form: an `on` of 1 or 2 becomes -1, which is the one value IsOn
// takes as on.
HRESULT Switch(VARIANT_BOOL& value, BOOL on) {
    value = on ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT ReadPair(LONG* a, LONG* b, LONG first, LONG second) {
    // Both pointers are tested before either is written, so a refused call leaves the caller's
    // variables as they were.
    if (!a || !b) return E_POINTER;
    *a = first;
    *b = second;
    return S_OK;
}

// Both terms at most `limit`, compared unsigned so that negative terms fail too.
HRESULT WritePair(LONG& a, LONG& b, LONG first, LONG second, DWORD limit) {
    // Both tests precede both stores, so a refused pair keeps the old values: with a limit of 255,
    // (16, 256) and (-1, 9) change nothing, while (0, 0) is accepted.
    if (DWORD(first) > limit || DWORD(second) > limit) return E_INVALIDARG;
    a = first;
    b = second;
    return S_OK;
}

// Inclusive, and tested for each side apart: 8192 by 8192 passes, 8193 by 1 does not.
constexpr DWORD kMaximumResize = 8192;
constexpr DWORD kMaximumAspectTerm = 255;

}  // namespace

STDMETHODIMP ProfilePreprocessor::IsAutoEnabled() { return IsOn(Data().preprocessor.vbAutomatic); }
STDMETHODIMP ProfilePreprocessor::EnableAuto(BOOL on) { return Switch(Data().preprocessor.vbAutomatic, on); }
STDMETHODIMP ProfilePreprocessor::IsDeinterlaceEnabled() { return IsOn(Data().preprocessor.vbDeinterlace); }
STDMETHODIMP ProfilePreprocessor::EnableDeinterlace(BOOL on) { return Switch(Data().preprocessor.vbDeinterlace, on); }

STDMETHODIMP ProfilePreprocessor::GetDeinterlaceMethod(LONG* method) {
    return Read(method, Data().preprocessor.DeinterlaceMethod);
}

STDMETHODIMP ProfilePreprocessor::PutDeinterlaceMethod(LONG method) {
    Data().preprocessor.DeinterlaceMethod = method;
    return S_OK;
}

STDMETHODIMP ProfilePreprocessor::IsResizeEnabled() { return IsOn(Data().preprocessor.vbResize); }
STDMETHODIMP ProfilePreprocessor::EnableResize(BOOL on) { return Switch(Data().preprocessor.vbResize, on); }
STDMETHODIMP ProfilePreprocessor::GetResizeMethod(LONG* method) {
    return Read(method, Data().preprocessor.ResizeMethod);
}

STDMETHODIMP ProfilePreprocessor::PutResizeMethod(LONG method) {
    Data().preprocessor.ResizeMethod = method;
    return S_OK;
}

STDMETHODIMP ProfilePreprocessor::GetResizeSize(LONG* width, LONG* height) {
    return ReadPair(width, height, Data().preprocessor.lWidth, Data().preprocessor.lHeight);
}

// Storing a size leaves vbResize alone; EnableResize sets the switch, and the two calls may come
// in either order.
STDMETHODIMP ProfilePreprocessor::PutResizeSize(LONG width, LONG height) {
    return WritePair(Data().preprocessor.lWidth, Data().preprocessor.lHeight, width, height, kMaximumResize);
}

STDMETHODIMP ProfilePreprocessor::IsCropEnabled() { return IsOn(Data().preprocessor.vbCrop); }
STDMETHODIMP ProfilePreprocessor::EnableCrop(BOOL on) { return Switch(Data().preprocessor.vbCrop, on); }

STDMETHODIMP ProfilePreprocessor::GetCropMargins(LONG* top, LONG* bottom, LONG* left, LONG* right) {
    // One null among the four refuses the call before anything is written, unlike
    // GetOption2Values, which skips nulls.
    if (!top || !bottom || !left || !right) return E_POINTER;
    const PreprocessorImage& image = Data().preprocessor;
    *top = image.lCropUp;
    *bottom = image.lCropDown;
    *left = image.lCropLeft;
    *right = image.lCropRight;
    return S_OK;
}

STDMETHODIMP ProfilePreprocessor::PutCropMargins(LONG top, LONG bottom, LONG left, LONG right) {
    PreprocessorImage& image = Data().preprocessor;
    image.lCropUp = top;
    image.lCropDown = bottom;
    image.lCropLeft = left;
    image.lCropRight = right;
    return S_OK;
}

STDMETHODIMP ProfilePreprocessor::IsAspectRatioEnabled() { return IsOn(Data().preprocessor.vbAspectRatio); }
STDMETHODIMP ProfilePreprocessor::EnableAspectRatio(BOOL on) { return Switch(Data().preprocessor.vbAspectRatio, on); }

STDMETHODIMP ProfilePreprocessor::GetAspectRatio(LONG* width, LONG* height) {
    return ReadPair(width, height, Data().preprocessor.lAspectWidth, Data().preprocessor.lAspectHeight);
}

STDMETHODIMP ProfilePreprocessor::PutAspectRatio(LONG width, LONG height) {
    return WritePair(Data().preprocessor.lAspectWidth, Data().preprocessor.lAspectHeight, width, height,
                     kMaximumAspectTerm);
}

STDMETHODIMP ProfilePreprocessor::IsFrameRateEnabled() { return IsOn(Data().preprocessor.vbFrameRate); }
STDMETHODIMP ProfilePreprocessor::EnableFrameRate(BOOL on) { return Switch(Data().preprocessor.vbFrameRate, on); }

STDMETHODIMP ProfilePreprocessor::GetFrameRate(double* rate, LONG* param) {
    if (!rate || !param) return E_POINTER;
    *rate = Data().preprocessor.dFrameRate;
    *param = Data().preprocessor.lFrameRateParam;
    return S_OK;
}

// Replaces both values at once, so a caller changing one passes back the other as read by
// GetFrameRate. lFrameRateParam has no caps index, hence Clone calls this after PutAllCaps has
// already stored the rate.
STDMETHODIMP ProfilePreprocessor::PutFrameRate(double rate, LONG param) {
    Data().preprocessor.dFrameRate = rate;
    Data().preprocessor.lFrameRateParam = param;
    return S_OK;
}

STDMETHODIMP ProfilePreprocessor::IsPixelRatioEnabled() { return IsOn(Data().preprocessor.vbPixelAspectRatio); }

STDMETHODIMP ProfilePreprocessor::EnablePixelRatio(BOOL on) {
    return Switch(Data().preprocessor.vbPixelAspectRatio, on);
}

STDMETHODIMP ProfilePreprocessor::GetPixelRatio(LONG* width, LONG* height) {
    return ReadPair(width, height, Data().preprocessor.lPixelAspectWidth, Data().preprocessor.lPixelAspectHeight);
}

STDMETHODIMP ProfilePreprocessor::PutPixelRatio(LONG width, LONG height) {
    // A term of 0 passes the test, so code that divides by these fields must check them first.
    return WritePair(Data().preprocessor.lPixelAspectWidth, Data().preprocessor.lPixelAspectHeight, width, height,
                     kMaximumAspectTerm);
}

STDMETHODIMP ProfilePreprocessor::IsOption1Enabled() { return IsOn(Data().preprocessor.vbOption1); }
STDMETHODIMP ProfilePreprocessor::EnableOption1(BOOL on) { return Switch(Data().preprocessor.vbOption1, on); }
STDMETHODIMP ProfilePreprocessor::GetOption1Values(LONGLONG* value) {
    return Read(value, Data().preprocessor.llOption1);
}

STDMETHODIMP ProfilePreprocessor::PutOption1Values(LONGLONG value) {
    Data().preprocessor.llOption1 = value;
    return S_OK;
}

STDMETHODIMP ProfilePreprocessor::IsOption2Enabled() { return IsOn(Data().preprocessor.vbOption2); }
STDMETHODIMP ProfilePreprocessor::EnableOption2(BOOL on) { return Switch(Data().preprocessor.vbOption2, on); }

// Each out-pointer may be null and is then skipped.
STDMETHODIMP ProfilePreprocessor::GetOption2Values(LONG* a, LONG* b, LONG* c, LONG* d) {
    // Lines the arguments up with lOption2, a with element 0 through d with element 3, so that one
    // loop can test and fill them.
    LONG* out[] = {a, b, c, d};
    for (size_t i = 0; i < std::size(out); ++i)
        if (out[i]) *out[i] = Data().preprocessor.lOption2[i];
    return S_OK;
}

STDMETHODIMP ProfilePreprocessor::PutOption2Values(LONG a, LONG b, LONG c, LONG d) {
    LONG* values = Data().preprocessor.lOption2;
    // All four elements are replaced; there is no way to leave one out, so read the others with
    // GetOption2Values first to keep them.
    values[0] = a, values[1] = b, values[2] = c, values[3] = d;
    return S_OK;
}

STDMETHODIMP ProfilePreprocessor::GetOption3Data(BSTR* text) {
    if (!text) return E_POINTER;
    *text = nullptr;
    // The field keeps its own string; the caller receives a separate copy to release with
    // SysFreeString.
    BSTR held = Data().preprocessor.bstrOption3;
    // No text is a success code with a null result, whereas an empty string that is not null
    // yields S_OK and an empty copy.
    if (!held) return S_FALSE;
    *text = SysAllocStringLen(held, SysStringLen(held));
    return *text ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP ProfilePreprocessor::PutOption3Data(const wchar_t* text) {
    BSTR copy = nullptr;
    // The copy is made before the old string is freed: when memory runs out the field stays
    // intact, and `text` may even point into the stored string. A null text clears the field.
    if (text && !(copy = SysAllocString(text))) return E_OUTOFMEMORY;
    SysFreeString(Data().preprocessor.bstrOption3);
    Data().preprocessor.bstrOption3 = copy;
    return S_OK;
}
