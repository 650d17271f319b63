// Hosts an ActiveX control, created by its ProgID, in a window of a dialog: the client site and in-place site that
// the control talks to. The control fills the window's client area.
//
//     platform::ComPtr<platform::ControlHost> host;
//     if (SUCCEEDED(platform::ControlHost::Create(GetDlgItem(page, IDC_EDITOR_FRAME), L"Maker.Control", host)))
//         host->QueryControl(IID_IProfilePage, reinterpret_cast<void**>(editor.GetAddressOf()));
//     ...
//     host->Close();  // before the window goes
#pragma once

#include <windows.h>
#include <oleidl.h>

#include "platform/com_object.h"

namespace platform {

class ControlHost final : public ComObject<ControlHost, IOleClientSite, IOleInPlaceSite> {
public:
    // Creates the control, hands it this site and activates it in place in `window`.
    static HRESULT Create(HWND window, const wchar_t* prog_id, ComPtr<ControlHost>& host);

    HRESULT QueryControl(REFIID iid, void** object) const;
    // Deactivates the control, takes the site from it and lets it go; the window stays.
    void Close();

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP GetContainer(IOleContainer** container) override;
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow, IOleInPlaceSite
    STDMETHODIMP GetWindow(HWND* window) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                  LPRECT clip, LPOLEINPLACEFRAMEINFO frame_info) override;
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return S_OK; }
    STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
    STDMETHODIMP OnPosRectChange(LPCRECT position) override;

private:
    HWND m_window = nullptr;
    ComPtr<IOleObject> m_control;
};

}  // namespace platform
