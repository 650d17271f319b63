#include "examples/page_host/status_pages.h"

#include <windows.h>

#include <string>
#include <vector>

#include "examples/page_host/property_frame.h"
#include "examples/page_host/window_picture.h"
#include "resources/type_library.h"
#include "tests/support/stand_in_encoder.h"
#include "tests/support/stand_in_muxer.h"

namespace {

// Lets the pages' timers run for a while.
void RunFor(DWORD milliseconds) {
    DWORD start = GetTickCount();
    // Unsigned subtraction keeps this right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
    // 32 milliseconds.
    while (GetTickCount() - start < milliseconds) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(20);
    }
}

bool Picture(const CLSID& page, IUnknown* object, const std::wstring& path) {
    IUnknown* objects[] = {object};
    PropertyFrame frame;
    if (FAILED(frame.Open(L"VexaDigital Filter Properties", objects, std::span(&page, 1)))) return false;
    RunFor(1700);
    bool saved = SaveWindowPicture(frame.Window(), path.c_str());
    frame.Close(IDCANCEL);
    return saved;
}

}  // namespace

bool PictureStatusPages(const wchar_t* folder) {
    std::wstring base = std::wstring(folder) + L"\\";
    auto encoder = test::StandInEncoder::Create();
    // The Output row is the sum of the Video and Audio rows, as in 90,125 + 140,625 = 230,750, so
    // a change to one input belongs there too.
    auto muxer = test::StandInMuxer::Create({
        {L"Video", PINDIR_INPUT, true, false, 90'125, 5'368'709'120ull, 25, 180'000},
        {L"Audio", PINDIR_INPUT, true, false, 140'625, 96'000'000ull, 47, 8'000},
        {L"Subtitles", PINDIR_INPUT, false},
        {L"Output", PINDIR_OUTPUT, true, false, 230'750, 5'464'709'120ull, 72, 188'000},
    });
    muxer->chapters = {{0, L"Opening"},
                       {12'345'678'900, L"The harbour"},
                       {36'000'000'000, L"Night falls"},
                       {2'160'000'000'000, L"Epilogue"}};
    IUnknown* filter = static_cast<IBaseFilter*>(muxer.Get());
    bool ok = Picture(CLSID_VideoDynCtlPage, encoder.Get(), base + L"dyn_control.bmp");
    // The call stands before && ok, so an earlier failure cannot skip it.
    ok = Picture(CLSID_MuxerDynCtrl, filter, base + L"muxer_pins.bmp") && ok;
    ok = Picture(CLSID_MuxerChapterPage, filter, base + L"chapters.bmp") && ok;
    ok = Picture(CLSID_CVexaDigitalAboutPage, filter, base + L"about.bmp") && ok;
    return ok;
}
