/*
 * Implements the rate-control mode pages of both codecs from two tables: m_layout says which rows
 * and edits a page has, and m_codec says which limits and fields they use. The base class calls
 * ValidateEdits and then Load or Store, and both of these go through Exchange to move values
 * between the controls and the parameter block. The optional bitrate and file rows are skipped
 * wherever the layout lacks them.
 */
#include "pages/rate_mode_page.h"

template <class Params, class Limits>
PageAnswer CRateModePage<Params, Limits>::OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT&) {
    switch (message) {
        case WM_INITDIALOG:
            InitLabels();
            if (m_layout.bitrate_row) {
                m_bitrate.InitBitrateRow(m_hWnd);
                m_bitrate.SetRounding(m_layout.bitrate_step);
                if (m_codec.range_at_creation) InitBitrateRange();
            }
            if (m_layout.file && m_codec.file_at_creation) LoadStatsFile(m_hWnd, *m_layout.file, Data());
            return PageAnswer::PassedOn;
        case WM_SHOWWINDOW:
            if (wparam) ShowBitrateControls();
            return PageAnswer::PassedOn;
        case WM_HSCROLL:
        case WM_COMMAND:
            // The framework has already seen the message, so answering it here does not hold back
            // the change notice; it only keeps the message from the dialog manager.
            if (m_bitrate.TakeRowMessage(message, wparam, lparam)) return PageAnswer::Answered;
            if (message == WM_COMMAND && m_layout.file && TakeBrowseClick(m_hWnd, *m_layout.file, Data(), wparam))
                return PageAnswer::Answered;
            return PageAnswer::PassedOn;
        default: return PageAnswer::PassedOn;
    }
}

template <class Params, class Limits>
void CRateModePage<Params, Limits>::ValidateEdits(int, int) {
    // Zero means that no such edit was found. The pair is clamped after the loop, so the table may
    // list the two in either order; a minimum or maximum without its partner is left alone.
    int minimum = 0, maximum = 0;
    for (const RateModeField<Params>& edit : m_layout.edits) {
        switch (edit.holds) {
            case FieldHolds::Number: break;
            case FieldHolds::Quantiser: ClampQuantiser(*this, edit.control, m_codec.quantisers); break;
            case FieldHolds::MinimumQuantiser: minimum = edit.control; break;
            case FieldHolds::MaximumQuantiser: maximum = edit.control; break;
        }
    }
    if (minimum && maximum) ClampQuantiserRange(*this, minimum, maximum, m_codec.quantisers);
}

template <class Params, class Limits>
void CRateModePage<Params, Limits>::Load() {
    // The range is taken from the page data on each load, before Exchange sets the rate.
    if (m_layout.bitrate_row) InitBitrateRange();
    // A page shown before the switch changed is loaded again without being shown again.
    ShowBitrateControls();
    Exchange(1);
    UpdateControls();
}

template <class Params, class Limits>
void CRateModePage<Params, Limits>::Store() {
    if (m_layout.bitrate_row) {
        if (m_codec.row_shown_on_store) ShowBitrateControls();
        // A rate typed without leaving the edit counts too.
        m_bitrate.ReadEdit();
    }
    Exchange(0);
}

template <class Params, class Limits>
void CRateModePage<Params, Limits>::Exchange(int load) {
    // A nonzero `load` copies from the block to the controls, and zero copies back.
    Params& params = Block();
    if (load) {
        if (m_layout.bitrate_row) m_bitrate.SetBitrateValue(static_cast<uint32_t>(params.*m_codec.bitrate));
        if (m_layout.file) LoadStatsFile(m_hWnd, *m_layout.file, Data());
        for (const RateModeField<Params>& edit : m_layout.edits)
            SetEditInt(edit.control, params.*edit.field, edit.shown_signed);
    } else {
        if (m_layout.bitrate_row) params.*m_codec.bitrate = static_cast<int32_t>(m_bitrate.Value());
        if (m_layout.file) StoreStatsFile(m_hWnd, *m_layout.file, Data());
        // Reading unsigned also serves the fields shown signed: "-1" parses to 4294967295, which
        // becomes -1 again as a LONG.
        for (const RateModeField<Params>& edit : m_layout.edits) params.*edit.field = EditInt(edit.control, false);
    }
}

template <class Params, class Limits>
void CRateModePage<Params, Limits>::InitLabels() {
    SetLabels(m_hWnd, m_layout.labels);
}

template <class Params, class Limits>
void CRateModePage<Params, Limits>::InitBitrateRange() {
    const Limits& limits = Data().m_constraints.*m_codec.limits;
    m_bitrate.SetRange(static_cast<uint32_t>(limits.lMinBitrate), static_cast<uint32_t>(limits.lMaxBitrate));
}

template <class Params, class Limits>
void CRateModePage<Params, Limits>::ShowBitrateControls() const {
    m_bitrate.Show(Data().m_bShowBitrate != FALSE);
}

template <class Params, class Limits>
void CRateModePage<Params, Limits>::UpdateControls() const {
    // Any value but VARIANT_FALSE disables the controls listed as locked; the other controls keep
    // their state.
    BOOL editable = Data().m_vbReadOnly == VARIANT_FALSE;
    for (int control : m_layout.locked) EnableWindow(Item(control), editable);
}

template <class Params, class Limits>
void CRateModePage<Params, Limits>::ShowFileRow(bool show) const {
    // Does nothing on a page without a file row or before its window exists.
    if (m_layout.file && IsWindow()) ShowStatsFileRow(m_hWnd, *m_layout.file, show);
}

// The two codecs' mode pages: H.264 with its own video limits, and MPEG-4 part 2.
template class CRateModePage<orbu_params, AvcConstraints>;
// The template's members are defined in this source file, so a further pair of parameter types
// needs its own instantiation here to link.
template class CRateModePage<OLE_IVRA_PARAMS, VideoConstraints>;
