// A rate-control mode page: the child dialog that a rate-control page shows in its frame for one mode, editing the
// fields that the mode uses. Both codecs' mode pages are this one page, driven by two records: the codec's, which
// says where the fields live and which of the codecs' few rules applies, and the page's layout, which says what its
// dialog holds.
//
//     const RateModeLayout<orbu_params> kAvcQuantizerMode = {
//         .dialog = IDD_AVC_QUANTIZER_MODE,
//         .mode = ORBU_RATE_CONSTANT_QP,
//         .labels = kQuantizerLabels,
//         .edits = kQuantizerEdits,
//     };
//
// The host loads a mode page when it shows it and stores it when it hides it or is stored itself; the page edits the
// page data only while it is shown.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

#include "pages/base_property_page.h"
#include "pages/bitrate_row.h"
#include "pages/labels.h"
#include "pages/profile_sub_page.h"
#include "pages/quantiser_range.h"
#include "pages/stats_file_row.h"

// What a numeric field of a mode page holds, which says how its edit is validated.
enum class FieldHolds {
    Number,            // not validated: a buffer size or an occupancy
    Quantiser,         // one quantiser, held to the codec's quantisers by itself
    MinimumQuantiser,  // the low end of the page's quantiser range
    MaximumQuantiser,  // its high end
};

// A numeric edit and the field of the parameter block that it shows. A store reads every edit as an unsigned number.
template <class Params>
struct RateModeField {
    int control;
    int32_t Params::*field;
    FieldHolds holds = FieldHolds::Number;
    bool shown_signed = false;  // the load writes the field as a signed number
};

// What tells one mode page from another.
template <class Params>
struct RateModeLayout {
    UINT dialog;
    uint32_t mode;  // the codec's rate-control mode that the page stands for
    std::span<const Label> labels;
    std::span<const RateModeField<Params>> edits = {};
    bool bitrate_row = false;            // the page shows the bit-rate row and stores its rate
    uint32_t bitrate_step = 1;           // the bit rate is held to multiples of this
    const StatsFileRow* file = nullptr;  // the statistics-file row, on the two-pass pages
    std::span<const int> locked = {};    // the controls that a read-only profile disables
};

// What tells one codec's mode pages from the other's: where their fields and limits live, and the rules in which
// the codecs differ.
template <class Params, class Limits>
struct RateModeCodec {
    Params CBasePropertyPage::*params;  // the parameter block of the page data that the fields live in
    int32_t Params::*bitrate;           // the field of the bit-rate row, bit/s
    Limits ConstraintsBlock::*limits;   // the video limits whose lMinBitrate and lMaxBitrate bound the row
    QuantiserLimits quantisers;
    // The row takes its limits when the page is created as well as at every load, not only at loads.
    bool range_at_creation;
    // The statistics-file row shows the page data's file from the page's creation on, not only from its first load.
    bool file_at_creation;
    // A store shows or hides the row by the page data's switch before it reads the typed rate.
    bool row_shown_on_store;
};

template <class Params, class Limits>
class CRateModePage : public CProfileSubPageBase {
public:
    using Codec = RateModeCodec<Params, Limits>;
    using Layout = RateModeLayout<Params>;

    CRateModePage(const Codec& codec, const Layout& layout, CBasePropertyPage* data)
        : CProfileSubPageBase(layout.dialog, data), m_codec(codec), m_layout(layout) {}

    uint32_t Mode() const { return m_layout.mode; }
    // Shows or hides the statistics-file row of the two-pass pages; nothing on the others or without a window.
    void ShowFileRow(bool show) const;
    // The bit rate that a store writes, in bit/s.
    uint32_t CurrentBitrate() const { return m_bitrate.Value(); }

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void ValidateEdits(int storing, int control) override;
    void Load() override;
    void Store() override;
    // Loads (non-zero) or stores the layout's fields: the bit rate, the statistics file and the numeric edits.
    void Exchange(int load);
    // Sets the layout's labels.
    void InitLabels();

    Params& Block() const { return Data().*m_codec.params; }
    void InitBitrateRange();
    void ShowBitrateControls() const;
    void UpdateControls() const;

    const Codec& m_codec;
    const Layout& m_layout;
    BitrateRow m_bitrate;
};
