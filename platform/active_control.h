// A windowed ActiveX control whose window is a dialog from a template: the embedding, in-place activation,
// view, persistence, quick activation, class information and connection-point interfaces that containers expect.
//
//     class CClock : public platform::CompositeControl<CClock, IClock> {
//     public:
//         CClock() : CompositeControl(CLSID_Clock, DIID_IClockEvents, IDD_CLOCK) {}
//     private:
//         bool OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
//     };
//
// The control is never windowless; its extent starts as the size of its template. The class's own messages come
// first; the control then answers the dialog colours from the container's ambient background and turns a mouse
// click into UI activation.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include "platform/com_object.h"
#include "platform/com_ptr.h"
#include "platform/connection_point.h"
#include "platform/dialog.h"

namespace platform {

class ActiveControl : public Dialog,
                      public IViewObjectEx,
                      public IOleInPlaceObjectWindowless,
                      public IOleInPlaceActiveObject,
                      public IOleControl,
                      public IOleObject,
                      public IPersistStreamInit,
                      public ISpecifyPropertyPages,
                      public IQuickActivate,
                      public IPersistStorage,
                      public IDataObject,
                      public IProvideClassInfo2,
                      public IConnectionPointContainer {
public:
    ActiveControl(const CLSID& clsid, const IID& events, UINT template_id);
    ~ActiveControl() override;

    // IUnknown of the control interfaces: the object's controlling unknown.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IViewObject, IViewObject2, IViewObjectEx
    STDMETHODIMP Draw(DWORD aspect, LONG index, void* aspect_info, DVTARGETDEVICE* device, HDC target, HDC draw,
                      LPCRECTL bounds, LPCRECTL window_bounds, BOOL(STDMETHODCALLTYPE* go_on)(ULONG_PTR),
                      ULONG_PTR go_on_argument) override;
    STDMETHODIMP GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colours) override;
    STDMETHODIMP Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Unfreeze(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
    STDMETHODIMP GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
    STDMETHODIMP GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* device, LPSIZEL size) override;
    STDMETHODIMP GetRect(DWORD aspect, LPRECTL rect) override;
    STDMETHODIMP GetViewStatus(DWORD* status) override;
    STDMETHODIMP QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT location, LONG, DWORD* hit) override;
    STDMETHODIMP QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT location, LONG, DWORD* hit) override;
    STDMETHODIMP GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*, LPSIZEL) override {
        return E_NOTIMPL;
    }

    // IOleWindow, IOleInPlaceObject, IOleInPlaceObjectWindowless, IOleInPlaceActiveObject
    STDMETHODIMP GetWindow(HWND* window) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP InPlaceDeactivate() override;
    STDMETHODIMP UIDeactivate() override;
    STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT clip) override;
    STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }
    STDMETHODIMP OnWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) override { return S_FALSE; }
    STDMETHODIMP GetDropTarget(IDropTarget**) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(LPMSG message) override;
    STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }

    // IOleControl
    STDMETHODIMP GetControlInfo(CONTROLINFO* info) override;
    STDMETHODIMP OnMnemonic(MSG*) override { return E_NOTIMPL; }
    STDMETHODIMP OnAmbientPropertyChange(DISPID member) override;
    STDMETHODIMP FreezeEvents(BOOL freeze) override;

    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite* site) override;
    STDMETHODIMP GetClientSite(IOleClientSite** site) override;
    STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP Close(DWORD save) override;
    STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT position) override;
    STDMETHODIMP EnumVerbs(IEnumOLEVERB** verbs) override;
    STDMETHODIMP Update() override { return S_OK; }
    STDMETHODIMP IsUpToDate() override { return S_OK; }
    STDMETHODIMP GetUserClassID(CLSID* clsid) override;
    STDMETHODIMP GetUserType(DWORD form, LPOLESTR* type) override;
    STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override;
    STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) override;
    STDMETHODIMP Advise(IAdviseSink* sink, DWORD* connection) override;
    STDMETHODIMP Unadvise(DWORD connection) override;
    STDMETHODIMP EnumAdvise(IEnumSTATDATA** advises) override;
    STDMETHODIMP GetMiscStatus(DWORD aspect, DWORD* status) override;
    STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IPersist, IPersistStreamInit, IPersistStorage: the property map is the extent, "_cx" and "_cy".
    STDMETHODIMP GetClassID(CLSID* clsid) override;
    STDMETHODIMP IsDirty() override { return m_dirty ? S_OK : S_FALSE; }
    STDMETHODIMP Load(IStream* stream) override;
    STDMETHODIMP Save(IStream* stream, BOOL clear_dirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override;
    STDMETHODIMP InitNew() override { return S_OK; }
    STDMETHODIMP InitNew(IStorage*) override { return S_OK; }
    STDMETHODIMP Load(IStorage* storage) override;
    STDMETHODIMP Save(IStorage* storage, BOOL same_as_load) override;
    STDMETHODIMP SaveCompleted(IStorage*) override { return S_OK; }
    STDMETHODIMP HandsOffStorage() override { return S_OK; }

    // ISpecifyPropertyPages: the control has none.
    STDMETHODIMP GetPages(CAUUID* pages) override;

    // IQuickActivate
    STDMETHODIMP QuickActivate(QACONTAINER* container, QACONTROL* control) override;
    STDMETHODIMP SetContentExtent(LPSIZEL size) override { return SetExtent(DVASPECT_CONTENT, size); }
    STDMETHODIMP GetContentExtent(LPSIZEL size) override { return GetExtent(DVASPECT_CONTENT, size); }

    // IDataObject: the control offers no data formats of its own.
    STDMETHODIMP GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override;
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    // IProvideClassInfo, IProvideClassInfo2
    STDMETHODIMP GetClassInfo(ITypeInfo** info) override;
    STDMETHODIMP GetGUID(DWORD kind, GUID* guid) override;

    // IConnectionPointContainer
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) override;
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    // The interface among the control's that answers `iid`, or null.
    void* FindControlInterface(REFIID iid);

protected:
    // The class's message map, before the control's own handling.
    virtual bool OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) = 0;
    // The unknown that the control's interfaces delegate to.
    virtual IUnknown* ControlOuter() = 0;

    // Calls a method of the event dispinterface on every connected sink, unless the container froze events.
    void FireEvent(DISPID member);
    // The brush of the container's ambient background colour; null when the container has none.
    HBRUSH BackgroundBrush() const { return m_background; }
    // After the container's background colour was read again: the previous brush is gone.
    virtual void OnBackgroundChanged() {}
    // Every connection ends; for the class's destructor.
    void ClearConnections() { m_events_point.Clear(); }

private:
    bool ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) final;
    HRESULT InPlaceActivate(LONG verb, const RECT* position);
    void ReadAmbientBackground();
    HRESULT ReadProperties(IStream* stream);

    CLSID m_clsid;
    ComPtr<IOleClientSite> m_site;
    ComPtr<IOleInPlaceSite> m_in_place_site;
    ComPtr<IOleInPlaceFrame> m_frame;
    ComPtr<IOleInPlaceUIWindow> m_document;
    ComPtr<IOleAdviseHolder> m_advise_holder;
    ComPtr<IAdviseSink> m_view_sink;
    DWORD m_view_aspects = 0, m_view_flags = 0;
    SIZEL m_extent{};  // HIMETRIC
    bool m_dirty = false;
    bool m_in_place_active = false;
    bool m_ui_active = false;
    LONG m_frozen = 0;
    HBRUSH m_background = nullptr;
    ConnectionPoint m_events_point;
};

// The control class's root: its own interfaces through the object root, the control interfaces beside them.
template <class Class, class... Own>
class CompositeControl : public ComObject<Class, Own...>, public ActiveControl {
public:
    CompositeControl(const CLSID& clsid, const IID& events, UINT template_id)
        : ActiveControl(clsid, events, template_id) {}

    // The class's own interfaces and the control's share one IUnknown.
    using ComObject<Class, Own...>::QueryInterface;
    using ComObject<Class, Own...>::AddRef;
    using ComObject<Class, Own...>::Release;

protected:
    void* QueryOtherInterface(REFIID iid) override { return FindControlInterface(iid); }

private:
    IUnknown* ControlOuter() final { return this->ControllingUnknown(); }
};

}  // namespace platform
