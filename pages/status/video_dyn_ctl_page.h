// VideoDynCtlPage: the running encoder's "Dynamic Control" property page. It hosts a DynCtlPage control in its
// frame and hands it the filter; the control does the rest.
#pragma once

#include <windows.h>

#include "platform/control_host.h"
#include "platform/property_page.h"

class CVideoDynCtlPage final : public platform::PropertyPage<CVideoDynCtlPage> {
public:
    CVideoDynCtlPage();
    ~CVideoDynCtlPage() override;

private:
    bool ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void OnInitDialog();
    void CloseControl();

    HWND m_frame = nullptr;
    platform::ComPtr<platform::ControlHost> m_host;
};
