/*
 * Connects the method list, the bit-rate row and the deblocking list to the shared page record.
 * Load copies the record into the controls and Store copies them back, both choosing the H.264 or
 * the MPEG-4 block through IsH264. In between, track-bar moves and typed rates change only the
 * row's value, while choosing another method runs Store at once. The selected method decides the
 * row's rounding step, so the step is refreshed before a rate is taken over.
 */
#include "pages/general/encoder_page.h"

#include "h264/orbu.h"
#include "pages/combo_lists.h"
#include "pages/general/rate_mode_lists.h"
#include "pages/labels.h"

namespace {

constexpr Label kLabels[] = {
    {IDC_ENCODING_METHOD_LABEL, IDS_ENCODING_METHOD},
    {IDC_AUTO_DEBLOCKING_LABEL, IDS_DEBLOCKING_OPTIONS},
};

// The automatic strengths of the deblocking filter (lAutoDeblocking).
constexpr ComboItem kDeblocking[] = {{IDS_DEBLOCKING_AUTO_SHARP, AUTO_DEBLOCKING_SHARP},
                                     {IDS_DEBLOCKING_AUTO_SMOOTH, AUTO_DEBLOCKING_SMOOTH}};

// "Variable bit rate" has mode 1 in both codecs; it keeps the rate on a multiple of 400 bit/s.
constexpr uint32_t kVariableBitrateMode = 1;
constexpr uint32_t kVariableBitrateStep = 400;

}  // namespace

PageAnswer CEncoderPage::OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT&) {
    switch (message) {
        case WM_INITDIALOG: OnInitDialog(); return PageAnswer::PassedOn;
        case WM_HSCROLL:
            if (reinterpret_cast<HWND>(lparam) != Item(IDC_BITRATE_TRACK)) return PageAnswer::PassedOn;
            // The row keeps the step it was last given, so it is set from the current method
            // first; the row's own TakeRowMessage would not do that.
            FollowMethodRounding();
            m_bitrate.OnScroll();
            return PageAnswer::Answered;
        case WM_SHOWWINDOW:
            // Applied again on showing, so that a change of m_bShowBitrate since the last load
            // takes effect.
            if (wparam) ShowBitrateControls();
            return PageAnswer::PassedOn;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDC_BITRATE_EDIT && HIWORD(wparam) == EN_KILLFOCUS) {
                FollowMethodRounding();
                m_bitrate.ReadEdit();
                return PageAnswer::Answered;
            }
            if (LOWORD(wparam) == IDC_ENCODING_METHOD && HIWORD(wparam) == CBN_SELCHANGE) {
                // Puts the new method and the current rate into the page record at once; the
                // profile itself is not written here.
                Store();
                return PageAnswer::Answered;
            }
            return PageAnswer::PassedOn;
        default: return PageAnswer::PassedOn;
    }
}

void CEncoderPage::OnInitDialog() {
    FillCombo(Item(IDC_DEBLOCKING_MODE), kDeblocking);
    SendMessageW(Item(IDC_DEBLOCKING_MODE), CB_SETCURSEL, 0, 0);
    SetLabels(m_hWnd, kLabels);
    FillMethodList();
    m_bitrate.InitBitrateRow(m_hWnd);
}

void CEncoderPage::FillMethodList() {
    RateModeList list = ChooseRateModeList(m_bit31, m_bit30);
    FillCombo(Item(IDC_ENCODING_METHOD), Data().IsH264() ? AvcRateModes(list) : Mpeg4RateModes(list));
    SendMessageW(Item(IDC_ENCODING_METHOD), CB_SETCURSEL, 0, 0);
}

void CEncoderPage::Load() {
    ShowBitrateControls();
    CBasePropertyPage& data = Data();
    FillMethodList();
    uint32_t bitrate;
    if (data.IsH264()) {
        if (ShowsDeblockingChoice())
            SelectComboByData(Item(IDC_DEBLOCKING_MODE), static_cast<uint32_t>(data.m_avcExtra.lAutoDeblocking), false);
        SelectComboByData(Item(IDC_ENCODING_METHOD), static_cast<uint32_t>(data.m_avcParams.RateMode), false);
        bitrate = static_cast<uint32_t>(data.m_avcParams.nBitRate);
    } else {
        SelectComboByData(Item(IDC_ENCODING_METHOD), data.m_mpeg4Params.rcMode, false);
        bitrate = static_cast<uint32_t>(data.m_mpeg4Params.dwBitRate);
    }
    // The order matters: SetBitrateValue rounds by the step and clamps to the range, and the step
    // comes from the method selected above. With variable bit rate, 128500 becomes 128400 (128500
    // % 400 is 100) if the limits allow it.
    InitBitrateRange();
    FollowMethodRounding();
    m_bitrate.SetBitrateValue(bitrate);
    UpdateControls();
}

void CEncoderPage::Store() {
    ShowBitrateControls();
    CBasePropertyPage& data = Data();
    // A rate typed without leaving the edit counts too.
    FollowMethodRounding();
    m_bitrate.ReadEdit();
    uint32_t method = GetComboSelData(Item(IDC_ENCODING_METHOD));
    if (data.IsH264()) {
        // Tested against the record before it is written: when the choice is hidden,
        // lAutoDeblocking keeps its value instead of taking the hidden list's selection.
        if (ShowsDeblockingChoice())
            data.m_avcExtra.lAutoDeblocking = static_cast<LONG>(GetComboSelData(Item(IDC_DEBLOCKING_MODE)));
        data.m_avcParams.RateMode = static_cast<int32_t>(method);
        data.m_avcParams.nBitRate = static_cast<int32_t>(m_bitrate.Value());
    } else {
        data.m_mpeg4Params.rcMode = method;
        data.m_mpeg4Params.dwBitRate = static_cast<int32_t>(m_bitrate.Value());
    }
}

void CEncoderPage::InitBitrateRange() {
    // IsH264 reads this same block, so the codec and the limits chosen for it agree.
    const ConstraintsBlock& limits = Data().m_constraints;
    if (Data().IsH264()) {
        m_bitrate.SetRange(static_cast<uint32_t>(limits.avc.lMinBitrate),
                           static_cast<uint32_t>(limits.avc.lMaxBitrate));
    } else {
        m_bitrate.SetRange(static_cast<uint32_t>(limits.video.lMinBitrate),
                           static_cast<uint32_t>(limits.video.lMaxBitrate));
    }
}

void CEncoderPage::FollowMethodRounding() {
    // An empty method list gives CB_ERR, which is not mode 1, so the rate is then left unrounded.
    bool variable = GetComboSelData(Item(IDC_ENCODING_METHOD)) == kVariableBitrateMode;
    m_bitrate.SetRounding(variable ? kVariableBitrateStep : 1);
}

void CEncoderPage::ShowBitrateControls() const { m_bitrate.Show(Data().m_bShowBitrate != FALSE); }

bool CEncoderPage::ShowsDeblockingChoice() const {
    const CBasePropertyPage& data = Data();
    return data.IsH264() && (data.m_avcParams.Feature & FEATURE_DEBLOCKING) && data.m_avcExtra.lAutoDeblocking > 0;
}

void CEncoderPage::UpdateControls() const {
    BOOL editable = Data().m_vbReadOnly == VARIANT_FALSE;
    EnableWindow(Item(IDC_BITRATE_TRACK), editable);
    EnableWindow(Item(IDC_ENCODING_METHOD), editable);
    // The list and its label share one condition, so neither shows without the other.
    int show = ShowsDeblockingChoice() ? SW_SHOW : SW_HIDE;
    ShowWindow(Item(IDC_DEBLOCKING_MODE), show);
    ShowWindow(Item(IDC_AUTO_DEBLOCKING_LABEL), show);
}
