/*
 * Hosts an external control inside a frame window and passes it the first object from the property
 * frame. The host is made on WM_INITDIALOG and closed on WM_DESTROY, and CloseControl is the one
 * place where it is let go.
 */
#include "pages/status/video_dyn_ctl_page.h"

#include "module/log/check_hresult.h"
#include "resources/resource.h"
#include "resources/type_library.h"

namespace {

constexpr char kSourceFile[] = ".\\VideoDynCtlPage.cpp";
constexpr int kControlLine = 74;

constexpr wchar_t kControlProgId[] = L"VexaDigitalVideoEncoderUI.Vexa.DynCtlPage";

}  // namespace

CVideoDynCtlPage::CVideoDynCtlPage()
    : PropertyPage(IDD_VIDEO_DYN_CTL, IDS_ENCODER_STATUS_TITLE, IDS_ENCODER_STATUS_HELP_FILE, IDS_ENCODER_STATUS_DOC) {}

// Destroying the window normally closes the control through WM_DESTROY; the second call covers a
// host that is still held without a window.
CVideoDynCtlPage::~CVideoDynCtlPage() {
    DestroyWindow();
    CloseControl();
}

void CVideoDynCtlPage::CloseControl() {
    // Close comes before the reference is dropped, and the reset makes a repeated call do nothing.
    if (m_host) m_host->Close();
    m_host.Reset();
}

bool CVideoDynCtlPage::ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog();
            result = TRUE;
            return true;
        case WM_DESTROY: CloseControl(); return false;
        case WM_STYLECHANGING: result = platform::OnStyleChanging(wparam, lparam); return true;
        default: return false;
    }
}

void CVideoDynCtlPage::OnInitDialog() {
    CloseControl();
    m_frame = Item(IDC_DYN_CTL_FRAME);
    platform::AddControlParentStyle(m_hWnd);
    platform::AddControlParentStyle(m_frame);
    // Without the control the page stays open with an empty frame.
    if (FAILED(platform::ControlHost::Create(m_frame, kControlProgId, m_host))) return;

    // A borrowed pointer: Objects() keeps the reference while the control is given the filter.
    IUnknown* filter = Objects().empty() ? nullptr : Objects().front().Get();
    if (!filter) return;
    platform::ComPtr<IDynCtlPage> control;
    if (CheckHResult(kSourceFile, kControlLine,
                     m_host->QueryControl(IID_IDynCtlPage, reinterpret_cast<void**>(control.GetAddressOf()))))
        return;
    control->put_VexaDigitalVideoEncoder(filter);
}
