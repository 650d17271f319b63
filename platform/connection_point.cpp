#include "platform/connection_point.h"

#include <utility>

#include "platform/guard.h"
#include "platform/module.h"

namespace platform {

namespace {

// A snapshot enumerator of interface pointers or connections, as IEnumConnections and IEnumConnectionPoints want.
// A small object of its own, outside any object map, that answers IUnknown and up to two further identifiers
// with one interface. It holds a module lock while it lives.
template <class Interface>
class StandaloneObject : public Interface {
public:
    StandaloneObject(REFIID first, REFIID second) : m_first(first), m_second(second) { Module().Lock(); }
    virtual ~StandaloneObject() { Module().Unlock(); }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != m_first && iid != m_second) return E_NOINTERFACE;
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_references); }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG left = InterlockedDecrement(&m_references);
        if (!left) delete this;
        return left;
    }

private:
    IID m_first, m_second;
    LONG m_references = 1;
};

template <class Enum, class Item, class Element>
class SnapshotEnumerator final : public StandaloneObject<Enum> {
public:
    SnapshotEnumerator(std::vector<Element> items, REFIID iid)
        : StandaloneObject<Enum>(iid, iid), m_items(std::move(items)), m_iid(iid) {}

    STDMETHODIMP Next(ULONG count, Item* items, ULONG* fetched) override {
        if (!items || (count > 1 && !fetched)) return E_POINTER;
        ULONG given = 0;
        for (; given < count && m_position < m_items.size(); ++given, ++m_position) {
            items[given] = Copy(m_items[m_position]);
        }
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        size_t left = m_items.size() - m_position;
        m_position += count < left ? count : left;
        return count <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        m_position = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(Enum** copy) override {
        if (!copy) return E_POINTER;
        return Guard([&] {
            auto* made = new SnapshotEnumerator(m_items, m_iid);
            made->m_position = m_position;
            made->AddRef();
            *copy = made;
            return S_OK;
        });
    }

private:
    static IConnectionPoint* Copy(const ComPtr<IConnectionPoint>& point) {
        point->AddRef();
        return point.Get();
    }
    static CONNECTDATA Copy(const std::pair<ComPtr<IUnknown>, DWORD>& connection) {
        connection.first->AddRef();
        return {connection.first.Get(), connection.second};
    }

    std::vector<Element> m_items;
    IID m_iid;
    size_t m_position = 0;
};

using ConnectionEnumerator = SnapshotEnumerator<IEnumConnections, CONNECTDATA, std::pair<ComPtr<IUnknown>, DWORD>>;
using PointEnumerator = SnapshotEnumerator<IEnumConnectionPoints, IConnectionPoint*, ComPtr<IConnectionPoint>>;

}  // namespace

STDMETHODIMP ConnectionPoint::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IConnectionPoint) return E_NOINTERFACE;
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = m_events;
    return S_OK;
}

STDMETHODIMP ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container) return E_POINTER;
    *container = m_container(m_owner);
    (*container)->AddRef();
    return S_OK;
}

STDMETHODIMP ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    return Guard([&] {
        ComPtr<IUnknown> events;
        if (FAILED(sink->QueryInterface(m_events, reinterpret_cast<void**>(events.GetAddressOf()))))
            return CONNECT_E_CANNOTCONNECT;
        m_sinks.push_back(std::move(events));
        *cookie = static_cast<DWORD>(m_sinks.size());
        return S_OK;
    });
}

STDMETHODIMP ConnectionPoint::Unadvise(DWORD cookie) {
    if (cookie == 0 || cookie > m_sinks.size() || !m_sinks[cookie - 1]) return CONNECT_E_NOCONNECTION;
    // The sink may release the last reference to this object's owner: let go of it after the slot is empty.
    ComPtr<IUnknown> leaving = std::move(m_sinks[cookie - 1]);
    m_sinks[cookie - 1].Reset();
    return S_OK;
}

STDMETHODIMP ConnectionPoint::EnumConnections(IEnumConnections** connections) {
    if (!connections) return E_POINTER;
    *connections = nullptr;
    return Guard([&] {
        std::vector<std::pair<ComPtr<IUnknown>, DWORD>> live;
        for (size_t i = 0; i < m_sinks.size(); ++i)
            if (m_sinks[i]) live.emplace_back(m_sinks[i], static_cast<DWORD>(i + 1));
        *connections = new ConnectionEnumerator(std::move(live), IID_IEnumConnections);
        return S_OK;
    });
}

void ConnectionPoint::FireDispatch(DISPID member) {
    size_t count = m_sinks.size();
    for (size_t i = 0; i < count && i < m_sinks.size(); ++i) {
        ComPtr<IUnknown> sink = m_sinks[i];
        if (!sink) continue;
        DISPPARAMS none{};
        static_cast<IDispatch*>(sink.Get())
            ->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
    }
}

HRESULT EnumerateConnectionPoint(IConnectionPoint* point, IEnumConnectionPoints** points) {
    if (!points) return E_POINTER;
    *points = nullptr;
    return Guard([&] {
        *points = new PointEnumerator({ComPtr<IConnectionPoint>(point)}, IID_IEnumConnectionPoints);
        return S_OK;
    });
}

class DispatchEventSink::Sink final : public StandaloneObject<IDispatch> {
public:
    Sink(const IID& events, Handler handler)
        : StandaloneObject<IDispatch>(IID_IDispatch, events), m_handler(std::move(handler)) {}
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        if (result) VariantInit(result);
        // The handler may end the connection, and with it this sink: keep it alive until the call returns.
        AddRef();
        HRESULT answer = Guard([&] {
            if (m_handler) m_handler(member);
            return S_OK;
        });
        Release();
        return answer;
    }

    void Forget() { m_handler = nullptr; }

private:
    Handler m_handler;
};

DispatchEventSink::DispatchEventSink(const IID& events, Handler handler)
    : m_sink(new Sink(events, std::move(handler))), m_events(events) {}

DispatchEventSink::~DispatchEventSink() {
    Disconnect();
    m_sink->Forget();
    m_sink->Release();
}

HRESULT DispatchEventSink::Connect(IUnknown* source) {
    Disconnect();
    if (!source) return E_POINTER;
    ComPtr<IConnectionPointContainer> container;
    HRESULT result =
        source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.GetAddressOf()));
    if (FAILED(result)) return result;
    ComPtr<IConnectionPoint> point;
    result = container->FindConnectionPoint(m_events, point.GetAddressOf());
    if (FAILED(result)) return result;
    DWORD cookie = 0;
    result = point->Advise(static_cast<IDispatch*>(m_sink), &cookie);
    if (FAILED(result)) return result;
    m_point = std::move(point);
    m_cookie = cookie;
    return S_OK;
}

void DispatchEventSink::Disconnect() {
    if (!m_point) return;
    ComPtr<IConnectionPoint> point = std::move(m_point);
    m_point.Reset();
    point->Unadvise(m_cookie);
    m_cookie = 0;
}

}  // namespace platform
