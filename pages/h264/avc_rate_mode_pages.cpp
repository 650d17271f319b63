#include "pages/h264/avc_rate_mode_pages.h"
#include "pages/labels.h"
#include "pages/quantiser_range.h"
#include "pages/stats_file_row.h"

namespace {

constexpr StatsFileRow kWriteRow = {
    .label = IDC_AVC_WRITE_FILE_LABEL, .edit = IDC_AVC_WRITE_FILE, .browse = IDC_AVC_WRITE_BROWSE, .for_writing = true};
constexpr StatsFileRow kReadRow = {
    .label = IDC_AVC_READ_FILE_LABEL, .edit = IDC_AVC_READ_FILE, .browse = IDC_AVC_READ_BROWSE, .for_writing = false};

// QP of ITU-T H.264 clause 7.4.2.2: 0 to 51 for 8-bit samples.
constexpr QuantiserRange kQuantisers = {
    .minimum_edit = IDC_AVC_MIN_QUANTIZER, .maximum_edit = IDC_AVC_MAX_QUANTIZER, .lowest = 0, .highest = 51};

}  // namespace

PageAnswer CAvcRateModePage::OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    switch (message) {
        case WM_INITDIALOG:
            m_bitrate.InitBitrateRow(m_hWnd);
            InitBitrateRange();
            InitLabels();
            result = 1;
            return PageAnswer::Answered;
        case WM_SHOWWINDOW:
            if (wparam) ShowBitrateControls();
            return PageAnswer::PassedOn;
        case WM_HSCROLL:
        case WM_COMMAND: {
            if (m_bitrate.TakeRowMessage(message, wparam, lparam)) return PageAnswer::Answered;
            const StatsFileRow* row = FileRow();
            if (message == WM_COMMAND && row && TakeBrowseClick(m_hWnd, *row, Data(), wparam))
                return PageAnswer::Answered;
            return PageAnswer::PassedOn;
        }
        default: return PageAnswer::PassedOn;
    }
}

void CAvcRateModePage::Load() {
    InitBitrateRange();
    // A page shown before the switch changed is loaded again without being shown again.
    ShowBitrateControls();
    Exchange(1);
}

void CAvcRateModePage::Store() {
    // A rate typed without leaving the edit counts too.
    m_bitrate.ReadEdit();
    Exchange(0);
}

void CAvcRateModePage::InitBitrateRange() {
    if (!m_bitrate.Exists()) return;
    const AvcConstraints& limits = Data().m_constraints.avc;
    m_bitrate.SetRange(static_cast<uint32_t>(limits.lMinBitrate), static_cast<uint32_t>(limits.lMaxBitrate));
}

void CAvcRateModePage::ShowBitrateControls() const { m_bitrate.Show(Data().m_bShowBitrate != FALSE); }

void CAvcRateModePage::ShowFileRow(bool show) const {
    if (const StatsFileRow* row = FileRow(); row && IsWindow()) ShowStatsFileRow(m_hWnd, *row, show);
}

// Constant quantiser

void CAvcQuantizerModePage::Exchange(int load) {
    orbu_params& params = Data().m_avcParams;
    if (load) {
        SetEditInt(IDC_AVC_QUANTIZER, params.nQuantizer);
    } else {
        params.nQuantizer = EditInt(IDC_AVC_QUANTIZER, false);
    }
}

void CAvcQuantizerModePage::InitLabels() {
    static constexpr Label kLabels[] = {{IDC_AVC_QUANTIZER_LABEL, IDS_AVC_QUANTIZER}};
    SetLabels(m_hWnd, kLabels);
}

void CAvcQuantizerModePage::ValidateEdits(int, int) {
    ClampEditValue(IDC_AVC_QUANTIZER, FALSE, kQuantisers.lowest, kQuantisers.highest, 1);
}

// Average bit rate

void CAvcAverageBitrateModePage::Exchange(int load) {
    orbu_params& params = Data().m_avcParams;
    if (load) {
        m_bitrate.SetBitrateValue(static_cast<uint32_t>(params.nBitRate));
        SetEditInt(IDC_AVC_MIN_QUANTIZER, params.nMinQuantizer, false);
        SetEditInt(IDC_AVC_MAX_QUANTIZER, params.nMaxQuantizer, false);
    } else {
        params.nBitRate = static_cast<int32_t>(m_bitrate.Value());
        params.nMinQuantizer = EditInt(IDC_AVC_MIN_QUANTIZER, false);
        params.nMaxQuantizer = EditInt(IDC_AVC_MAX_QUANTIZER, false);
    }
}

void CAvcAverageBitrateModePage::InitLabels() {
    static constexpr Label kLabels[] = {{IDC_AVC_MIN_QUANTIZER_LABEL, IDS_AVC_MIN_QUANTIZER},
                                        {IDC_AVC_MAX_QUANTIZER_LABEL, IDS_AVC_MAX_QUANTIZER}};
    SetLabels(m_hWnd, kLabels);
}

void CAvcAverageBitrateModePage::ValidateEdits(int, int) { ClampQuantiserRange(*this, kQuantisers); }

// First passes

void CAvcFirstPassModePage::Exchange(int load) {
    CAvcAverageBitrateModePage::Exchange(load);
    if (load) {
        LoadStatsFile(m_hWnd, kWriteRow, Data());
    } else {
        StoreStatsFile(m_hWnd, kWriteRow, Data());
    }
}

void CAvcFirstPassModePage::InitLabels() {
    CAvcAverageBitrateModePage::InitLabels();
    static constexpr Label kLabels[] = {{IDC_AVC_WRITE_FILE_LABEL, IDS_AVC_WRITE_TO_FILE}};
    SetLabels(m_hWnd, kLabels);
}

const StatsFileRow* CAvcFirstPassModePage::FileRow() const { return &kWriteRow; }

// Second pass

void CAvcSecondPassModePage::Exchange(int load) {
    if (load) {
        LoadStatsFile(m_hWnd, kReadRow, Data());
    } else {
        StoreStatsFile(m_hWnd, kReadRow, Data());
    }
}

void CAvcSecondPassModePage::InitLabels() {
    static constexpr Label kLabels[] = {{IDC_AVC_READ_FILE_LABEL, IDS_AVC_READ_FROM_FILE}};
    SetLabels(m_hWnd, kLabels);
}

const StatsFileRow* CAvcSecondPassModePage::FileRow() const { return &kReadRow; }
