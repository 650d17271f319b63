/*
 * Describes the five H.264 mode pages as data for the shared rate-mode page template.
 * kAvcRateModes says where the template finds the parameters, bit rate and limits, and each layout
 * names a dialog, its mode value and the rows it has. The layouts refer to the constant tables
 * above them, which therefore need static storage.
 */
#include "pages/h264/avc_rate_mode_pages.h"

namespace {

constexpr Label kQuantizerLabels[] = {{IDC_AVC_QUANTIZER_LABEL, IDS_AVC_QUANTIZER}};
constexpr Label kAverageBitrateLabels[] = {{IDC_AVC_MIN_QUANTIZER_LABEL, IDS_AVC_MIN_QUANTIZER},
                                           {IDC_AVC_MAX_QUANTIZER_LABEL, IDS_AVC_MAX_QUANTIZER}};
constexpr Label kFirstPassLabels[] = {{IDC_AVC_MIN_QUANTIZER_LABEL, IDS_AVC_MIN_QUANTIZER},
                                      {IDC_AVC_MAX_QUANTIZER_LABEL, IDS_AVC_MAX_QUANTIZER},
                                      {IDC_AVC_WRITE_FILE_LABEL, IDS_AVC_WRITE_TO_FILE}};
constexpr Label kSecondPassLabels[] = {{IDC_AVC_READ_FILE_LABEL, IDS_AVC_READ_FROM_FILE}};

using Field = RateModeField<orbu_params>;
// The edits reach orbu_params through member pointers, so the template can read and write a field
// without knowing its name.
constexpr Field kQuantizerEdits[] = {{.control = IDC_AVC_QUANTIZER,
                                      .field = &orbu_params::nQuantizer,
                                      .holds = FieldHolds::Quantiser,
                                      .shown_signed = true}};
// Shared by the average, first-pass and analysis layouts; their dialogs must therefore use the
// same two control ids.
constexpr Field kQuantiserRangeEdits[] = {
    {.control = IDC_AVC_MIN_QUANTIZER, .field = &orbu_params::nMinQuantizer, .holds = FieldHolds::MinimumQuantiser},
    {.control = IDC_AVC_MAX_QUANTIZER, .field = &orbu_params::nMaxQuantizer, .holds = FieldHolds::MaximumQuantiser},
};

// The for_writing flag tells the row that a pass produces the statistics file from the row that
// consumes it.
constexpr StatsFileRow kWriteRow = {
    .label = IDC_AVC_WRITE_FILE_LABEL, .edit = IDC_AVC_WRITE_FILE, .browse = IDC_AVC_WRITE_BROWSE, .for_writing = true};
constexpr StatsFileRow kReadRow = {
    .label = IDC_AVC_READ_FILE_LABEL, .edit = IDC_AVC_READ_FILE, .browse = IDC_AVC_READ_BROWSE, .for_writing = false};

}  // namespace

// The header's extern declaration gives this constant external linkage; a namespace-scope const
// would otherwise be private to its source file.
const RateModeCodec<orbu_params, AvcConstraints> kAvcRateModes = {
    .params = &CBasePropertyPage::m_avcParams,
    .bitrate = &orbu_params::nBitRate,
    .limits = &ConstraintsBlock::avc,
    // QP of ITU-T H.264 clause 7.4.2.2: 0 to 51 for 8-bit samples.
    .quantisers = {.lowest = 0, .highest = 51, .minimum_within_maximum = true},
    .range_at_creation = true,
    .file_at_creation = false,
    .row_shown_on_store = false,
};

// Members left out take their defaults, so this layout names neither a bit-rate row nor a file
// row.
const RateModeLayout<orbu_params> kAvcQuantizerMode = {
    .dialog = IDD_AVC_QUANTIZER_MODE,
    .mode = ORBU_RATE_CONSTANT_QP,
    .labels = kQuantizerLabels,
    .edits = kQuantizerEdits,
};
const RateModeLayout<orbu_params> kAvcAverageBitrateMode = {
    .dialog = IDD_AVC_AVERAGE_MODE,
    .mode = ORBU_RATE_AVERAGE_BIT_RATE,
    .labels = kAverageBitrateLabels,
    .edits = kQuantiserRangeEdits,
    .bitrate_row = true,
};
const RateModeLayout<orbu_params> kAvcFirstPassMode = {
    .dialog = IDD_AVC_FIRST_PASS_MODE,
    .mode = ORBU_RATE_FIRST_PASS,
    .labels = kFirstPassLabels,
    .edits = kQuantiserRangeEdits,
    .bitrate_row = true,
    .file = &kWriteRow,
};
// Differs from the first pass only in its dialog and mode value; a change to the shared tables
// affects both pages.
const RateModeLayout<orbu_params> kAvcAnalysisPassMode = {
    .dialog = IDD_AVC_ANALYSIS_MODE,
    .mode = ORBU_RATE_SAMPLED_FIRST_PASS,
    .labels = kFirstPassLabels,
    .edits = kQuantiserRangeEdits,
    .bitrate_row = true,
    .file = &kWriteRow,
};
// The second pass names no edits and no bit-rate row, just the file to read.
const RateModeLayout<orbu_params> kAvcSecondPassMode = {
    .dialog = IDD_AVC_SECOND_PASS_MODE,
    .mode = ORBU_RATE_SECOND_PASS,
    .labels = kSecondPassLabels,
    .file = &kReadRow,
};
