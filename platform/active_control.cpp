/*
 * Implements the container-facing side of an ActiveX control whose window is a dialog built from a
 * template. A container supplies a site through SetClientSite, QuickActivate or DoVerb; an
 * activating verb then leads to InPlaceActivate, which creates the window. Activation grows in
 * stages, from in-place active through an existing window to UI active, and InPlaceDeactivate
 * takes them down again. The site, the background brush and the extent are shared by drawing,
 * activation and persistence, and the extent is the only property saved.
 */
#include "platform/active_control.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/type_library.h"

namespace platform {

namespace {

constexpr LONG kHimetricPerInch = 2540;

// MulDiv uses a 64-bit product and rounds to the nearest unit: at 96 dots per inch, 100 pixels
// give 100 * 2540 / 96 = 2645.83, hence 2646.
SIZEL PixelsToHimetric(SIZE pixels) {
    HDC screen = GetDC(nullptr);
    SIZEL size{MulDiv(pixels.cx, kHimetricPerInch, GetDeviceCaps(screen, LOGPIXELSX)),
               MulDiv(pixels.cy, kHimetricPerInch, GetDeviceCaps(screen, LOGPIXELSY))};
    ReleaseDC(nullptr, screen);
    return size;
}

// GetMiscStatus and QuickActivate both report this value, so a container gets the same answer
// either way. OLEMISC_SETCLIENTSITEFIRST asks it to supply the site before loading the state.
constexpr DWORD kMiscStatus = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
                              OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST;
constexpr DWORD kViewStatus = VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND;

// The stream of the extent under a storage.
constexpr wchar_t kContentsStream[] = L"Contents";

}  // namespace

// Until a container sets or loads another extent, the template's size serves. The event point gets
// captureless functions with `this` as their owner, through which it reaches the control's outer
// object and its connection point container.
ActiveControl::ActiveControl(const CLSID& clsid, const IID& events, UINT template_id)
    : Dialog(template_id),
      m_clsid(clsid),
      m_extent(PixelsToHimetric(TemplatePixelSize(template_id))),
      m_events_point([](void* owner) { return static_cast<ActiveControl*>(owner)->ControlOuter(); }, this,
                     [](void* owner) -> IConnectionPointContainer* { return static_cast<ActiveControl*>(owner); },
                     events) {}

ActiveControl::~ActiveControl() {
    // The window goes first because it may still paint with the brush deleted below.
    DestroyWindow();
    if (m_background) DeleteObject(m_background);
}

// All three IUnknown methods defer to ControlOuter, so the many interfaces here share one identity
// and one reference count.
STDMETHODIMP ActiveControl::QueryInterface(REFIID iid, void** object) {
    return ControlOuter()->QueryInterface(iid, object);
}
STDMETHODIMP_(ULONG) ActiveControl::AddRef() { return ControlOuter()->AddRef(); }
STDMETHODIMP_(ULONG) ActiveControl::Release() { return ControlOuter()->Release(); }

// Each interface base has its own address within the object, so every id needs the cast to its own
// base; a plain `this` would give the wrong method table. An interface also answers for the ones
// it extends, as IViewObjectEx does for IViewObject. The result carries no reference of its own,
// and null means the id is not known here.
void* ActiveControl::FindControlInterface(REFIID iid) {
    if (iid == IID_IViewObjectEx || iid == IID_IViewObject2 || iid == IID_IViewObject)
        return static_cast<IViewObjectEx*>(this);
    if (iid == IID_IOleInPlaceObjectWindowless || iid == IID_IOleInPlaceObject || iid == IID_IOleWindow)
        return static_cast<IOleInPlaceObjectWindowless*>(this);
    if (iid == IID_IOleInPlaceActiveObject) return static_cast<IOleInPlaceActiveObject*>(this);
    if (iid == IID_IOleControl) return static_cast<IOleControl*>(this);
    if (iid == IID_IOleObject) return static_cast<IOleObject*>(this);
    if (iid == IID_IPersistStreamInit || iid == IID_IPersist) return static_cast<IPersistStreamInit*>(this);
    if (iid == IID_ISpecifyPropertyPages) return static_cast<ISpecifyPropertyPages*>(this);
    if (iid == IID_IQuickActivate) return static_cast<IQuickActivate*>(this);
    if (iid == IID_IPersistStorage) return static_cast<IPersistStorage*>(this);
    if (iid == IID_IDataObject) return static_cast<IDataObject*>(this);
    if (iid == IID_IProvideClassInfo2 || iid == IID_IProvideClassInfo) return static_cast<IProvideClassInfo2*>(this);
    if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
    return nullptr;
}

// The view

STDMETHODIMP ActiveControl::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC draw, LPCRECTL bounds, LPCRECTL,
                                 BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!draw) return E_INVALIDARG;
    // A container draws an inactive control itself; an active one paints its own window.
    if (!bounds) return IsWindow() ? S_OK : E_INVALIDARG;
    RECT area{.left = bounds->left, .top = bounds->top, .right = bounds->right, .bottom = bounds->bottom};
    // The brush is null when the container gave no usable colour; the button-face colour then
    // stands in, as it does in ProcessWindowMessage.
    FillRect(draw, &area, m_background ? m_background : GetSysColorBrush(COLOR_BTNFACE));
    // The dialog and its child controls paint themselves into the caller's context; without a
    // window only the background appears.
    if (IsWindow()) SendMessageW(m_hWnd, WM_PRINT, reinterpret_cast<WPARAM>(draw), PRF_CLIENT | PRF_CHILDREN);
    return S_OK;
}

STDMETHODIMP ActiveControl::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colours) {
    // S_FALSE with a null palette tells the container that the control has no colours of its own
    // to realise.
    if (colours) *colours = nullptr;
    return S_FALSE;
}

// Holds a single sink: a second call replaces the first, and a null sink ends the notification.
STDMETHODIMP ActiveControl::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) {
    m_view_aspects = aspects;
    m_view_flags = flags;
    m_view_sink = sink;
    return S_OK;
}

STDMETHODIMP ActiveControl::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
    if (aspects) *aspects = m_view_aspects;
    if (flags) *flags = m_view_flags;
    if (sink) {
        *sink = m_view_sink.Get();
        // The caller receives a reference of its own and has to release it.
        if (*sink) (*sink)->AddRef();
    }
    return S_OK;
}

STDMETHODIMP ActiveControl::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
    return GetExtent(aspect, size);
}

STDMETHODIMP ActiveControl::GetRect(DWORD aspect, LPRECTL rect) {
    // The rectangle starts at the origin and is in the himetric units of the extent, not in
    // pixels.
    if (!rect) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    *rect = {0, 0, m_extent.cx, m_extent.cy};
    return S_OK;
}

STDMETHODIMP ActiveControl::GetViewStatus(DWORD* status) {
    if (!status) return E_POINTER;
    *status = kViewStatus;
    return S_OK;
}

// The whole rectangle counts as the control. PtInRect leaves out the right and bottom edges, so
// with bounds from 0 to 100 a point at x = 100 is outside.
STDMETHODIMP ActiveControl::QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT location, LONG, DWORD* hit) {
    if (!hit || !bounds) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    *hit = PtInRect(bounds, location) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
}

STDMETHODIMP ActiveControl::QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT location, LONG, DWORD* hit) {
    if (!hit || !bounds || !location) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    // Needed only because IntersectRect must have somewhere to write. Rectangles that merely touch
    // have an empty intersection and count as outside.
    RECT common;
    *hit = IntersectRect(&common, bounds, location) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
}

// In-place activation

STDMETHODIMP ActiveControl::GetWindow(HWND* window) {
    if (!window) return E_POINTER;
    *window = m_hWnd;
    // Before activation and after deactivation there is no window, so the caller gets null with
    // E_FAIL.
    return m_hWnd ? S_OK : E_FAIL;
}

// Each stage tests its own state first, so a repeated call takes up only what is still missing. A
// SHOW on a UI-active control changes nothing, and a UIACTIVATE on a visible one goes straight to
// the last stage.
HRESULT ActiveControl::InPlaceActivate(LONG verb, const RECT* position) {
    if (!m_site) return E_UNEXPECTED;
    // The queried site is kept for later activations until SetClientSite drops it.
    if (!m_in_place_site) {
        HRESULT result =
            m_site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(m_in_place_site.GetAddressOf()));
        if (FAILED(result)) return result;
    }
    if (!m_in_place_active) {
        if (m_in_place_site->CanInPlaceActivate() != S_OK) return E_FAIL;
        m_in_place_site->OnInPlaceActivate();
        // Stays set if creating the window fails below. The site has been told of the activation
        // by then, so a retry does not tell it twice and InPlaceDeactivate still sends the
        // matching call.
        m_in_place_active = true;
    }
    if (!IsWindow()) {
        HWND parent = nullptr;
        if (FAILED(m_in_place_site->GetWindow(&parent)) || !parent) return E_FAIL;
        RECT where{}, clip{};
        OLEINPLACEFRAMEINFO frame_info{sizeof(frame_info)};
        m_frame.Reset();
        m_document.Reset();
        m_in_place_site->GetWindowContext(m_frame.GetAddressOf(), m_document.GetAddressOf(), &where, &clip,
                                          &frame_info);
        // A position passed with the verb takes precedence over the one the site reports.
        if (position) where = *position;
        // The brush has to exist before the dialog does, because the dialog asks for its colours
        // when it first paints.
        ReadAmbientBackground();
        if (!Create(parent)) return E_FAIL;
        // The dialog comes up at its template's size and is then fitted to the rectangle: {10, 20,
        // 210, 120} places it at 10, 20 with 200 by 100 pixels.
        SetWindowPos(m_hWnd, nullptr, where.left, where.top, where.right - where.left, where.bottom - where.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(m_hWnd, SW_SHOWNA);
    }
    if ((verb == OLEIVERB_UIACTIVATE || verb == OLEIVERB_PRIMARY) && !m_ui_active) {
        // Set before the calls below, because SetFocus sends WM_SETFOCUS, whose handler would
        // otherwise enter this function again.
        m_ui_active = true;
        m_in_place_site->OnUIActivate();
        if (m_frame) {
            m_frame->SetActiveObject(this, nullptr);
            // A null border space tells the frame that the control brings no toolbars.
            m_frame->SetBorderSpace(nullptr);
        }
        if (m_document) m_document->SetActiveObject(this, nullptr);
        HWND focus = GetFocus();
        // When focus is already on a child, as after a click into an edit field, it is left there.
        if (focus != m_hWnd && !IsChild(m_hWnd, focus)) SetFocus(m_hWnd);
    }
    return S_OK;
}

STDMETHODIMP ActiveControl::UIDeactivate() {
    if (!m_ui_active) return S_OK;
    // Cleared before the frame, document and site are called, so a call back into this method ends
    // at the test above.
    m_ui_active = false;
    if (m_frame) m_frame->SetActiveObject(nullptr, nullptr);
    if (m_document) m_document->SetActiveObject(nullptr, nullptr);
    if (m_in_place_site) m_in_place_site->OnUIDeactivate(FALSE);
    return S_OK;
}

STDMETHODIMP ActiveControl::InPlaceDeactivate() {
    if (!m_in_place_active) return S_OK;
    UIDeactivate();
    // Cleared before the window is destroyed, so a WM_SETFOCUS arriving during the teardown cannot
    // activate the control again.
    m_in_place_active = false;
    DestroyWindow();
    m_frame.Reset();
    m_document.Reset();
    // The site is told last, when the window is gone and the frame and document are released.
    if (m_in_place_site) m_in_place_site->OnInPlaceDeactivate();
    return S_OK;
}

STDMETHODIMP ActiveControl::SetObjectRects(LPCRECT position, LPCRECT) {
    if (!position) return E_POINTER;
    // Without a window the rectangle is not kept; InPlaceActivate obtains a current one when it
    // creates the window.
    if (IsWindow())
        SetWindowPos(m_hWnd, nullptr, position->left, position->top, position->right - position->left,
                     position->bottom - position->top, SWP_NOZORDER | SWP_NOACTIVATE);
    return S_OK;
}

STDMETHODIMP ActiveControl::TranslateAccelerator(LPMSG message) {
    if (!message) return E_POINTER;
    if (!IsWindow() || message->message < WM_KEYFIRST || message->message > WM_KEYLAST) return S_FALSE;
    // Only keys meant for this window or its descendants are offered to the dialog. S_FALSE hands
    // the others back to the container.
    if (message->hwnd != m_hWnd && !IsChild(m_hWnd, message->hwnd)) return S_FALSE;
    return IsDialogMessageW(m_hWnd, message) ? S_OK : S_FALSE;
}

// Ambient properties and events

void ActiveControl::ReadAmbientBackground() {
    // The member is emptied along with the deletion, so every failure below leaves null, the sign
    // for the button-face fallback, and no dangling handle.
    if (m_background) DeleteObject(std::exchange(m_background, nullptr));
    ComPtr<IDispatch> ambient;
    if (!m_site || FAILED(m_site->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(ambient.GetAddressOf())))) {
        // Called on this path too, so a derived class hears of the background whether or not a
        // colour was found.
        OnBackgroundChanged();
        return;
    }
    VARIANT value;
    VariantInit(&value);
    DISPPARAMS none{};
    if (SUCCEEDED(ambient->Invoke(DISPID_AMBIENT_BACKCOLOR, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                  &value, nullptr, nullptr)) &&
        SUCCEEDED(VariantChangeType(&value, &value, 0, VT_I4))) {
        // An OLE_COLOR may name a system colour instead of holding RGB values: 0x8000000F means
        // the button face. OleTranslateColor turns either form into a plain COLORREF.
        COLORREF colour = 0;
        if (SUCCEEDED(OleTranslateColor(static_cast<OLE_COLOR>(value.lVal), nullptr, &colour)))
            m_background = CreateSolidBrush(colour);
    }
    VariantClear(&value);
    OnBackgroundChanged();
}

STDMETHODIMP ActiveControl::GetControlInfo(CONTROLINFO* info) {
    if (!info) return E_POINTER;
    return E_NOTIMPL;
}

STDMETHODIMP ActiveControl::OnAmbientPropertyChange(DISPID member) {
    // DISPID_UNKNOWN announces that several properties may have changed, so the colour is read
    // again for it as well.
    if (member == DISPID_AMBIENT_BACKCOLOR || member == DISPID_UNKNOWN) {
        ReadAmbientBackground();
        if (IsWindow()) InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    return S_OK;
}

// Freezes nest: after two freezes and one thaw the count is 1 and events remain off. A surplus
// thaw is ignored, so the count cannot fall below zero.
STDMETHODIMP ActiveControl::FreezeEvents(BOOL freeze) {
    if (freeze) {
        ++m_frozen;
    } else if (m_frozen > 0) {
        --m_frozen;
    }
    return S_OK;
}

void ActiveControl::FireEvent(DISPID member) {
    // Events raised while frozen are dropped, not stored for later.
    if (m_frozen) return;
    // A sink may release the control while it is called.
    ComPtr<IUnknown> keep(ControlOuter());
    m_events_point.FireDispatch(member);
}

// Embedding

STDMETHODIMP ActiveControl::SetClientSite(IOleClientSite* site) {
    m_site = site;
    // The in-place site was queried from the previous site; dropping it makes the next activation
    // ask the new one.
    m_in_place_site.Reset();
    if (site) ReadAmbientBackground();
    return S_OK;
}

STDMETHODIMP ActiveControl::GetClientSite(IOleClientSite** site) {
    if (!site) return E_POINTER;
    *site = m_site.Get();
    if (*site) (*site)->AddRef();
    return S_OK;
}

STDMETHODIMP ActiveControl::Close(DWORD) {
    // The window is taken down first, so the advise sinks hear of the close when the control is
    // already inactive.
    InPlaceDeactivate();
    if (m_advise_holder) m_advise_holder->SendOnClose();
    return S_OK;
}

STDMETHODIMP ActiveControl::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND, LPCRECT position) {
    // Serves containers that pass their site only along with the verb; a site already set is not
    // replaced.
    if (site && !m_site) SetClientSite(site);
    return Guard([&] {
        switch (verb) {
            case OLEIVERB_PRIMARY:
            case OLEIVERB_SHOW:
            case OLEIVERB_INPLACEACTIVATE:
            case OLEIVERB_UIACTIVATE: return InPlaceActivate(verb, position);
            case OLEIVERB_HIDE:
                UIDeactivate();
                if (IsWindow()) ShowWindow(m_hWnd, SW_HIDE);
                return S_OK;
            // Negative numbers are reserved for verbs that OLE defines. An unknown positive one
            // gets OLEOBJ_S_INVALIDVERB, which is a success code.
            default: return verb < 0 ? E_NOTIMPL : OLEOBJ_S_INVALIDVERB;
        }
    });
}

// The answer comes from the class's registry entries, as in GetUserType and EnumFormatEtc, so it
// depends on the control being registered.
STDMETHODIMP ActiveControl::EnumVerbs(IEnumOLEVERB** verbs) { return OleRegEnumVerbs(m_clsid, verbs); }

STDMETHODIMP ActiveControl::GetUserClassID(CLSID* clsid) { return GetClassID(clsid); }

STDMETHODIMP ActiveControl::GetUserType(DWORD form, LPOLESTR* type) { return OleRegGetUserType(m_clsid, form, type); }

STDMETHODIMP ActiveControl::SetExtent(DWORD aspect, SIZEL* size) {
    if (!size) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    // Setting the same size again does not make the control count as changed.
    if (size->cx != m_extent.cx || size->cy != m_extent.cy) m_dirty = true;
    // Only the stored size changes here; the window follows when the container calls
    // SetObjectRects.
    m_extent = *size;
    return S_OK;
}

STDMETHODIMP ActiveControl::GetExtent(DWORD aspect, SIZEL* size) {
    if (!size) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    *size = m_extent;
    return S_OK;
}

STDMETHODIMP ActiveControl::Advise(IAdviseSink* sink, DWORD* connection) {
    // The holder is created for the first subscriber, so the other advise methods have to cope
    // with its absence.
    if (!m_advise_holder) {
        HRESULT result = CreateOleAdviseHolder(m_advise_holder.GetAddressOf());
        if (FAILED(result)) return result;
    }
    return m_advise_holder->Advise(sink, connection);
}

STDMETHODIMP ActiveControl::Unadvise(DWORD connection) {
    return m_advise_holder ? m_advise_holder->Unadvise(connection) : OLE_E_NOCONNECTION;
}

STDMETHODIMP ActiveControl::EnumAdvise(IEnumSTATDATA** advises) {
    if (!advises) return E_POINTER;
    *advises = nullptr;
    return m_advise_holder ? m_advise_holder->EnumAdvise(advises) : E_FAIL;
}

STDMETHODIMP ActiveControl::GetMiscStatus(DWORD, DWORD* status) {
    if (!status) return E_POINTER;
    *status = kMiscStatus;
    return S_OK;
}

// Persistence

STDMETHODIMP ActiveControl::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = m_clsid;
    return S_OK;
}

// Reads into a local array and changes the members only after all checks, so a failed load keeps
// the previous extent.
HRESULT ActiveControl::ReadProperties(IStream* stream) {
    LONG extent[2]{};
    ULONG read = 0;
    HRESULT result = stream->Read(extent, sizeof(extent), &read);
    if (FAILED(result)) return result;
    // A read can succeed with fewer bytes than asked for. If only 4 of the 8 arrive, the width
    // alone is known and the load fails.
    if (read != sizeof(extent) || extent[0] < 0 || extent[1] < 0) return E_FAIL;
    m_extent = {extent[0], extent[1]};
    m_dirty = false;
    return S_OK;
}

STDMETHODIMP ActiveControl::Load(IStream* stream) {
    if (!stream) return E_POINTER;
    return ReadProperties(stream);
}

STDMETHODIMP ActiveControl::Save(IStream* stream, BOOL clear_dirty) {
    if (!stream) return E_POINTER;
    // Width, then height: ReadProperties expects the same order and size.
    const LONG extent[2]{m_extent.cx, m_extent.cy};
    HRESULT result = stream->Write(extent, sizeof(extent), nullptr);
    // The flag survives a failed write, and also a successful one when the caller does not want it
    // cleared, as when writing a copy.
    if (SUCCEEDED(result) && clear_dirty) m_dirty = false;
    return result;
}

STDMETHODIMP ActiveControl::GetSizeMax(ULARGE_INTEGER* size) {
    if (!size) return E_POINTER;
    // Two LONGs, 8 bytes, which is exactly what Save writes; a new saved property has to be
    // counted here too.
    size->QuadPart = 2 * sizeof(LONG);
    return S_OK;
}

STDMETHODIMP ActiveControl::Load(IStorage* storage) {
    if (!storage) return E_POINTER;
    ComPtr<IStream> stream;
    HRESULT result =
        storage->OpenStream(kContentsStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.GetAddressOf());
    return FAILED(result) ? result : ReadProperties(stream.Get());
}

STDMETHODIMP ActiveControl::Save(IStorage* storage, BOOL) {
    if (!storage) return E_POINTER;
    ComPtr<IStream> stream;
    // STGM_CREATE replaces a stream left by an earlier save.
    HRESULT result = storage->CreateStream(kContentsStream, STGM_WRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, 0,
                                           stream.GetAddressOf());
    // Goes through the stream version, so both forms hold the same bytes; a successful write
    // always clears the dirty flag.
    return FAILED(result) ? result : Save(stream.Get(), TRUE);
}

STDMETHODIMP ActiveControl::GetPages(CAUUID* pages) {
    if (!pages) return E_POINTER;
    // An empty list is a valid answer, and the null pointer leaves the caller nothing to free.
    pages->cElems = 0;
    pages->pElems = nullptr;
    return S_OK;
}

STDMETHODIMP ActiveControl::QuickActivate(QACONTAINER* container, QACONTROL* control) {
    if (!container || !control) return E_POINTER;
    // Older containers pass a shorter record; the fields read here are in every version of it.
    if (container->cbSize < offsetof(QACONTAINER, hpal) || control->cbSize < sizeof(QACONTROL)) return E_INVALIDARG;
    SetClientSite(container->pClientSite);
    if (container->pAdviseSink) SetAdvise(DVASPECT_CONTENT, 0, container->pAdviseSink);
    control->dwMiscStatus = kMiscStatus;
    control->dwViewStatus = kViewStatus;
    // Zeroed first, so the event cookie stays 0 when the container supplies no event sink.
    control->dwEventCookie = 0;
    control->dwPropNotifyCookie = 0;
    control->dwPointerActivationPolicy = 0;
    if (container->pUnkEventSink) m_events_point.Advise(container->pUnkEventSink, &control->dwEventCookie);
    return S_OK;
}

STDMETHODIMP ActiveControl::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP ActiveControl::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) {
    return OleRegEnumFormatEtc(m_clsid, direction, formats);
}

// Class information and connection points

STDMETHODIMP ActiveControl::GetClassInfo(ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    ComPtr<ITypeLib> library;
    HRESULT result = LoadModuleTypeLibrary(library);
    // The library has to describe the class under m_clsid; otherwise the lookup's own failure is
    // returned.
    return FAILED(result) ? result : library->GetTypeInfoOfGuid(m_clsid, info);
}

STDMETHODIMP ActiveControl::GetGUID(DWORD kind, GUID* guid) {
    if (!guid) return E_POINTER;
    // The only kind answered is the default event interface, which is the one the connection point
    // serves.
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
        *guid = GUID_NULL;
        return E_INVALIDARG;
    }
    *guid = m_events_point.Events();
    return S_OK;
}

STDMETHODIMP ActiveControl::EnumConnectionPoints(IEnumConnectionPoints** points) {
    return EnumerateConnectionPoint(&m_events_point, points);
}

STDMETHODIMP ActiveControl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (!point) return E_POINTER;
    *point = nullptr;
    // There is a single connection point, so any other interface id is refused with a null result.
    if (iid != m_events_point.Events()) return CONNECT_E_NOCONNECTION;
    *point = &m_events_point;
    (*point)->AddRef();
    return S_OK;
}

// The window

bool ActiveControl::ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    // The derived control sees each message first and can replace the handling below.
    if (OnWindowMessage(message, wparam, lparam, result)) return true;
    switch (message) {
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            HBRUSH brush = m_background ? m_background : GetSysColorBrush(COLOR_BTNFACE);
            LOGBRUSH colour{};
            // The colour is read back from the brush, which also works for the system brush. Text
            // then gets the same background as the surface around it instead of standing in a box
            // of another colour.
            GetObjectW(brush, sizeof(colour), &colour);
            SetBkColor(reinterpret_cast<HDC>(wparam), colour.lbColor);
            result = reinterpret_cast<LRESULT>(brush);
            return true;
        }
        case WM_MOUSEACTIVATE:
            // A click anywhere in the control makes it UI active; answering false leaves the
            // message to its normal handling.
            if (!m_ui_active) InPlaceActivate(OLEIVERB_UIACTIVATE, nullptr);
            return false;
        case WM_SETFOCUS:
            // The second test keeps focus changes from activating a control that is inactive or
            // being deactivated.
            if (!m_ui_active && m_in_place_active) InPlaceActivate(OLEIVERB_UIACTIVATE, nullptr);
            return false;
        default: return false;
    }
}

}  // namespace platform
