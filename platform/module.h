// The COM server's module object: one per process. It holds the lock count that decides whether the DLL may be
// unloaded, the object map with the class objects made from it, and the type library's identity, and it registers
// and unregisters the whole server.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <vector>

#include "platform/class_entry.h"
#include "platform/com_ptr.h"

namespace platform {

class ComModule {
public:
    // `object_map` ends with kEndOfObjectMap and outlives the module; `prog_id_prefix` is put before each class's
    // name to make its ProgID.
    void Init(const ClassEntry* object_map, const GUID& library_id, const wchar_t* prog_id_prefix);
    // Releases the class objects and the cached type information.
    void Term();

    // Every live object and every LockServer(TRUE) holds one lock.
    void Lock() { InterlockedIncrement(&m_locks); }
    void Unlock() { InterlockedDecrement(&m_locks); }
    LONG LockCount() const { return m_locks; }

    // The exports of the server.
    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object);
    HRESULT CanUnloadNow() const { return m_locks == 0 ? S_OK : S_FALSE; }
    // Every class in map order, then the type library in the module's resources. Stops at the first failure.
    HRESULT RegisterServer();
    HRESULT UnregisterServer();

private:
    HRESULT UpdateClassRegistry(const ClassEntry& entry, bool registering) const;

    LONG m_locks = 0;
    const ClassEntry* m_object_map = &kEndOfObjectMap;
    GUID m_library_id{};
    const wchar_t* m_prog_id_prefix = L"";
    // The class object of each map entry, made on its first request.
    std::vector<ComPtr<IUnknown>> m_class_objects;
    CRITICAL_SECTION m_class_object_lock{};
    bool m_initialised = false;
};

// The module object of this image.
ComModule& Module();

}  // namespace platform
