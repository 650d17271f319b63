/*
 * Moves the FourCC between the profile object and a list, and decides whether the user may change
 * it. Load and Store call the profile's interface directly instead of using a field of the page
 * data. Load applies the read-only rule first and then lets the filter connected to the encoder's
 * output override it.
 */
#include "pages/mpeg4/compatibility_page.h"

#include <dshow.h>

#include "pages/combo_lists.h"
#include "pages/labels.h"
#include "platform/com_ptr.h"
#include "profiles/template_record.h"

namespace {

constexpr Label kLabels[] = {{IDC_FOURCC_LABEL, IDS_FOURCC}};

constexpr ComboItem kFourCCs[] = {
    {IDS_FOURCC_OBRX, static_cast<uint32_t>(make_fourcc("OBRX"))},
    {IDS_FOURCC_DX50, static_cast<uint32_t>(make_fourcc("DX50"))},
    {IDS_FOURCC_DIVX, static_cast<uint32_t>(make_fourcc("DIVX"))},
    {IDS_FOURCC_XVID, static_cast<uint32_t>(make_fourcc("XVID"))},
    {IDS_FOURCC_ORB4, static_cast<uint32_t>(make_fourcc("ORB4"))},
    {IDS_FOURCC_MPG4, static_cast<uint32_t>(make_fourcc("MPG4"))},
};

}  // namespace

PageAnswer CCompatibilityPage::OnPageMessage(UINT message, WPARAM, LPARAM, LRESULT&) {
    switch (message) {
        case WM_INITDIALOG:
            m_fourCC = Item(IDC_FOURCC);
            SetLabels(m_hWnd, kLabels);
            FillCombo(m_fourCC, kFourCCs);
            SendMessageW(m_fourCC, CB_SETCURSEL, 0, 0);
            return PageAnswer::PassedOn;
        default: return PageAnswer::PassedOn;
    }
}

void CCompatibilityPage::Load() {
    // Stays 0 without a profile, so the selection below has a defined value to look for.
    LONG fourCC = 0;
    if (IProfile* profile = Data().m_spProfile.Get()) profile->get_fourCC(&fourCC);
    SelectComboByData(m_fourCC, static_cast<uint32_t>(fourCC), false);
    EnableWindow(m_fourCC, Data().m_vbReadOnly == VARIANT_FALSE);
    IUnknown* filter = Data().m_spFilter.Get();
    if (!filter) return;
    // Only a filter graph that can be walked decides; otherwise the read-only rule stands.
    platform::ComPtr<IBaseFilter> encoder;
    if (FAILED(filter->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(encoder.GetAddressOf())))) return;
    platform::ComPtr<IPin> output, input;
    if (FAILED(encoder->FindPin(L"Out", output.GetAddressOf())) || !output) return;
    if (FAILED(output->ConnectedTo(input.GetAddressOf())) || !input) return;
    PIN_INFO info{};
    if (FAILED(input->QueryPinInfo(&info))) return;
    // QueryPinInfo adds a reference to the filter that it returns, and the caller has to release
    // it; downstream takes charge of that here.
    const auto downstream = platform::Adopt(info.pFilter);
    CLSID clsid{};
    if (!downstream || FAILED(downstream->GetClassID(&clsid))) return;
    // Overrides the earlier state both ways: the AVI multiplexer unlocks the list on a read-only
    // profile, and another filter locks it on a writable one.
    EnableWindow(m_fourCC, IsEqualCLSID(clsid, CLSID_AviDest));
}

void CCompatibilityPage::Store() {
    if (IProfile* profile = Data().m_spProfile.Get()) profile->put_fourCC(static_cast<LONG>(GetComboSelData(m_fourCC)));
}
