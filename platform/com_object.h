// The root of every COM class of the module: reference counting, aggregation, QueryInterface over an interface
// list, IDispatch of dual interfaces through the type library, the free-threaded marshaler and the module lock.
//
// A class names itself and its interfaces, and implements only their own methods:
//
//     class CBitrateCalculator : public platform::ComObject<CBitrateCalculator, IBitrateCalculator> {
//     public:
//         STDMETHODIMP GetOverhead(_tagBITRATE_CALCULATOR* record) override {
//             return platform::Guard([&] { ...; return S_OK; });
//         }
//     };
//
// and takes one line in the module's object map (module/object_map.cpp) beside its script resource id; the
// registration script, ProgID and description follow from the coclass's name:
//
//     platform::ClassEntry::Of<CBitrateCalculator>(CLSID_BitrateCalculator, L"BitrateCalculator",
//     IDR_BITRATECALCULATOR),
//
// Every interface in the list needs an identifier that __uuidof finds: the type library's header gives its own,
// and a header that declares an interface by hand adds __CRT_UUID_DECL(IName, ...). A dual interface in the list
// (one derived from IDispatch) gets IDispatch from the type library, and the first such interface answers
// IID_IDispatch. A class that needs work beyond its constructor overrides FinalConstruct; a failure there destroys
// the object and fails the creation, and the free-threaded marshaler is aggregated after it. A class that answers
// further identifiers for one of its interfaces overrides QueryOtherInterface. The object is always made as the
// `Class` named first, so classes that share code share a template base, not a concrete class.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <objbase.h>

#include <type_traits>

#include "platform/com_ptr.h"
#include "platform/dispatch.h"
#include "platform/guard.h"

namespace platform {

// What the list's templates share: the counts, the inner unknown and the marshaler.
class ObjectRoot {
public:
    ObjectRoot(const ObjectRoot&) = delete;
    ObjectRoot& operator=(const ObjectRoot&) = delete;

protected:
    ObjectRoot();
    virtual ~ObjectRoot();

    // Runs after the constructor and before the object is handed out.
    virtual HRESULT FinalConstruct() { return S_OK; }
    // A further identifier and the interface of the list that answers it, or null.
    virtual void* QueryOtherInterface(REFIID) { return nullptr; }

    // The unknown that the object's interfaces delegate to: the aggregating object's, or the object's own.
    IUnknown* ControllingUnknown() const { return m_outer; }
    // Finishes the creation: final construction, the marshaler, then the interface that the creator asked for.
    HRESULT Construct(IUnknown* outer, REFIID iid, void** object);

private:
    virtual void* FindInterface(REFIID iid) = 0;
    HRESULT InnerQueryInterface(REFIID iid, void** object);

    // The object's own IUnknown. Its Release destroys the object; an aggregating object holds it.
    class InnerUnknown final : public IUnknown {
    public:
        explicit InnerUnknown(ObjectRoot& root) : m_root(root) {}
        STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
        STDMETHODIMP_(ULONG) AddRef() override;
        STDMETHODIMP_(ULONG) Release() override;

    private:
        ObjectRoot& m_root;
    };

    InnerUnknown m_inner{*this};
    IUnknown* m_outer = &m_inner;
    // Interlocked: the marshaler lets other apartments call AddRef and Release at the same time.
    LONG m_references = 0;
    ComPtr<IUnknown> m_marshaler;
};

// A dispinterface has no method table behind its IDispatch: a class that implements one as an event sink
// specialises this to false and writes Invoke itself.
template <class Interface>
inline constexpr bool kDispatchesThroughTypeLibrary = std::is_base_of_v<IDispatch, Interface>;

template <class Interface>
using Implementation =
    std::conditional_t<kDispatchesThroughTypeLibrary<Interface>, TypeLibraryDispatch<Interface>, Interface>;

template <class Class, class... Interfaces>
class ComObject : public ObjectRoot, public Implementation<Interfaces>... {
public:
    // The creator of the object map's entry: a plain object, or the inner object of `outer`.
    static HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
        return Guard([&] {
            ComObject* created = new Class();
            return created->Construct(outer, iid, object);
        });
    }

    // IUnknown of every interface in the list: all three go to the controlling unknown.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        return ControllingUnknown()->QueryInterface(iid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ControllingUnknown()->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return ControllingUnknown()->Release(); }

private:
    template <class Interface>
    void* Match(REFIID iid) {
        return iid == __uuidof(Interface) ? static_cast<Interface*>(this) : nullptr;
    }

    template <class First, class... Rest>
    void* FirstDual() {
        if constexpr (kDispatchesThroughTypeLibrary<First>) {
            return static_cast<IDispatch*>(static_cast<First*>(this));
        } else if constexpr (sizeof...(Rest) > 0) {
            return FirstDual<Rest...>();
        } else {
            return nullptr;
        }
    }

    void* FindInterface(REFIID iid) final {
        void* found = nullptr;
        ((found = found ? found : Match<Interfaces>(iid)), ...);
        if (!found && iid == IID_IDispatch) found = FirstDual<Interfaces...>();
        if (!found) found = QueryOtherInterface(iid);
        return found;
    }
};

}  // namespace platform
