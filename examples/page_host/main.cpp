// page_host: the "Video Profiles" page in a small property frame over a stand-in encoder filter, which prints every
// profile it is handed. With --screenshot it writes a picture of the frame and ends; with --tour it also walks the
// editor's tree, every rate-control mode and the New Profile dialog, writing a picture of each. With --status-pages
// it writes pictures of the running encoder's, the multiplexer's and the about page instead.
//
//     page_host [--screenshot FILE.bmp] [--tour FOLDER] [--status-pages FOLDER]
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "examples/page_host/property_frame.h"
#include "examples/page_host/status_pages.h"
#include "examples/page_host/window_picture.h"
#include "profiles/profile_interfaces.h"
#include "resources/type_library.h"
#include "tests/support/stand_in_filter.h"

namespace {

using platform::ComPtr;

std::string Narrow(BSTR text) {
    if (!text) return {};
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(length > 0 ? length - 1 : 0, '\0');
    if (length > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    return out;
}

// What the filter was handed, in the terms of its parameter blocks.
void PrintProfile(IUnknown* object) {
    ComPtr<IProfile> profile;
    if (!object || FAILED(object->QueryInterface(IID_IProfile, reinterpret_cast<void**>(profile.GetAddressOf())))) {
        std::printf("The filter was handed something that is not a profile.\n");
        return;
    }
    BSTR name = nullptr, description = nullptr, stats = nullptr;
    profile->get_name(&name);
    profile->get_description(&description);
    profile->get_nth_pass_file(&stats);
    std::printf("The filter was handed \"%s\" (%s)\n", Narrow(name).c_str(), Narrow(description).c_str());
    std::printf("  statistics file: %s\n", Narrow(stats).c_str());
    SysFreeString(name);
    SysFreeString(description);
    SysFreeString(stats);

    ComPtr<IProfileEncoderParams> avc;
    orbu_params params{};
    if (SUCCEEDED(object->QueryInterface(IID_IProfileEncoderParams, reinterpret_cast<void**>(avc.GetAddressOf()))) &&
        avc->GetEncoderParam(ENCODER_PARAM_BLOCK, &params) == S_OK) {
        std::printf("  H.264: rate mode %d, %d bit/s, quantiser %d..%d\n", static_cast<int>(params.RateMode),
                    static_cast<int>(params.nBitRate), static_cast<int>(params.nMinQuantizer),
                    static_cast<int>(params.nMaxQuantizer));
    } else {
        OLE_IVRA_PARAMS_PTR block = nullptr;
        if (SUCCEEDED(profile->get_params(&block)) && block) {
            const auto* mpeg4 = reinterpret_cast<const OLE_IVRA_PARAMS*>(block);
            std::printf("  MPEG-4: rate mode %u, %d bit/s, quantiser %u..%u\n", mpeg4->rcMode,
                        static_cast<int>(mpeg4->dwBitRate), mpeg4->dwMinQuant, mpeg4->dwMaxQuant);
        }
        CoTaskMemFree(block);
    }
    for (auto [index, label] : {std::pair{PREPROC_WIDTH, "width"}, std::pair{PREPROC_HEIGHT, "height"},
                                std::pair{PREPROC_CROP_UP, "crop top"}, std::pair{PREPROC_CROP_LEFT, "crop left"}}) {
        VARIANT value;
        VariantInit(&value);
        if (SUCCEEDED(profile->get_caps(index, &value)) && SUCCEEDED(VariantChangeType(&value, &value, 0, VT_I4)))
            std::printf("  %s: %ld\n", label, static_cast<long>(value.lVal));
        VariantClear(&value);
    }
    std::fflush(stdout);
}

// The first template of the collection, as the filter's current profile.
ComPtr<IUnknown> FirstTemplate() {
    ComPtr<IEnumProfiles> collection;
    ComPtr<IProfile> first;
    ComPtr<IUnknown> copy;
    if (SUCCEEDED(CoCreateInstance(CLSID_EnumProfiles, nullptr, CLSCTX_INPROC_SERVER, IID_IEnumProfiles,
                                   reinterpret_cast<void**>(collection.GetAddressOf()))) &&
        SUCCEEDED(collection->get_Profile(0, first.GetAddressOf())))
        first->Clone(copy.GetAddressOf());
    return copy;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const wchar_t* screenshot = nullptr;
    const wchar_t* tour = nullptr;
    const wchar_t* status = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!wcscmp(argv[i], L"--screenshot"))
            screenshot = argv[++i];
        else if (!wcscmp(argv[i], L"--tour"))
            tour = argv[++i];
        else if (!wcscmp(argv[i], L"--status-pages"))
            status = argv[++i];
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    int result = 0;
    if (status) {
        result = PictureStatusPages(status) ? 0 : 3;
        CoUninitialize();
        return result;
    }
    {
        auto filter = test::StandInFilter::Create();
        filter->current = FirstTemplate();
        filter->on_put = PrintProfile;
        IUnknown* objects[] = {static_cast<IEncoderProfile*>(filter.Get())};
        const CLSID pages[] = {CLSID_VideoProfilesPage};
        PropertyFrame frame;
        if (FAILED(frame.Open(L"VexaDigital Video Encoder Properties", objects, pages))) {
            std::fprintf(stderr, "The Video Profiles page could not be created: is QuovGui.dll registered?\n");
            result = 2;
        } else if (tour) {
            result = TakeTour(frame, tour) ? 0 : 3;
            frame.Close(IDCANCEL);
        } else if (screenshot) {
            result = SaveWindowPicture(frame.Window(), screenshot) ? 0 : 3;
            frame.Close(IDCANCEL);
        } else {
            frame.Run();
        }
    }
    CoUninitialize();
    return result;
}
