#include "platform/control_host.h"

#include <ocidl.h>

#include <utility>

namespace platform {

HRESULT ControlHost::Create(HWND window, const wchar_t* prog_id, ComPtr<ControlHost>& host) {
    host.Reset();
    if (!window || !prog_id) return E_INVALIDARG;
    CLSID clsid{};
    HRESULT result = CLSIDFromProgID(prog_id, &clsid);
    if (FAILED(result)) return result;

    ComPtr<ControlHost> made;
    result = Guard([&] {
        auto* site = new ControlHost();
        site->m_window = window;
        ComPtr<IUnknown> unknown;
        HRESULT constructed = site->Construct(nullptr, IID_IUnknown, reinterpret_cast<void**>(unknown.GetAddressOf()));
        if (SUCCEEDED(constructed)) made = site;
        return constructed;
    });
    if (FAILED(result)) return result;

    ComPtr<IOleObject> control;
    result = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                              reinterpret_cast<void**>(control.GetAddressOf()));
    if (FAILED(result)) return result;
    DWORD status = 0;
    control->GetMiscStatus(DVASPECT_CONTENT, &status);
    if (status & OLEMISC_SETCLIENTSITEFIRST) control->SetClientSite(made.Get());
    ComPtr<IPersistStreamInit> persist;
    if (SUCCEEDED(control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(persist.GetAddressOf()))))
        persist->InitNew();
    if (!(status & OLEMISC_SETCLIENTSITEFIRST)) control->SetClientSite(made.Get());
    made->m_control = control;

    RECT area{};
    GetClientRect(window, &area);
    result = control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, made.Get(), 0, window, &area);
    if (FAILED(result)) {
        made->Close();
        return result;
    }
    host = made;
    return S_OK;
}

HRESULT ControlHost::QueryControl(REFIID iid, void** object) const {
    if (!object) return E_POINTER;
    *object = nullptr;
    return m_control ? m_control->QueryInterface(iid, object) : E_NOINTERFACE;
}

void ControlHost::Close() {
    if (!m_control) return;
    ComPtr<IOleObject> control = std::move(m_control);
    m_control.Reset();
    control->Close(OLECLOSE_NOSAVE);
    control->SetClientSite(nullptr);
}

STDMETHODIMP ControlHost::GetContainer(IOleContainer** container) {
    if (!container) return E_POINTER;
    *container = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP ControlHost::GetWindow(HWND* window) {
    if (!window) return E_POINTER;
    *window = m_window;
    return S_OK;
}

STDMETHODIMP ControlHost::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                           LPRECT clip, LPOLEINPLACEFRAMEINFO frame_info) {
    if (!frame || !document || !position || !clip) return E_POINTER;
    *frame = nullptr;
    *document = nullptr;
    GetClientRect(m_window, position);
    *clip = *position;
    if (frame_info) {
        frame_info->fMDIApp = FALSE;
        frame_info->hwndFrame = GetAncestor(m_window, GA_ROOT);
        frame_info->haccel = nullptr;
        frame_info->cAccelEntries = 0;
    }
    return S_OK;
}

STDMETHODIMP ControlHost::OnPosRectChange(LPCRECT position) {
    if (!position) return E_POINTER;
    ComPtr<IOleInPlaceObject> in_place;
    if (m_control &&
        SUCCEEDED(m_control->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(in_place.GetAddressOf()))))
        in_place->SetObjectRects(position, position);
    return S_OK;
}

}  // namespace platform
