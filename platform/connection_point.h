// A connection point for one outgoing interface, kept inside the object that fires it, and the small dispatch
// sink through which a host receives a control's events.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <functional>
#include <vector>

#include "platform/com_ptr.h"

namespace platform {

// Lives inside its container: its IUnknown goes to the container's controlling unknown. A cookie is the position
// of the connection plus one; a slot emptied by Unadvise stays empty, so the other cookies keep their meaning.
class ConnectionPoint final : public IConnectionPoint {
public:
    ConnectionPoint(IUnknown* (*outer)(void* owner), void* owner, IConnectionPointContainer* (*container)(void* owner),
                    const IID& events)
        : m_outer(outer), m_container(container), m_owner(owner), m_events(events) {}
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return m_outer(m_owner)->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_outer(m_owner)->Release(); }

    STDMETHODIMP GetConnectionInterface(IID* iid) override;
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override;
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumConnections(IEnumConnections** connections) override;

    const IID& Events() const { return m_events; }
    // The connected sinks' slots in connection order; empty slots are null.
    const std::vector<ComPtr<IUnknown>>& Sinks() const { return m_sinks; }
    // Calls a method of the outgoing dispinterface on every connected sink, in connection order. The number of
    // connections is read once at the start, so a sink that connects during the call is not called.
    void FireDispatch(DISPID member);
    // Drops every connection, as the container's destruction does.
    void Clear() { m_sinks.clear(); }

private:
    IUnknown* (*m_outer)(void*);
    IConnectionPointContainer* (*m_container)(void*);
    void* m_owner;
    IID m_events;
    std::vector<ComPtr<IUnknown>> m_sinks;
};

// An enumerator of the single connection point of a container.
HRESULT EnumerateConnectionPoint(IConnectionPoint* point, IEnumConnectionPoints** points);

// A sink for a dispinterface: it answers IUnknown, IDispatch and the events' identifier, and hands each Invoke's
// member to the callback. Connect advises the source; Disconnect (or the destructor) ends the connection.
class DispatchEventSink {
public:
    using Handler = std::function<void(DISPID member)>;

    DispatchEventSink(const IID& events, Handler handler);
    ~DispatchEventSink();
    DispatchEventSink(const DispatchEventSink&) = delete;
    DispatchEventSink& operator=(const DispatchEventSink&) = delete;

    HRESULT Connect(IUnknown* source);
    void Disconnect();
    bool Connected() const { return m_point != nullptr; }

private:
    class Sink;
    Sink* m_sink;
    IID m_events;
    ComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

}  // namespace platform
