// IProfileVerify: the check against the device limits, and the reset to the profile's template.
#include "module/log/log_client.h"
#include "profiles/profile_parts.h"
#include "profiles/profile_verify.h"
#include "resources/type_library.h"

namespace {

// Profiles of these types are not checked.
constexpr LONG kUncheckedTypes[] = {PROFILE_TYPE_CUSTOM, PROFILE_TYPE_MAXIMUM_DEFINITION_AVC};

void TraceToLog(int line, const char* text) {
    CLogClient client(".\\ProfileVerify.cpp", line, kReportLevel);
    // The text goes in as an argument, so a percent sign in a note is printed and not read as a
    // format.
    TraceFormat(client, "%s", text);
}

}  // namespace

// An unchecked type returns S_OK at once, with `result` left as the caller passed it. A failed
// check is S_FALSE, which SUCCEEDED still accepts.
HRESULT ProfileVerify::Run(VerifyResult* result, bool correct) {
    if (!result) return E_POINTER;
    for (LONG type : kUncheckedTypes)
        if (Data().type == type) return S_OK;
    return VerifyProfile(Data(), correct, *result, TraceToLog) ? S_OK : S_FALSE;
}

STDMETHODIMP ProfileVerify::Verify(VerifyResult* result) { return Run(result, false); }
STDMETHODIMP ProfileVerify::VerifyEx(VerifyResult* result) { return Run(result, true); }

// Asks the outer object for IProfile and lets its Default do the reset; ComPtr gives the reference
// back.
STDMETHODIMP ProfileVerify::DefaultProfile() {
    platform::ComPtr<IProfile> profile;
    if (FAILED(Host().Outer()->QueryInterface(IID_IProfile, reinterpret_cast<void**>(profile.GetAddressOf()))))
        return E_FAIL;
    return profile->Default();
}
