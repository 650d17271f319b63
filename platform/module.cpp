// The module object: class objects made on first request, registration in map order.
#include "platform/module.h"

#include <string>

#include "platform/class_factory.h"
#include "platform/dispatch.h"
#include "platform/guard.h"
#include "platform/guid_text.h"
#include "platform/module_instance.h"
#include "platform/registry_script.h"
#include "platform/type_library.h"

namespace platform {

namespace {

class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CRITICAL_SECTION& section) : m_section(section) { EnterCriticalSection(&m_section); }
    ~CriticalSectionLock() { LeaveCriticalSection(&m_section); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CRITICAL_SECTION& m_section;
};

}  // namespace

ComModule& Module() {
    static constinit ComModule module;
    return module;
}

void ComModule::Init(const ClassEntry* object_map, const GUID& library_id, const wchar_t* prog_id_prefix) {
    m_object_map = object_map;
    m_library_id = library_id;
    m_prog_id_prefix = prog_id_prefix;
    std::size_t count = 0;
    while (object_map[count].clsid) ++count;
    m_class_objects.resize(count);
    InitializeCriticalSection(&m_class_object_lock);
    m_initialised = true;
}

void ComModule::Term() {
    if (!m_initialised) return;
    m_class_objects.clear();
    ReleaseTypeInfoCache();
    DeleteCriticalSection(&m_class_object_lock);
    m_initialised = false;
}

HRESULT ComModule::GetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    for (std::size_t i = 0; m_object_map[i].clsid; ++i) {
        if (*m_object_map[i].clsid != clsid) continue;
        return Guard([&] {
            ComPtr<IUnknown> class_object;
            {
                CriticalSectionLock lock(m_class_object_lock);
                if (!m_class_objects[i]) m_class_objects[i] = new ClassFactory(m_object_map[i].create);
                class_object = m_class_objects[i];
            }
            return class_object->QueryInterface(iid, object);
        });
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ComModule::UpdateClassRegistry(const ClassEntry& entry, bool registering) const {
    return Guard([&] {
        std::wstring prog_id = std::wstring(m_prog_id_prefix) + entry.name;
        std::wstring description = std::wstring(entry.name) + L" Class";
        const ScriptReplacement replacements[] = {
            {L"PROGID", prog_id},
            {L"VERSION", L"1"},
            {L"DESCRIPTION", description},
            {L"CLSID", GuidText(*entry.clsid)},
            {L"LIBID", GuidText(m_library_id)},
            {L"THREADING", L"Apartment"},
            {L"MODULE", ModulePath()},
        };
        return RunRegistryScript(ModuleInstance(), entry.registry_script, replacements, registering);
    });
}

HRESULT ComModule::RegisterServer() {
    for (const ClassEntry* entry = m_object_map; entry->clsid; ++entry) {
        HRESULT result = UpdateClassRegistry(*entry, true);
        if (FAILED(result)) return result;
    }
    return RegisterModuleTypeLibrary();
}

HRESULT ComModule::UnregisterServer() {
    for (const ClassEntry* entry = m_object_map; entry->clsid; ++entry) {
        HRESULT result = UpdateClassRegistry(*entry, false);
        if (FAILED(result)) return result;
    }
    return UnregisterModuleTypeLibrary();
}

}  // namespace platform
