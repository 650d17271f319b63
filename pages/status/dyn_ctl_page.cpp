#include "pages/status/dyn_ctl_page.h"

#include <commctrl.h>

#include <cstdio>

#include "localisation/localized_string.h"
#include "module/log/check_hresult.h"
#include "mpeg4/asp_params.h"
#include "pages/labels.h"
#include "resources/resource.h"

namespace {

constexpr char kSourceFile[] = ".\\DynCtlPage.cpp";
constexpr int kConnectLine = 86;
constexpr int kStateLine = 184;

// The quantiser bar counts hundredths of a quantiser; until the encoder's first answer it spans 1 to 31.
constexpr int kBarStepsPerQuantiser = 100;
constexpr WORD kFirstBarLowest = 1, kFirstBarHighest = 31;

constexpr Label kLabels[] = {
    {IDC_DYN_STATUS_LABEL, IDS_STATUS},
    {IDC_DYN_MODE_LABEL, IDS_MODE},
    {IDC_DYN_BITRATE_LABEL, IDS_BITRATE},
    {IDC_DYN_MAX_BITRATE_LABEL, IDS_MAX_BITRATE},
    {IDC_DYN_MIN_GOP_LABEL, IDS_MIN_GOP},
    {IDC_DYN_MAX_GOP_LABEL, IDS_MAX_GOP},
    {IDC_DYN_MIN_QUANT_LABEL, IDS_MIN_QUANT},
    {IDC_DYN_MAX_QUANT_LABEL, IDS_MAX_QUANT},
    {IDC_DYN_QUANT_LABEL, IDS_QUANT},
    {IDC_DYN_BITRATE_UNIT, IDS_BPS},
    {IDC_DYN_MAX_BITRATE_UNIT, IDS_BPS},
    {IDC_DYN_AVERAGE_FPS_LABEL, IDS_AVERAGE_FPS},
    {IDC_DYN_FRAMES_LABEL, IDS_FRAMES},
    {IDC_DYN_BYTES_LABEL, IDS_ENCODED_BYTES},
    {IDC_DYN_AVERAGE_QUANT_LABEL, IDS_AVERAGE_QUANT},
    {IDC_DYN_UNLOCK, IDS_UNLOCK},
    {IDC_DYN_SET, IDS_SET},
};

// The edits that a stopped encoder shows as 0.
constexpr int kCountEdits[] = {IDC_DYN_BITRATE, IDC_DYN_MAX_BITRATE, IDC_DYN_MIN_GOP,
                               IDC_DYN_MAX_GOP, IDC_DYN_MIN_QUANT,   IDC_DYN_MAX_QUANT,
                               IDC_DYN_QUANT,   IDC_DYN_FRAMES,      IDC_DYN_BYTES};

// The H.264 encoder numbers its rate-control modes as the MPEG-4 one does.
UINT ModeText(LONG mode) {
    switch (mode) {
        case ASP_RC_VBR: return IDS_MODE_VARIABLE_BITRATE;
        case ASP_RC_CBR: return IDS_MODE_CONSTANT_BITRATE;
        case ASP_RC_ABR: return IDS_MODE_AVERAGE_BITRATE;
        case ASP_RC_FIRST_PASS: return IDS_MODE_FIRST_PASS;
        case ASP_RC_ANALYSIS: return IDS_MODE_ANALYSIS_PASS;
        case ASP_RC_SECOND_PASS: return IDS_MODE_SECOND_PASS;
        default: return IDS_UNKNOWN;
    }
}

void SetUnsigned(HWND dialog, int id, LONG value) {
    char text[16];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(static_cast<ULONG>(value)));
    SetDlgItemTextA(dialog, id, text);
}

void SetCount(HWND dialog, int id, LONGLONG value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    SetDlgItemTextA(dialog, id, text);
}

void SetDecimal(HWND dialog, int id, const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    SetDlgItemTextA(dialog, id, text);
}

// The edit's text as a bit rate: decimal digits only, and no more than 32 bits hold.
bool ReadBitrate(HWND dialog, int id, DWORD& bitrate) {
    char text[32] = {};
    platform::GetItemText(dialog, id, text, sizeof text);
    if (!text[0]) return false;
    unsigned long long value = 0;
    for (const char* digit = text; *digit; ++digit) {
        if (*digit < '0' || *digit > '9') return false;
        value = value * 10 + static_cast<unsigned>(*digit - '0');
        if (value > 0xFFFFFFFFull) return false;
    }
    bitrate = static_cast<DWORD>(value);
    return true;
}

}  // namespace

CDynCtlPage::CDynCtlPage() : CompositeControl(CLSID_DynCtlPage, IID_NULL, IDD_DYN_CTL) {}

CDynCtlPage::~CDynCtlPage() {
    DestroyWindow();
    ClearConnections();
}

STDMETHODIMP CDynCtlPage::put_VexaDigitalVideoEncoder(IUnknown* filter) {
    if (!filter) return E_POINTER;
    return platform::Guard([&] {
        platform::ComPtr<IEncoderDynamicControl> encoder;
        HRESULT result =
            filter->QueryInterface(__uuidof(IEncoderDynamicControl), reinterpret_cast<void**>(encoder.GetAddressOf()));
        if (CheckHResult(kSourceFile, kConnectLine, result)) return result;
        m_spEncoder = std::move(encoder);
        return S_OK;
    });
}

bool CDynCtlPage::OnWindowMessage(UINT message, WPARAM wparam, LPARAM, LRESULT& result) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog();
            result = FALSE;  // the container decides where the focus goes
            return true;
        case WM_DESTROY: OnDestroy(); return false;
        case WM_TIMER:
            if (!OnTimer(wparam)) return false;
            result = 0;
            return true;
        case WM_COMMAND:
            if (HIWORD(wparam) != BN_CLICKED) return false;
            if (LOWORD(wparam) == IDC_DYN_UNLOCK) {
                OnUnlock();
            } else if (LOWORD(wparam) == IDC_DYN_SET) {
                OnSet();
            } else {
                return false;
            }
            result = 0;
            return true;
        default: return false;
    }
}

void CDynCtlPage::OnInitDialog() {
    platform::SetDefaultGuiFont(m_hWnd);
    SetLabels(m_hWnd, kLabels);
    CheckDlgButton(m_hWnd, IDC_DYN_UNLOCK, BST_UNCHECKED);
    EnableBitrateEntry(false);
    m_progress = Item(IDC_DYN_QUANT_BAR);
    SendMessageW(m_progress, PBM_SETRANGE, 0, MAKELPARAM(kFirstBarLowest, kFirstBarHighest));
    SetTimer(m_hWnd, kRefreshTimer, kRefreshPeriod, nullptr);
}

void CDynCtlPage::OnDestroy() { KillTimer(m_hWnd, kRefreshTimer); }

bool CDynCtlPage::OnTimer(UINT_PTR timer) {
    if (timer != kRefreshTimer) return false;
    UpdateEncoderState();
    return true;
}

void CDynCtlPage::EnableBitrateEntry(bool enable) {
    EnableWindow(Item(IDC_DYN_SET), enable);
    EnableWindow(Item(IDC_DYN_BITRATE), enable);
}

void CDynCtlPage::OnUnlock() { EnableBitrateEntry(IsDlgButtonChecked(m_hWnd, IDC_DYN_UNLOCK) == BST_CHECKED); }

void CDynCtlPage::OnSet() {
    if (!m_spEncoder) return;
    // A text that is no bit rate stays in the edit for the user to correct; the encoder keeps its rate.
    DWORD bitrate = 0;
    if (!ReadBitrate(m_hWnd, IDC_DYN_BITRATE, bitrate)) return;
    m_spEncoder->SetTargetBitrate(bitrate);
    m_spEncoder->Commit();
    CheckDlgButton(m_hWnd, IDC_DYN_UNLOCK, BST_UNCHECKED);
    EnableBitrateEntry(false);
}

void CDynCtlPage::ShowStopped() {
    SetDlgItemTextA(m_hWnd, IDC_DYN_STATUS, CLocalizedString(IDS_ENCODER_STOPPED));
    for (int id : kCountEdits) SetDlgItemTextA(m_hWnd, id, "0");
    SetDlgItemTextA(m_hWnd, IDC_DYN_AVERAGE_QUANT, "0.00");
    SetDlgItemTextA(m_hWnd, IDC_DYN_AVERAGE_FPS, "0.00");
}

void CDynCtlPage::UpdateEncoderState() {
    if (!m_spEncoder) {
        SetDlgItemTextA(m_hWnd, IDC_DYN_STATUS, CLocalizedString(IDS_ENCODER_NOT_CONNECTED));
        return;
    }
    if (CheckHResult(kSourceFile, kStateLine, m_spEncoder->GetState())) {
        ShowStopped();
        return;
    }
    // A getter that fails without writing its output shows 0, never what the stack held.
    SetDlgItemTextA(m_hWnd, IDC_DYN_STATUS, CLocalizedString(IDS_ENCODER_RUNNING));
    LONG mode = 0;
    m_spEncoder->GetMode(&mode);
    SetDlgItemTextA(m_hWnd, IDC_DYN_MODE, CLocalizedString(ModeText(mode)));

    // While unlocked, the edit holds what the user is typing.
    if (IsDlgButtonChecked(m_hWnd, IDC_DYN_UNLOCK) != BST_CHECKED) {
        LONG bitrate = 0;
        m_spEncoder->GetTargetBitrate(&bitrate);
        SetUnsigned(m_hWnd, IDC_DYN_BITRATE, bitrate);
    }
    LONG max_bitrate = 0;
    m_spEncoder->GetMaxBitrate(&max_bitrate);
    SetUnsigned(m_hWnd, IDC_DYN_MAX_BITRATE, max_bitrate);

    LONG min_gop = 0, max_gop = 0;
    m_spEncoder->GetMinGop(&min_gop);
    m_spEncoder->GetMaxGop(&max_gop);
    SetUnsigned(m_hWnd, IDC_DYN_MIN_GOP, min_gop);
    SetUnsigned(m_hWnd, IDC_DYN_MAX_GOP, max_gop);

    LONG min_quant = 0, max_quant = 0, quant = 0;
    m_spEncoder->GetMinQuant(&min_quant);
    m_spEncoder->GetMaxQuant(&max_quant);
    m_spEncoder->GetQuant(&quant);
    SetUnsigned(m_hWnd, IDC_DYN_MIN_QUANT, min_quant);
    SetUnsigned(m_hWnd, IDC_DYN_MAX_QUANT, max_quant);
    SetUnsigned(m_hWnd, IDC_DYN_QUANT, quant);

    LONGLONG frames = 0, bytes = 0;
    m_spEncoder->GetFrameCount(&frames);
    m_spEncoder->GetEncodedBytes(&bytes);
    SetCount(m_hWnd, IDC_DYN_FRAMES, frames);
    SetCount(m_hWnd, IDC_DYN_BYTES, bytes);

    double average_quant = 0.0;
    m_spEncoder->GetAverageQuant(&average_quant);
    SetDecimal(m_hWnd, IDC_DYN_AVERAGE_QUANT, "%.2f", average_quant);
    // The range message carries 16 bits a bound.
    SendMessageW(m_progress, PBM_SETRANGE, 0,
                 MAKELPARAM(static_cast<WORD>(min_quant * kBarStepsPerQuantiser),
                            static_cast<WORD>(max_quant * kBarStepsPerQuantiser)));
    SendMessageW(m_progress, PBM_SETPOS, static_cast<WPARAM>(static_cast<int>(average_quant * kBarStepsPerQuantiser)),
                 0);

    SetDlgItemTextA(m_hWnd, IDC_DYN_AVERAGE_FPS, "0.00");
    double fps = 0.0;
    m_spEncoder->GetAverageFps(&fps);
    SetDecimal(m_hWnd, IDC_DYN_AVERAGE_FPS, "%.2f fps", fps);
}
