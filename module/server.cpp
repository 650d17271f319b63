// The entry points of the COM server: the module's load and unload, and the four exports through which hosts and
// registration tools reach it.

#include <windows.h>
#include <objbase.h>

#include "localisation/localized_string.h"
#include "module/log/check_hresult.h"
#include "module/object_map.h"
#include "platform/module.h"
#include "resources/type_library.h"

namespace {

constexpr char kSourceFile[] = ".\\VexaDigitalVideoEncoderUI.cpp";
constexpr int kRegisterLine = 130;

}  // namespace

// Nothing is read at load time: no file, registry value or dictionary.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        platform::Module().Init(kObjectMap, LIBID_VEXADIGITALVIDEOENCODERUILib, L"VexaDigitalVideoEncoderUI.Vexa.");
        DisableThreadLibraryCalls(instance);
        ResetLanguageChoice();
    } else if (reason == DLL_PROCESS_DETACH) {
        platform::Module().Term();
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return platform::Module().GetClassObject(clsid, iid, object);
}

STDAPI DllCanUnloadNow() { return platform::Module().CanUnloadNow(); }

STDAPI DllRegisterServer() {
    HRESULT result = platform::Module().RegisterServer();
    CheckHResult(kSourceFile, kRegisterLine, result);
    return result;
}

STDAPI DllUnregisterServer() { return platform::Module().UnregisterServer(); }
