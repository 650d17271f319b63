#include "pages/mpeg4/mpeg4_mode_pages.h"
#include "pages/labels.h"
#include "pages/stats_file_row.h"

namespace {

constexpr Label kQuantizerLabels[] = {{IDC_MPEG4_QUANT_LABEL, IDS_MPEG4_QUANTIZATION_STEP}};
constexpr Label kConstantBitrateLabels[] = {
    {IDC_MPEG4_MIN_QUANT_LABEL, IDS_MIN_QUANT},
    {IDC_MPEG4_MAX_QUANT_LABEL, IDS_MAX_QUANT},
    {IDC_MPEG4_INITIAL_QUANT_LABEL, IDS_MPEG4_INITIAL_QUANTIZER},
    {IDC_MPEG4_VBV_SIZE_LABEL, IDS_MPEG4_VBV_BUFFER_SIZE},
    {IDC_MPEG4_VBV_UNIT, IDS_BYTES},
    {IDC_MPEG4_OCCUPANCY_LABEL, IDS_MPEG4_BUFFER_OCCUPANCY},
    {IDC_MPEG4_OCCUPANCY_UNIT, IDS_PERCENT},
};
constexpr Label kAverageBitrateLabels[] = {
    {IDC_MPEG4_MIN_QUANT_LABEL, IDS_MIN_QUANT},
    {IDC_MPEG4_MAX_QUANT_LABEL, IDS_MAX_QUANT},
    {IDC_MPEG4_INITIAL_QUANT_LABEL, IDS_MPEG4_INITIAL_QUANTIZER},
};
constexpr Label kFirstPassLabels[] = {
    {IDC_MPEG4_FILE_LABEL, IDS_MPEG4_WRITE_TO_FILE},
    {IDC_MPEG4_PASS_MIN_QUANT_LABEL, IDS_MIN_QUANT},
    {IDC_MPEG4_PASS_MAX_QUANT_LABEL, IDS_MAX_QUANT},
};
constexpr Label kSecondPassLabels[] = {
    {IDC_MPEG4_FILE_LABEL, IDS_MPEG4_READ_FROM_FILE},
    {IDC_MPEG4_DELETE_FILE, IDS_MPEG4_DELETE_FILE_WHEN_FINISHED},
};

constexpr Mpeg4FieldEdit kQuantizerEdits[] = {{IDC_MPEG4_QUANT, &OLE_IVRA_PARAMS::dwQuant, true}};
constexpr Mpeg4FieldEdit kConstantBitrateEdits[] = {
    {IDC_MPEG4_MIN_QUANT, &OLE_IVRA_PARAMS::dwMinQuant, true},
    {IDC_MPEG4_MAX_QUANT, &OLE_IVRA_PARAMS::dwMaxQuant, true},
    {IDC_MPEG4_INITIAL_QUANT, &OLE_IVRA_PARAMS::dwQuant, true},
    {IDC_MPEG4_VBV_SIZE, &OLE_IVRA_PARAMS::sdwVbvBufSize, false},
    {IDC_MPEG4_OCCUPANCY, &OLE_IVRA_PARAMS::sdwVbvOccupancy, false},
};
constexpr auto kAverageBitrateEdits = std::span(kConstantBitrateEdits).first(3);
constexpr auto kFirstPassEdits = std::span(kConstantBitrateEdits).first(2);

constexpr StatsFileRow kWriteRow = {
    .label = IDC_MPEG4_FILE_LABEL, .edit = IDC_MPEG4_FILE, .browse = IDC_MPEG4_BROWSE, .for_writing = true};
constexpr StatsFileRow kReadRow = {
    .label = IDC_MPEG4_FILE_LABEL, .edit = IDC_MPEG4_FILE, .browse = IDC_MPEG4_BROWSE, .for_writing = false};

constexpr int kQuantizerLocked[] = {IDC_MPEG4_QUANT};
constexpr int kConstantBitrateLocked[] = {IDC_MPEG4_MIN_QUANT, IDC_MPEG4_MAX_QUANT, IDC_MPEG4_INITIAL_QUANT,
                                          IDC_MPEG4_VBV_SIZE,  IDC_MPEG4_OCCUPANCY, IDC_BITRATE_TRACK};
constexpr int kAverageBitrateLocked[] = {IDC_MPEG4_MIN_QUANT, IDC_MPEG4_MAX_QUANT, IDC_MPEG4_INITIAL_QUANT,
                                         IDC_BITRATE_TRACK};
// The quantiser edits of the first passes stay editable on a read-only profile.
constexpr int kFirstPassLocked[] = {IDC_MPEG4_FILE, IDC_MPEG4_BROWSE, IDC_BITRATE_TRACK};
constexpr int kSecondPassLocked[] = {IDC_MPEG4_FILE, IDC_MPEG4_BROWSE};

// A constant bit rate is kept on multiples of 400 bit/s, the unit of bit_rate in ISO/IEC 14496-2, 6.3.2.
constexpr uint32_t kConstantBitrateStep = 400;

}  // namespace

const Mpeg4ModeLayout kMpeg4QuantizerMode = {.dialog = IDD_MPEG4_QUANTIZER_MODE,
                                             .mode = ASP_RC_VBR,
                                             .labels = kQuantizerLabels,
                                             .edits = kQuantizerEdits,
                                             .bitrate_row = false,
                                             .locked = kQuantizerLocked};
const Mpeg4ModeLayout kMpeg4ConstantBitrateMode = {.dialog = IDD_MPEG4_CONSTANT_BITRATE_MODE,
                                                   .mode = ASP_RC_CBR,
                                                   .labels = kConstantBitrateLabels,
                                                   .edits = kConstantBitrateEdits,
                                                   .bitrate_row = true,
                                                   .bitrate_step = kConstantBitrateStep,
                                                   .locked = kConstantBitrateLocked};
const Mpeg4ModeLayout kMpeg4AverageBitrateMode = {.dialog = IDD_MPEG4_AVERAGE_BITRATE_MODE,
                                                  .mode = ASP_RC_ABR,
                                                  .labels = kAverageBitrateLabels,
                                                  .edits = kAverageBitrateEdits,
                                                  .bitrate_row = true,
                                                  .locked = kAverageBitrateLocked};
const Mpeg4ModeLayout kMpeg4FirstPassMode = {.dialog = IDD_MPEG4_FIRST_PASS_MODE,
                                             .mode = ASP_RC_FIRST_PASS,
                                             .labels = kFirstPassLabels,
                                             .edits = kFirstPassEdits,
                                             .bitrate_row = true,
                                             .file = &kWriteRow,
                                             .locked = kFirstPassLocked};
const Mpeg4ModeLayout kMpeg4AnalysisPassMode = {.dialog = IDD_MPEG4_ANALYSIS_PASS_MODE,
                                                .mode = ASP_RC_ANALYSIS,
                                                .labels = kFirstPassLabels,
                                                .edits = kFirstPassEdits,
                                                .bitrate_row = true,
                                                .file = &kWriteRow,
                                                .locked = kFirstPassLocked};
const Mpeg4ModeLayout kMpeg4SecondPassMode = {.dialog = IDD_MPEG4_SECOND_PASS_MODE,
                                              .mode = ASP_RC_SECOND_PASS,
                                              .labels = kSecondPassLabels,
                                              .bitrate_row = false,
                                              .file = &kReadRow,
                                              .locked = kSecondPassLocked};

PageAnswer CMpeg4ModePage::OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT&) {
    switch (message) {
        case WM_INITDIALOG:
            SetLabels(m_hWnd, m_layout.labels);
            if (m_layout.bitrate_row) {
                m_bitrate.InitBitrateRow(m_hWnd);
                m_bitrate.SetRounding(m_layout.bitrate_step);
            }
            if (m_layout.file) LoadStatsFile(m_hWnd, *m_layout.file, Data());
            return PageAnswer::PassedOn;
        case WM_SHOWWINDOW:
            if (wparam) ShowBitrateControls();
            return PageAnswer::PassedOn;
        case WM_HSCROLL:
        case WM_COMMAND:
            if (m_bitrate.TakeRowMessage(message, wparam, lparam)) return PageAnswer::Answered;
            if (message == WM_COMMAND && m_layout.file && TakeBrowseClick(m_hWnd, *m_layout.file, Data(), wparam))
                return PageAnswer::Answered;
            return PageAnswer::PassedOn;
        default: return PageAnswer::PassedOn;
    }
}

void CMpeg4ModePage::ValidateEdits(int, int) {
    for (const Mpeg4FieldEdit& edit : m_layout.edits) {
        if (edit.quantiser) ClampEditValue(edit.control, FALSE, ASP_QUANT_MIN, ASP_QUANT_MAX, 1);
    }
}

void CMpeg4ModePage::Load() {
    CBasePropertyPage& data = Data();
    ShowBitrateControls();
    if (m_layout.file) LoadStatsFile(m_hWnd, *m_layout.file, data);
    for (const Mpeg4FieldEdit& edit : m_layout.edits) SetEditInt(edit.control, data.m_mpeg4Params.*edit.field, false);
    if (m_layout.bitrate_row) {
        const VideoConstraints& limits = data.m_constraints.video;
        m_bitrate.SetRange(static_cast<uint32_t>(limits.lMinBitrate), static_cast<uint32_t>(limits.lMaxBitrate));
        m_bitrate.SetBitrateValue(static_cast<uint32_t>(data.m_mpeg4Params.dwBitRate));
    }
    UpdateControls();
}

void CMpeg4ModePage::Store() {
    CBasePropertyPage& data = Data();
    if (m_layout.bitrate_row) {
        ShowBitrateControls();
        // A rate typed without leaving the edit counts too.
        m_bitrate.ReadEdit();
        data.m_mpeg4Params.dwBitRate = static_cast<int32_t>(m_bitrate.Value());
    }
    if (m_layout.file) StoreStatsFile(m_hWnd, *m_layout.file, data);
    for (const Mpeg4FieldEdit& edit : m_layout.edits) data.m_mpeg4Params.*edit.field = EditInt(edit.control, false);
}

void CMpeg4ModePage::ShowBitrateControls() const {
    if (m_layout.bitrate_row) m_bitrate.Show(Data().m_bShowBitrate != FALSE);
}

void CMpeg4ModePage::UpdateControls() const {
    BOOL editable = Data().m_vbReadOnly == VARIANT_FALSE;
    for (int control : m_layout.locked) EnableWindow(Item(control), editable);
}

void CMpeg4ModePage::ShowFileRow(bool show) const {
    if (m_layout.file && IsWindow()) ShowStatsFileRow(m_hWnd, *m_layout.file, show);
}
