/*
 * Builds a small chain of fake COM objects that can be walked from an encoder filter to the class
 * identifier of the filter after it. A caller asks the encoder for pin "Out", asks that pin for
 * its peer, gets the peer's filter from QueryPinInfo and reads its identifier with GetClassID.
 * References run one way along the same path, so the encoder keeps the whole chain alive and its
 * last release frees it.
 */
#include "tests/pages/mpeg4/filter_chain.h"

#include <cwchar>

#include "tests/support/quiet_pin.h"

namespace {

// Reference counting for the fakes below; each answers its own interfaces.
template <class Interface>
class Counted : public Interface {
public:
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is copied out first, because the member no longer exists after delete this.
        ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }
    // Virtual, so that delete this runs the derived destructor, which releases the pointers the
    // object holds.
    virtual ~Counted() = default;

private:
    // A new object already counts its creator, so it is handed to Attach, which takes over that
    // reference.
    ULONG m_references = 1;
};

class Filter final : public Counted<IBaseFilter> {
public:
    Filter(REFCLSID clsid, IPin* output) : m_clsid(clsid), m_output(output) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        // All four interfaces lie on the single inheritance line of IBaseFilter, so one pointer
        // answers each of them.
        if (iid != IID_IUnknown && iid != IID_IPersist && iid != IID_IMediaFilter && iid != IID_IBaseFilter) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IBaseFilter*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP GetClassID(CLSID* clsid) override {
        *clsid = m_clsid;
        return S_OK;
    }
    STDMETHODIMP Stop() override { return S_OK; }
    STDMETHODIMP Pause() override { return S_OK; }
    STDMETHODIMP Run(REFERENCE_TIME) override { return S_OK; }
    STDMETHODIMP GetState(DWORD, FILTER_STATE* state) override {
        *state = State_Stopped;
        return S_OK;
    }
    STDMETHODIMP SetSyncSource(IReferenceClock*) override { return S_OK; }
    STDMETHODIMP GetSyncSource(IReferenceClock** clock) override {
        *clock = nullptr;
        return S_OK;
    }
    STDMETHODIMP EnumPins(IEnumPins**) override { return E_NOTIMPL; }
    STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override {
        *pin = nullptr;
        // A filter built without an output, such as the downstream one, finds no pin under any
        // name. The result is already null by then.
        if (!m_output || std::wcscmp(id, L"Out") != 0) return VFW_E_NOT_FOUND;
        *pin = m_output.Get();
        (*pin)->AddRef();
        return S_OK;
    }
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override {
        *info = {};
        return S_OK;
    }
    STDMETHODIMP JoinFilterGraph(IFilterGraph*, LPCWSTR) override { return S_OK; }
    STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

private:
    CLSID m_clsid;
    platform::ComPtr<IPin> m_output;
};

class Pin final : public Counted<test::QuietPin> {
public:
    // The peer decides the role: a pin with a peer reports itself as output and connected, one
    // without as input and unconnected.
    Pin(IBaseFilter* owner, IPin* peer) : m_owner(owner), m_peer(peer) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (iid != IID_IUnknown && iid != IID_IPin) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IPin*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP Disconnect() override { return E_NOTIMPL; }
    STDMETHODIMP ConnectedTo(IPin** pin) override {
        *pin = m_peer.Get();
        if (!*pin) return VFW_E_NOT_CONNECTED;
        (*pin)->AddRef();
        return S_OK;
    }
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryPinInfo(PIN_INFO* info) override {
        *info = {};
        info->pFilter = m_owner.Get();
        // The caller of QueryPinInfo has to release pFilter, so it gets its own reference. The
        // output pin has no owner and reports null here.
        if (info->pFilter) info->pFilter->AddRef();
        info->dir = m_peer ? PINDIR_OUTPUT : PINDIR_INPUT;
        return S_OK;
    }
    STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override {
        *direction = m_peer ? PINDIR_OUTPUT : PINDIR_INPUT;
        return S_OK;
    }

private:
    // The downstream pin keeps its filter alive; the chain has no cycles.
    platform::ComPtr<IBaseFilter> m_owner;
    platform::ComPtr<IPin> m_peer;
};

}  // namespace

// Built from the far end backwards, because each constructor takes the object that follows it. The
// local pointers drop their references on return, leaving those held inside the chain.
platform::ComPtr<IBaseFilter> MakeFilterChain(REFCLSID downstream_class) {
    platform::ComPtr<IBaseFilter> downstream;
    downstream.Attach(new Filter(downstream_class, nullptr));
    platform::ComPtr<IPin> input;
    input.Attach(new Pin(downstream.Get(), nullptr));
    platform::ComPtr<IPin> output;
    output.Attach(new Pin(nullptr, input.Get()));
    platform::ComPtr<IBaseFilter> encoder;
    encoder.Attach(new Filter(CLSID_NULL, output.Get()));
    return encoder;
}
