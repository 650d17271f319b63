/*
 * Prepares COM for the whole test run: it registers the module that lies beside the test program
 * and offers a log class of its own, so that reports end in a list the tests can read. The
 * environment at the bottom does this before the first test and undoes it after the last.
 * TemplateProfile then opens profiles through the registered classes, and the remaining helpers
 * turn COM strings into ordinary ones and move test files to and from disk.
 */
#include "tests/profiles/registered_module.h"

#include <cstdio>

#include "module/log/log_component.h"
#include "tests/platform/test_programs.h"

namespace test {

std::vector<LogReport>& LogReports() {
    // Built on first use, so it is ready whatever the order of static initialisation. The list is
    // shared by all tests and keeps growing until one of them clears it.
    static std::vector<LogReport> reports;
    return reports;
}

namespace {

class RecordingLog final : public ILogComponent {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        // The comma clears the output before the error is returned, as COM demands of a failed
        // query.
        if (iid != IID_IUnknown && iid != kLogComponentInterface) return *object = nullptr, E_NOINTERFACE;
        *object = this;
        return S_OK;
    }
    // The log is a member of its factory and not a heap object, so the counts are constants and
    // Release must never delete it.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // These four fill slots 3 to 6 and keep WriteLog at slot 7, where callers of the interface
    // expect it.
    STDMETHODIMP Unused3() override { return E_NOTIMPL; }
    STDMETHODIMP Unused4() override { return E_NOTIMPL; }
    STDMETHODIMP Unused5() override { return E_NOTIMPL; }
    STDMETHODIMP Unused6() override { return E_NOTIMPL; }
    STDMETHODIMP WriteLog(const wchar_t* message, const wchar_t* file, LONG line, LONG level) override {
        // A std::wstring must not be built from a null pointer, so missing texts are recorded as
        // empty.
        LogReports().push_back({message ? message : L"", file ? file : L"", line, level});
        return S_OK;
    }
};

class RecordingLogFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (iid != IID_IUnknown && iid != IID_IClassFactory) return *object = nullptr, E_NOINTERFACE;
        *object = this;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        // Every creation hands out the same log object.
        return m_log.QueryInterface(iid, object);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    RecordingLog m_log;
};

// Registers the module before the first test and the log before the first report: one failed creation of the log
// would switch logging off for the whole program.
class RegisteredModule : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        ASSERT_EQ(0u, Regsvr32(L"/s", BesideThisProgram(L"QuovGui.dll")));
        ASSERT_EQ(S_OK, CoRegisterClassObject(kLogComponentClass, &m_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                              &m_cookie));
    }
    void TearDown() override {
        // The registration points at a member of this object, so it is withdrawn first. Unused
        // libraries are released before the module is unregistered, and COM closes last.
        CoRevokeClassObject(m_cookie);
        CoFreeUnusedLibraries();
        Regsvr32(L"/u /s", BesideThisProgram(L"QuovGui.dll"));
        CoUninitialize();
    }

private:
    RecordingLogFactory m_factory;
    DWORD m_cookie = 0;
};

// The tests run in a single-threaded apartment, as on a host's user-interface thread.
[[maybe_unused]] const auto* const kModule = ::testing::AddGlobalTestEnvironment(new RegisteredModule);

}  // namespace

ComPtr<IProfile> TemplateProfile(LONG index) {
    auto profiles = Create<IEnumProfiles>(CLSID_EnumProfiles, IID_IEnumProfiles);
    ComPtr<IProfile> profile;
    if (profiles) {
        // A failed lookup is reported without stopping the test, and the caller receives a null
        // pointer.
        EXPECT_EQ(S_OK, profiles->get_Profile(index, profile.GetAddressOf()));
    }
    return profile;
}

// Takes over the string and frees it, so the caller must not use it again. Its stored length is
// used, which keeps embedded zeros; null becomes an empty text.
std::wstring Text(BSTR text) {
    std::wstring copy = text ? std::wstring(text, SysStringLen(text)) : L"";
    SysFreeString(text);
    return copy;
}

std::wstring NameOf(IProfile* profile) {
    BSTR name = nullptr;
    profile->get_name(&name);
    return Text(name);
}

std::wstring TemporaryFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GUID unique;
    CoCreateGuid(&unique);
    // The temporary path already ends in a backslash. The fresh GUID gives each call its own
    // folder, so equal names do not collide.
    std::wstring path = std::wstring(folder) + L"quov-profiles-" + GuidText(unique);
    CreateDirectoryW(path.c_str(), nullptr);
    return path + L"\\" + name;
}

void WriteFile(const std::wstring& path, const std::string& bytes) {
    // Binary mode keeps line ends exactly as given.
    FILE* file = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(nullptr, file);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

std::string ReadFile(const std::wstring& path) {
    FILE* file = _wfopen(path.c_str(), L"rb");
    // A file that cannot be opened reads the same as an empty one.
    if (!file) return {};
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    fclose(file);
    return text;
}

}  // namespace test
