/*
 * Describes the MPEG-4 rate-mode pages as tables, with no procedures of its own. Each layout names
 * a dialog, the rcMode value it serves and its labels, edits and rows, while kMpeg4RateModes says
 * where the page data keeps the parameters, the bit rate and the device limits. The label, edit
 * and locked lists refer to the same controls but are not tied together, so a new control has to
 * be entered in each list that concerns it.
 */
#include "pages/mpeg4/mpeg4_mode_pages.h"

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
// Serves the first pass and the analysis pass. Their quantiser labels have ids of their own, but
// the edits use the ids of the constant-bit-rate page, which lets kFirstPassEdits reuse its
// entries.
constexpr Label kFirstPassLabels[] = {
    {IDC_MPEG4_FILE_LABEL, IDS_MPEG4_WRITE_TO_FILE},
    {IDC_MPEG4_PASS_MIN_QUANT_LABEL, IDS_MIN_QUANT},
    {IDC_MPEG4_PASS_MAX_QUANT_LABEL, IDS_MAX_QUANT},
};
// The file label is the same control id as in the first passes, with a text for reading instead of
// writing.
constexpr Label kSecondPassLabels[] = {
    {IDC_MPEG4_FILE_LABEL, IDS_MPEG4_READ_FROM_FILE},
    {IDC_MPEG4_DELETE_FILE, IDS_MPEG4_DELETE_FILE_WHEN_FINISHED},
};

using Field = RateModeField<OLE_IVRA_PARAMS>;
// dwQuant is also the initial quantiser of the bit-rate pages, so a step typed here is what they
// show after a change of mode.
constexpr Field kQuantizerEdits[] = {
    {.control = IDC_MPEG4_QUANT, .field = &OLE_IVRA_PARAMS::dwQuant, .holds = FieldHolds::Quantiser}};
// The order matters: other pages take their edits from the front of this array, so the quantisers
// come first and the two VBV fields last.
constexpr Field kConstantBitrateEdits[] = {
    {.control = IDC_MPEG4_MIN_QUANT, .field = &OLE_IVRA_PARAMS::dwMinQuant, .holds = FieldHolds::MinimumQuantiser},
    {.control = IDC_MPEG4_MAX_QUANT, .field = &OLE_IVRA_PARAMS::dwMaxQuant, .holds = FieldHolds::MaximumQuantiser},
    {.control = IDC_MPEG4_INITIAL_QUANT, .field = &OLE_IVRA_PARAMS::dwQuant, .holds = FieldHolds::Quantiser},
    {.control = IDC_MPEG4_VBV_SIZE, .field = &OLE_IVRA_PARAMS::sdwVbvBufSize},
    {.control = IDC_MPEG4_OCCUPANCY, .field = &OLE_IVRA_PARAMS::sdwVbvOccupancy},
};
// Minimum, maximum and initial quantiser. An entry inserted before them would silently change this
// page and the pass pages.
constexpr auto kAverageBitrateEdits = std::span(kConstantBitrateEdits).first(3);
// Minimum and maximum quantiser only.
constexpr auto kFirstPassEdits = std::span(kConstantBitrateEdits).first(2);

// Used by the two passes that write the statistics.
constexpr StatsFileRow kWriteRow = {
    .label = IDC_MPEG4_FILE_LABEL, .edit = IDC_MPEG4_FILE, .browse = IDC_MPEG4_BROWSE, .for_writing = true};
// The same controls as kWriteRow, for the second pass, which reads an existing file.
constexpr StatsFileRow kReadRow = {
    .label = IDC_MPEG4_FILE_LABEL, .edit = IDC_MPEG4_FILE, .browse = IDC_MPEG4_BROWSE, .for_writing = false};

constexpr int kQuantizerLocked[] = {IDC_MPEG4_QUANT};
// The bit-rate track bar is listed for the pages that set bitrate_row, and for no others.
constexpr int kConstantBitrateLocked[] = {IDC_MPEG4_MIN_QUANT, IDC_MPEG4_MAX_QUANT, IDC_MPEG4_INITIAL_QUANT,
                                          IDC_MPEG4_VBV_SIZE,  IDC_MPEG4_OCCUPANCY, IDC_BITRATE_TRACK};
constexpr int kAverageBitrateLocked[] = {IDC_MPEG4_MIN_QUANT, IDC_MPEG4_MAX_QUANT, IDC_MPEG4_INITIAL_QUANT,
                                         IDC_BITRATE_TRACK};
// The quantiser edits of the first passes stay editable on a read-only profile.
constexpr int kFirstPassLocked[] = {IDC_MPEG4_FILE, IDC_MPEG4_BROWSE, IDC_BITRATE_TRACK};
// The box that deletes the file is not listed, so this table does not lock it.
constexpr int kSecondPassLocked[] = {IDC_MPEG4_FILE, IDC_MPEG4_BROWSE};

// A constant bit rate is kept on multiples of 400 bit/s, the unit of bit_rate in ISO/IEC 14496-2, 6.3.2.
constexpr uint32_t kConstantBitrateStep = 400;

}  // namespace

// Binds the shared rate-mode templates to the MPEG-4 parameters. Pointers to members are used, not
// addresses, so one constant object fits whichever page data a page holds. With these quantiser
// limits a typed 40 comes down to 31, while a minimum of 20 beside a maximum of 10 is kept.
const RateModeCodec<OLE_IVRA_PARAMS, VideoConstraints> kMpeg4RateModes = {
    .params = &CBasePropertyPage::m_mpeg4Params,
    .bitrate = &OLE_IVRA_PARAMS::dwBitRate,
    .limits = &ConstraintsBlock::video,
    // Each quantiser edit keeps to 1..31 alone: a minimum above the maximum stays as typed.
    .quantisers = {.lowest = ASP_QUANT_MIN, .highest = ASP_QUANT_MAX, .minimum_within_maximum = false},
    .range_at_creation = false,
    .file_at_creation = true,
    .row_shown_on_store = true,
};

// ASP_RC_VBR stands for coding at a set quantiser here: the page edits dwQuant alone and has no
// bit-rate row.
const RateModeLayout<OLE_IVRA_PARAMS> kMpeg4QuantizerMode = {.dialog = IDD_MPEG4_QUANTIZER_MODE,
                                                             .mode = ASP_RC_VBR,
                                                             .labels = kQuantizerLabels,
                                                             .edits = kQuantizerEdits,
                                                             .locked = kQuantizerLocked};
// The one layout that sets a step. 1,000,300 bit/s is not a multiple of 400; the nearest rates
// that are lie at 1,000,000 and 1,000,400.
const RateModeLayout<OLE_IVRA_PARAMS> kMpeg4ConstantBitrateMode = {.dialog = IDD_MPEG4_CONSTANT_BITRATE_MODE,
                                                                   .mode = ASP_RC_CBR,
                                                                   .labels = kConstantBitrateLabels,
                                                                   .edits = kConstantBitrateEdits,
                                                                   .bitrate_row = true,
                                                                   .bitrate_step = kConstantBitrateStep,
                                                                   .locked = kConstantBitrateLocked};
// Leaves out the VBV edits and the step of the constant-bit-rate page, so dwVbv values set there
// are not touched through these edits.
const RateModeLayout<OLE_IVRA_PARAMS> kMpeg4AverageBitrateMode = {.dialog = IDD_MPEG4_AVERAGE_BITRATE_MODE,
                                                                  .mode = ASP_RC_ABR,
                                                                  .labels = kAverageBitrateLabels,
                                                                  .edits = kAverageBitrateEdits,
                                                                  .bitrate_row = true,
                                                                  .locked = kAverageBitrateLocked};
const RateModeLayout<OLE_IVRA_PARAMS> kMpeg4FirstPassMode = {.dialog = IDD_MPEG4_FIRST_PASS_MODE,
                                                             .mode = ASP_RC_FIRST_PASS,
                                                             .labels = kFirstPassLabels,
                                                             .edits = kFirstPassEdits,
                                                             .bitrate_row = true,
                                                             .file = &kWriteRow,
                                                             .locked = kFirstPassLocked};
// Differs from the first pass only in dialog and mode. The labels, edits, file row and locked list
// are shared, so a change to one of those tables alters both pages.
const RateModeLayout<OLE_IVRA_PARAMS> kMpeg4AnalysisPassMode = {.dialog = IDD_MPEG4_ANALYSIS_PASS_MODE,
                                                                .mode = ASP_RC_ANALYSIS,
                                                                .labels = kFirstPassLabels,
                                                                .edits = kFirstPassEdits,
                                                                .bitrate_row = true,
                                                                .file = &kWriteRow,
                                                                .locked = kFirstPassLocked};
// Has no edits and no bit-rate row, so the bit rate and quantisers stay as the other pages stored
// them.
const RateModeLayout<OLE_IVRA_PARAMS> kMpeg4SecondPassMode = {.dialog = IDD_MPEG4_SECOND_PASS_MODE,
                                                              .mode = ASP_RC_SECOND_PASS,
                                                              .labels = kSecondPassLabels,
                                                              .file = &kReadRow,
                                                              .locked = kSecondPassLocked};
