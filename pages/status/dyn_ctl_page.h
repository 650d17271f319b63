// DynCtlPage: the control that watches a running encoder. Once a second it shows the encoder's state, rate-control
// mode, bit rates, GOP bounds, quantisers, frame and byte counts, average quantiser and frame rate; with "Unlock"
// ticked the user types a new bit rate and sends it with "Set".
#pragma once

#include <windows.h>

#include "pages/status/filter_interfaces.h"
#include "platform/active_control.h"
#include "resources/type_library.h"

class CDynCtlPage final : public platform::CompositeControl<CDynCtlPage, IDynCtlPage> {
public:
    CDynCtlPage();
    ~CDynCtlPage() override;

    // IDynCtlPage
    STDMETHODIMP put_VexaDigitalVideoEncoder(IUnknown* filter) override;

    static constexpr UINT_PTR kRefreshTimer = 3965;
    static constexpr UINT kRefreshPeriod = 1000;

private:
    bool OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void OnInitDialog();
    void OnDestroy();
    // Refreshes the state on the page's own timer; answers false for any other timer, which the page leaves alone.
    bool OnTimer(UINT_PTR timer);
    void OnUnlock();
    void OnSet();
    void UpdateEncoderState();
    void ShowStopped();
    // Enables or disables "Set" and the bit-rate edit together.
    void EnableBitrateEntry(bool enable);

    platform::ComPtr<IEncoderDynamicControl> m_spEncoder;
    HWND m_progress = nullptr;
};
