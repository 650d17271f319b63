// MuxerDynCtrl: the multiplexer's "Dynamic Control" property page. Every 1.5 seconds it lists the filter's pins
// with their name, direction, sample count and byte count.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "platform/property_page.h"

class CMuxerDynCtrl final : public platform::PropertyPage<CMuxerDynCtrl> {
public:
    CMuxerDynCtrl();
    ~CMuxerDynCtrl() override;

    static constexpr UINT_PTR kRefreshTimer = 1;
    static constexpr UINT kRefreshPeriod = 1500;

private:
    bool ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void OnInitDialog();
    void OnDestroy();
    // Refreshes the list on the page's own timer; answers false for any other timer, which the page leaves alone.
    bool OnTimer(UINT_PTR timer);
    void RefreshPinList();
    void AddPinRow(int index, IPin* pin);

    HWND m_list = nullptr;
};
