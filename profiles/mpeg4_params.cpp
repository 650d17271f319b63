// IProfileMpeg4Params: the MPEG-4 block field by field, the custom matrices and the statistics file.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/wide_text.h"
#include "profiles/profile_parts.h"

// Every other method here calls this before it looks at its arguments, so a profile whose
// m_constrains rules MPEG-4 out gets E_NOTIMPL even for a null pointer, and nothing is read or
// stored.
HRESULT ProfileMpeg4Params::Mpeg4Allowed() { return PermitsMpeg4(Data().m_constrains) ? S_OK : E_NOTIMPL; }

STDMETHODIMP ProfileMpeg4Params::GetParams(OLE_IVRA_PARAMS* params) {
    if (HRESULT result = Mpeg4Allowed(); FAILED(result)) return result;
    return Read(params, Data().mpeg4);
}

STDMETHODIMP ProfileMpeg4Params::PutParams(const OLE_IVRA_PARAMS* params) {
    if (HRESULT result = Mpeg4Allowed(); FAILED(result)) return result;
    if (!params) return E_POINTER;
    // The caller must set dwSize first: only a block of exactly this structure's size is accepted,
    // because the next line copies all of it.
    if (params->dwSize != sizeof(OLE_IVRA_PARAMS)) return E_INVALIDARG;
    // This replaces the whole block, so values set earlier through PutBitrate, PutExtRc and the
    // other block field setters are lost. The statistics path, the matrices and the customMatrices
    // flag are held outside the block and stay as they are.
    Data().mpeg4 = *params;
    return S_OK;
}

STDMETHODIMP ProfileMpeg4Params::GetRateMode(DWORD* mode) {
    if (HRESULT result = Mpeg4Allowed(); FAILED(result)) return result;
    return Read<DWORD>(mode, Data().mpeg4.rcMode);
}

STDMETHODIMP ProfileMpeg4Params::PutRateMode(DWORD mode) {
    if (HRESULT result = Mpeg4Allowed(); FAILED(result)) return result;
    // The value goes into the same block that GetParams reads, so access by field and by block
    // cannot drift apart.
    Data().mpeg4.rcMode = mode;
    return S_OK;
}

STDMETHODIMP ProfileMpeg4Params::GetBitrate(LONG* bitrate) {
    if (HRESULT result = Mpeg4Allowed(); FAILED(result)) return result;
    return Read<LONG>(bitrate, Data().mpeg4.dwBitRate);
}

STDMETHODIMP ProfileMpeg4Params::PutBitrate(LONG bitrate) {
    if (HRESULT result = Mpeg4Allowed(); FAILED(result)) return result;
    Data().mpeg4.dwBitRate = bitrate;
    return S_OK;
}

// The path in the thread's ANSI code page, cut to what the buffer holds with its NUL.
STDMETHODIMP ProfileMpeg4Params::GetNthPassFile(char* buffer, LONG size) {
    if (HRESULT result = Mpeg4Allowed(); FAILED(result)) return result;
    if (!buffer) return E_POINTER;
    // The size counts the closing NUL, so 1 is the smallest usable value and yields an empty
    // string. The check also keeps size_t(size) - 1 below from wrapping around.
    if (size <= 0) return E_INVALIDARG;
    // Building the string can throw, and an exception must not leave a COM method, so the work
    // runs inside platform::Guard.
    return platform::Guard([&] {
        std::string path;
        // Without a stored string the path stays empty and the buffer receives just the NUL.
        if (BSTR file = Data().nth_pass_file.Get())
            path = platform::Narrow(std::wstring_view(file, SysStringLen(file)), CP_THREAD_ACP);
        // The cut counts bytes of the narrowed text and still returns S_OK: with size 8, the 12
        // bytes of C:\stats.log become the 7 bytes C:\stat and the NUL.
        const size_t kept = std::min(path.size(), size_t(size) - 1);
        std::memcpy(buffer, path.data(), kept);
        buffer[kept] = '\0';
        return S_OK;
    });
}

STDMETHODIMP ProfileMpeg4Params::PutNthPassFile(const char* path) {
    if (HRESULT result = Mpeg4Allowed(); FAILED(result)) return result;
    // Null is a valid argument here and clears the path, unlike in PutParams, where it is an
    // error.
    if (!path) {
        Data().nth_pass_file = platform::Bstr();
        return S_OK;
    }
    return platform::Guard([&] {
        // This must be the code page that GetNthPassFile narrows with, or non-ASCII characters
        // would change on the way back. The new string is complete before the assignment, so a
        // throw during conversion leaves the old path in place.
        Data().nth_pass_file = platform::Bstr(platform::Widen(path, CP_THREAD_ACP).c_str());
        return S_OK;
    });
}

STDMETHODIMP ProfileMpeg4Params::GetQFlag(DWORD* flags) {
    if (HRESULT result = Mpeg4Allowed(); FAILED(result)) return result;
    return Read<DWORD>(flags, Data().mpeg4.dwQFlag);
}

STDMETHODIMP ProfileMpeg4Params::PutQFlag(DWORD flags) {
    if (HRESULT result = Mpeg4Allowed(); FAILED(result)) return result;
    Data().mpeg4.dwQFlag = flags;
    return S_OK;
}

STDMETHODIMP ProfileMpeg4Params::GetEncFlag(DWORD* flags) {
    if (HRESULT result = Mpeg4Allowed(); FAILED(result)) return result;
    return Read<DWORD>(flags, Data().mpeg4.dwEncFlag);
}

STDMETHODIMP ProfileMpeg4Params::PutEncFlag(DWORD flags) {
    if (HRESULT result = Mpeg4Allowed(); FAILED(result)) return result;
    Data().mpeg4.dwEncFlag = flags;
    return S_OK;
}

STDMETHODIMP ProfileMpeg4Params::GetMatrices(BYTE* intra, BYTE* inter) {
    if (HRESULT result = Mpeg4Allowed(); FAILED(result)) return result;
    // Both pointers are checked before either copy, so a failed call writes nothing. Each buffer
    // must hold kMatrixSize bytes.
    if (!intra || !inter) return E_POINTER;
    std::memcpy(intra, Data().intraMatrix, kMatrixSize);
    std::memcpy(inter, Data().interMatrix, kMatrixSize);
    return S_OK;
}

STDMETHODIMP ProfileMpeg4Params::PutMatrices(const BYTE* intra, const BYTE* inter) {
    if (HRESULT result = Mpeg4Allowed(); FAILED(result)) return result;
    if (!intra || !inter) return E_POINTER;
    // Storing matrices does not raise the customMatrices flag; that takes a separate call to
    // PutCustomMatrices.
    std::memcpy(Data().intraMatrix, intra, kMatrixSize);
    std::memcpy(Data().interMatrix, inter, kMatrixSize);
    return S_OK;
}

STDMETHODIMP ProfileMpeg4Params::HasCustomMatrices() {
    if (HRESULT result = Mpeg4Allowed(); FAILED(result)) return result;
    // S_FALSE is a success code, so FAILED() cannot tell yes from no: callers have to compare with
    // S_OK.
    return Data().customMatrices ? S_OK : S_FALSE;
}

STDMETHODIMP ProfileMpeg4Params::PutCustomMatrices(LONG on) {
    if (HRESULT result = Mpeg4Allowed(); FAILED(result)) return result;
    // Switching the flag off keeps both matrices, and GetMatrices returns them whatever the flag
    // says.
    Data().customMatrices = on;
    return S_OK;
}

STDMETHODIMP ProfileMpeg4Params::GetExtEnc(Mpeg4ExtEnc* fields) {
    if (HRESULT result = Mpeg4Allowed(); FAILED(result)) return result;
    if (!fields) return E_POINTER;
    // The casts below are needed because braces refuse a signed to unsigned conversion. A stored
    // -1 comes out as 4294967295, and PutExtEnc turns it back into -1.
    const OLE_IVRA_PARAMS& p = Data().mpeg4;
    *fields = {.dwMaxBVop = DWORD(p.dwMaxBVop),
               .dwMinBVop = DWORD(p.dwMinBVop),
               .dwVpLen = DWORD(p.dwVpLen),
               .dwCompatibility = p.dwCompatibility,
               .dwMaxMvRange = p.dwMaxMvRange,
               .dwPsyLevel = DWORD(p.dwPsyLevel)};
    return S_OK;
}

STDMETHODIMP ProfileMpeg4Params::PutExtEnc(Mpeg4ExtEnc fields) {
    if (HRESULT result = Mpeg4Allowed(); FAILED(result)) return result;
    OLE_IVRA_PARAMS& p = Data().mpeg4;
    p.dwMaxBVop = int32_t(fields.dwMaxBVop);
    p.dwMinBVop = int32_t(fields.dwMinBVop);
    p.dwVpLen = int32_t(fields.dwVpLen);
    p.dwCompatibility = fields.dwCompatibility;
    p.dwMaxMvRange = fields.dwMaxMvRange;
    p.dwPsyLevel = int32_t(fields.dwPsyLevel);
    return S_OK;
}

STDMETHODIMP ProfileMpeg4Params::GetExtRc(Mpeg4ExtRc* fields) {
    if (HRESULT result = Mpeg4Allowed(); FAILED(result)) return result;
    if (!fields) return E_POINTER;
    const OLE_IVRA_PARAMS& p = Data().mpeg4;
    *fields = {.dwMinGop = DWORD(p.dwMinGop),
               .dwMaxGop = DWORD(p.dwMaxGop),
               .dwMinQuant = DWORD(p.dwMinQuant),
               .dwMaxQuant = DWORD(p.dwMaxQuant),
               .sdwVbvBufSize = p.sdwVbvBufSize,
               .sdwVbvOccupancy = p.sdwVbvOccupancy,
               .dwSceneCutThrd = DWORD(p.dwSceneCutThrd),
               .dwPeakBitRate = p.dwPeakBitRate,
               .dwTotalFrameNb = p.dwTotalFrameNb};
    return S_OK;
}

STDMETHODIMP ProfileMpeg4Params::PutExtRc(Mpeg4ExtRc fields) {
    if (HRESULT result = Mpeg4Allowed(); FAILED(result)) return result;
    // All nine fields are overwritten, so a caller that wants to change one reads the others with
    // GetExtRc first and passes them back. rcMode and dwBitRate are not among them.
    OLE_IVRA_PARAMS& p = Data().mpeg4;
    p.dwMinGop = int32_t(fields.dwMinGop);
    p.dwMaxGop = int32_t(fields.dwMaxGop);
    p.dwMinQuant = int32_t(fields.dwMinQuant);
    p.dwMaxQuant = int32_t(fields.dwMaxQuant);
    p.sdwVbvBufSize = fields.sdwVbvBufSize;
    p.sdwVbvOccupancy = fields.sdwVbvOccupancy;
    p.dwSceneCutThrd = int32_t(fields.dwSceneCutThrd);
    p.dwPeakBitRate = fields.dwPeakBitRate;
    p.dwTotalFrameNb = fields.dwTotalFrameNb;
    return S_OK;
}
