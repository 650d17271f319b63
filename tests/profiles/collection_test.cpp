// The collection and the server plumbing under it: creation by class and ProgID, plain and aggregated, automation,
// indices, best match, and the script host driving the registered module.
#include "tests/platform/test_programs.h"
#include "tests/profiles/registered_module.h"

namespace {

using test::As;
using test::ComPtr;
using test::Create;

// Each call makes a separate object, so entries that one test inserts, renames or removes do not
// show in the next one.
ComPtr<IEnumProfiles> NewCollection() { return Create<IEnumProfiles>(CLSID_EnumProfiles, IID_IEnumProfiles); }

// A failed lookup is recorded but does not stop the test, so the null profile is answered with an
// empty name instead of being used.
std::wstring NameAt(IEnumProfiles* profiles, LONG index) {
    ComPtr<IProfile> profile;
    EXPECT_EQ(S_OK, profiles->get_Profile(index, profile.GetAddressOf()));
    return profile ? test::NameOf(profile.Get()) : L"";
}

// A controlling object that keeps the inner object's unknown and counts its own references.
class Outer final : public IUnknown {
public:
    // Only IUnknown is answered by the outer object itself, which gives the aggregate one
    // identity. Other interfaces are asked of the inner object's own unknown; before that exists,
    // the answer is E_NOINTERFACE.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown) {
            *object = this;
            // An interface pointer handed out carries a reference, which the receiver gives back
            // with Release.
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(iid, object) : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    // Reaching zero deletes nothing: the object lives on the test's stack, and the count is there
    // to be checked.
    STDMETHODIMP_(ULONG) Release() override { return --references; }

    ComPtr<IUnknown> inner;
    // The 1 stands for the test that owns the object, so a balanced run ends at 1 again and not at
    // 0.
    ULONG references = 1;
};

TEST(Collection, StartsWithTheOfferedTemplatesAndReportsTheMissingFile) {
    // The log may already hold reports from earlier tests, so the test compares with the number
    // found here instead of expecting exactly one.
    const size_t reports_before = test::LogReports().size();
    auto profiles = NewCollection();
    LONG count = 0;
    ASSERT_EQ(S_OK, profiles->get_count(&count));
    EXPECT_EQ(15, count);
    EXPECT_EQ(L"Mobile", NameAt(profiles.Get(), 0));
    EXPECT_EQ(L"iPod Video - AVC", NameAt(profiles.Get(), 14));
    ASSERT_EQ(reports_before + 1, test::LogReports().size());
    // The size check above has to be an ASSERT: it ends the test before back() could be called on
    // an empty list.
    const test::LogReport& report = test::LogReports().back();
    EXPECT_EQ(L".\\EnumProfiles.cpp", report.file);
    EXPECT_EQ(737, report.line);
    EXPECT_EQ(5, report.level);
    // 0x80004005 is E_FAIL, written into the message as text.
    EXPECT_NE(std::wstring::npos, report.message.find(L"(0x80004005)"));
}

// -1 in place of a path names no file: the collection holds the templates again and the log learns of it.
TEST(Collection, OpensTheTemplatesForThePathThatNamesNoFile) {
    auto profiles = NewCollection();
    // Removing one entry leaves 14, so the count of 15 after Open shows that the list was filled
    // again and not merely left alone.
    ASSERT_EQ(S_OK, profiles->Remove(0));
    const size_t reports_before = test::LogReports().size();
    // The value is a marker and not a string, so it must not be read or passed to SysFreeString.
    // Going through INT_PTR widens -1 to the size of a pointer on 64-bit builds too.
    ASSERT_EQ(S_OK, profiles->Open(reinterpret_cast<BSTR>(INT_PTR(-1))));
    LONG count = 0;
    ASSERT_EQ(S_OK, profiles->get_count(&count));
    EXPECT_EQ(15, count);
    EXPECT_EQ(L"Mobile", NameAt(profiles.Get(), 0));
    ASSERT_EQ(reports_before + 1, test::LogReports().size());
    EXPECT_EQ(737, test::LogReports().back().line);
    EXPECT_NE(std::wstring::npos, test::LogReports().back().message.find(L"(0x80004005)"));
}

TEST(Collection, OffersEachTemplateWithItsNameTypeAndIdentifier) {
    // The rows stand in list order, which is not the order of the types: index 5 has type 8, and
    // type 6 comes only at index 10. Inserting a template in the middle therefore moves the
    // indices of those after it, while types and identifiers stay.
    const struct {
        const wchar_t* name;
        LONG type;
        const wchar_t* id;
    } offered[] = {
        {L"Mobile", 1, L"{1BA233A3-DBE9-41C9-85DA-855C605D0255}"},
        {L"Portable", 2, L"{C7804A27-1B2E-4476-BA62-3C79020621DD}"},
        {L"Standard", 3, L"{455C4016-19A5-4CA6-8E62-28202F066888}"},
        {L"Cinema", 4, L"{B8915AA6-3453-4938-9247-20634D07CCBB}"},
        {L"High Definition TV", 5, L"{C4CEF6F9-43C4-4CDE-8017-CCEA9F827DCC}"},
        {L"Mobile - AVC", 8, L"{7F0A7A7C-2854-432E-80B2-2C2A4E460533}"},
        {L"Portable - AVC", 9, L"{B18369CD-B922-46F7-A799-4CEFD6961177}"},
        {L"Standard - AVC", 10, L"{45B463B4-4F24-4DA0-98C8-8A7057CDB588}"},
        {L"Cinema - AVC", 11, L"{64F27F32-F6D3-40AF-856B-612315B333BB}"},
        {L"HDTV - AVC", 12, L"{DC0D6845-BCEE-4D1F-883A-D3A448DE7FEE}"},
        {L"Sony HMP series", 6, L"{DE304C96-8BEC-41F8-9FFE-247FD6A34A55}"},
        {L"Memory Stick Video (PSP)", 13, L"{F495B221-F2D8-4147-9894-DD6E67830700}"},
        {L"Memory Stick Video", 14, L"{51B90543-5268-466F-A7D3-7ADC18E29311}"},
        {L"iPod Video", 15, L"{C357C8D5-2904-40C5-97FA-077378CF9F66}"},
        {L"iPod Video - AVC", 16, L"{58C7A0DF-557C-4AFC-B1A4-4BA8CBDA3177}"},
    };
    auto profiles = NewCollection();
    for (LONG i = 0; i < LONG(std::size(offered)); ++i) {
        ComPtr<IProfile> profile;
        ASSERT_EQ(S_OK, profiles->get_Profile(i, profile.GetAddressOf()));
        EXPECT_EQ(offered[i].name, test::NameOf(profile.Get()));
        LONG type = 0;
        profile->get_type(&type);
        EXPECT_EQ(offered[i].type, type);
        GUID id;
        profile->get_unique_id(&id);
        // GuidText writes braces and capital hex digits, so the identifiers in the table need the
        // same form to compare equal.
        EXPECT_EQ(offered[i].id, test::GuidText(id));
    }
}

TEST(Collection, AnswersTheFirstEntryWhoseLimitsHoldThePicture) {
    auto profiles = NewCollection();
    // 4000 x 3000 exceeds even the 1920 x 1080 of High Definition TV and still gets S_OK with
    // Mobile, the entry at index 0. A caller can't tell from the result code that nothing held its
    // picture.
    const struct {
        LONG width, height;
        const wchar_t* name;
    } cases[] = {
        {176, 144, L"Portable"}, {1920, 1080, L"High Definition TV"}, {16, 16, L"Mobile"}, {4000, 3000, L"Mobile"}};
    for (const auto& c : cases) {
        ComPtr<IUnknown> match;
        ASSERT_EQ(S_OK, profiles->GetBestMatch(c.width, c.height, 25.0f, match.GetAddressOf()));
        // The match comes back as a plain IUnknown, so it has to be asked for IProfile before its
        // name can be read.
        EXPECT_EQ(c.name, test::NameOf(As<IProfile>(match.Get(), IID_IProfile).Get())) << c.width;
    }
}

TEST(Collection, RefusesBadIndicesAndNullProfiles) {
    auto profiles = NewCollection();
    ComPtr<IProfile> profile;
    EXPECT_EQ(E_INVALIDARG, profiles->get_Profile(15, profile.GetAddressOf()));
    EXPECT_EQ(E_INVALIDARG, profiles->get_Profile(-1, profile.GetAddressOf()));
    // Index 99 is wrong as well, so E_POINTER shows that the null pointer is judged before the
    // index.
    EXPECT_EQ(E_POINTER, profiles->get_Profile(99, nullptr));
    auto mine = Create<IProfile>(CLSID_Profile, IID_IProfile);
    EXPECT_EQ(E_POINTER, profiles->put_Profile(0, nullptr));
    EXPECT_EQ(E_INVALIDARG, profiles->put_Profile(15, mine.Get()));
    // -1 is a valid position that means append, which leaves the null profile as the one thing to
    // refuse.
    EXPECT_EQ(E_POINTER, profiles->Insert(nullptr, -1));
    EXPECT_EQ(E_INVALIDARG, profiles->Insert(mine.Get(), -2));
    // Insert takes -1 to the count itself. With 15 entries 15 would still be the end and 16 is one
    // too far, whereas get_Profile, put_Profile and Remove stop at 14.
    EXPECT_EQ(E_INVALIDARG, profiles->Insert(mine.Get(), 16));
    EXPECT_EQ(E_INVALIDARG, profiles->Remove(15));
    EXPECT_EQ(E_INVALIDARG, profiles->Remove(-1));

    // Insert before an index, at the end, or appended; entries are the client's own objects.
    BSTR name = SysAllocString(L"Mine");
    mine->put_name(name);
    // The string stays the caller's and is freed at once; the names read further down show that
    // the profile does not depend on it.
    SysFreeString(name);
    // The list grows from 15 to 16 here, so the next call's index 16 is its end, and -1 then
    // appends the eighteenth entry. The same object now stands at 0, 16 and 17, with the templates
    // between them at 1 to 15.
    EXPECT_EQ(S_OK, profiles->Insert(mine.Get(), 0));
    EXPECT_EQ(S_OK, profiles->Insert(mine.Get(), 16));
    EXPECT_EQ(S_OK, profiles->Insert(mine.Get(), -1));
    LONG count = 0;
    profiles->get_count(&count);
    EXPECT_EQ(18, count);
    EXPECT_EQ(L"Mine", NameAt(profiles.Get(), 0));
    EXPECT_EQ(L"Mobile", NameAt(profiles.Get(), 1));
    EXPECT_EQ(L"Mine", NameAt(profiles.Get(), 17));
    ASSERT_EQ(S_OK, profiles->put_Profile(5, mine.Get()));
    // The object is renamed after put_Profile stored it. Reading the new name at index 5 proves
    // that the list holds a reference to the object and not a copy made at the time.
    name = SysAllocString(L"Seen through every reference");
    mine->put_name(name);
    SysFreeString(name);
    EXPECT_EQ(L"Seen through every reference", NameAt(profiles.Get(), 5));

    while (count > 0) EXPECT_EQ(S_OK, profiles->Remove(--count));
    // With nothing left there is no first entry to fall back on, so the search fails; a null
    // result pointer is still reported as E_POINTER ahead of that.
    ComPtr<IUnknown> match;
    EXPECT_EQ(E_FAIL, profiles->GetBestMatch(176, 144, 25.0f, match.GetAddressOf()));
    EXPECT_EQ(E_POINTER, profiles->GetBestMatch(176, 144, 25.0f, nullptr));
}

TEST(Server, CreatesEachClassByProgIdPlainAndAggregated) {
    const struct {
        const wchar_t* prog_id;
        const IID* iid;
    } classes[] = {{L"VexaDigitalVideoEncoderUI.Vexa.Profile", &IID_IProfile},
                   {L"VexaDigitalVideoEncoderUI.Vexa.EnumProfiles", &IID_IEnumProfiles},
                   {L"VexaDigitalVideoEncoderUI.Vexa.BitrateCalculator", &IID_IBitrateCalculator}};
    for (const auto& c : classes) {
        // The trace names the class in every failure of this round; PrintToString turns the wide
        // ProgID into the narrow text that it needs.
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.prog_id)));
        CLSID clsid;
        ASSERT_EQ(S_OK, CLSIDFromProgID(c.prog_id, &clsid));
        ComPtr<IUnknown> plain;
        ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, *c.iid,
                                         reinterpret_cast<void**>(plain.GetAddressOf())));
        // The object has to answer IMarshal itself, without help from an outer object, so this is
        // asked of the plain instance.
        ComPtr<IUnknown> marshal;
        EXPECT_EQ(S_OK, plain->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(marshal.GetAddressOf())));

        // COM lets an aggregated object be created only with a request for IUnknown. What comes
        // back is the inner object's own unknown, which the outer one keeps to control its
        // lifetime and to reach its other interfaces.
        Outer outer;
        ASSERT_EQ(S_OK, CoCreateInstance(clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                         reinterpret_cast<void**>(outer.inner.GetAddressOf())));
        // These are raw pointers so that each reference is given back at a visible point before
        // the count is read.
        IUnknown* inside = nullptr;
        ASSERT_EQ(S_OK, outer.QueryInterface(*c.iid, reinterpret_cast<void**>(&inside)));
        IUnknown* controlling = nullptr;
        // An interface of the inner object must lead back to the outer one when asked for
        // IUnknown; otherwise the two halves would look like different objects to a client.
        ASSERT_EQ(S_OK, inside->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&controlling)));
        EXPECT_EQ(static_cast<IUnknown*>(&outer), controlling);
        controlling->Release();
        inside->Release();
        // References taken through the inner interfaces count on the outer object: 1 at the start,
        // 2 with `inside`, 3 with `controlling`, and 1 after both releases.
        EXPECT_EQ(1u, outer.references);
        // The inner object goes while the outer one is still whole, so a call to its controlling
        // unknown during teardown finds a living object.
        outer.inner.Reset();
    }
}

TEST(Server, ReadsAPropertyThroughTheTypeLibrary) {
    auto profiles = NewCollection();
    ComPtr<IProfile> profile;
    profiles->get_Profile(0, profile.GetAddressOf());
    auto dispatch = As<IDispatch>(profile.Get(), IID_IDispatch);
    ASSERT_TRUE(dispatch);
    // GetIDsOfNames takes an array of non-const strings, hence the cast; the array has one element
    // here.
    LPOLESTR name = const_cast<LPOLESTR>(L"name");
    DISPID id = 0;
    ASSERT_EQ(S_OK, dispatch->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id));
    // The number is part of the contract: clients that bound to the property early call it by 2
    // and never ask for the name.
    EXPECT_EQ(2, id);
    DISPPARAMS none = {};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(S_OK, dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                                     nullptr));
    EXPECT_EQ(VT_BSTR, result.vt);
    EXPECT_EQ(L"Mobile", test::Text(result.bstrVal));
}

TEST(Server, MayUnloadOnceEveryObjectIsReleased) {
    // GetModuleHandleW finds only a module that is already loaded and adds no reference, so there
    // is nothing to free afterwards.
    HMODULE module = GetModuleHandleW(L"QuovGui.dll");
    ASSERT_NE(nullptr, module);
    auto can_unload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    ASSERT_NE(nullptr, can_unload);
    {
        // The inner block sets the lifetimes: its smart pointers release everything at the closing
        // brace, before the second question is put to the module.
        auto profiles = NewCollection();
        ComPtr<IProfile> first;
        profiles->get_Profile(0, first.GetAddressOf());
        ComPtr<IUnknown> copy;
        ASSERT_EQ(S_OK, first->Clone(copy.GetAddressOf()));
        EXPECT_EQ(S_OK, profiles->Open(nullptr));
        auto calculator = Create<IBitrateCalculator>(CLSID_BitrateCalculator, IID_IBitrateCalculator);
        // A collection, a profile from its earlier list, a clone and a calculator are alive here,
        // so the module has to stay loaded.
        EXPECT_EQ(S_FALSE, can_unload());
    }
    // One object leaked by Clone, by the list that Open replaced or by the calculator would keep
    // this at S_FALSE.
    EXPECT_EQ(S_OK, can_unload());
}

TEST(Server, RegistersAndUnregistersTheProfileClasses) {
    const std::wstring dll = test::BesideThisProgram(L"QuovGui.dll");
    const struct {
        const wchar_t* name;
        const CLSID* clsid;
    } classes[] = {{L"Profile", &CLSID_Profile},
                   {L"EnumProfiles", &CLSID_EnumProfiles},
                   {L"BitrateCalculator", &CLSID_BitrateCalculator}};
    for (const auto& c : classes) {
        const std::wstring prog_id = std::wstring(L"VexaDigitalVideoEncoderUI.Vexa.") + c.name;
        const std::wstring key = L"CLSID\\" + test::GuidText(*c.clsid);
        // The ProgID without a number points to the current version, so `...Vexa.Profile` has to
        // name `...Vexa.Profile.1`.
        EXPECT_EQ(prog_id + L".1", test::RegistryText(HKEY_CLASSES_ROOT, prog_id + L"\\CurVer"));
        EXPECT_EQ(std::wstring(c.name) + L" Class", test::RegistryText(HKEY_CLASSES_ROOT, key));
        EXPECT_EQ(L"Apartment", test::RegistryText(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", L"ThreadingModel"));
    }
    // The real registration of the machine is changed from here until the last line of the test,
    // so tests that create these classes through COM must not run at the same time.
    ASSERT_EQ(0u, test::Regsvr32(L"/u /s", dll));
    for (const auto& c : classes) {
        EXPECT_FALSE(test::RegistryKeyExists(HKEY_CLASSES_ROOT, L"CLSID\\" + test::GuidText(*c.clsid)));
        EXPECT_FALSE(
            test::RegistryKeyExists(HKEY_CLASSES_ROOT, std::wstring(L"VexaDigitalVideoEncoderUI.Vexa.") + c.name));
    }
    // Unregistering must remove the classes' own keys and leave the parent, which holds the
    // classes of every other program.
    EXPECT_TRUE(test::RegistryKeyExists(HKEY_CLASSES_ROOT, L"CLSID"));
    // Other tests need the classes registered. The checks since the removal are EXPECTs, so a
    // failure among them does not skip this step.
    ASSERT_EQ(0u, test::Regsvr32(L"/s", dll));
}

// The script host of the system drives the registered module: it creates the collection by ProgID, lists it,
// renames one profile, saves the store, and finds the change in a new collection.
TEST(Server, ServesAnAutomationScriptEndToEnd) {
    // The space in the name makes the quotes around the argument necessary; without them the
    // script would receive two arguments.
    const std::wstring store = test::TemporaryFile(L"script store.xml");
    const DWORD code = test::RunAndWait(
        L"cscript.exe //nologo \"" + test::BesideThisProgram(L"collection_roundtrip.vbs") + L"\" \"" + store + L"\"");
    // 100 tells a finished script from the other endings: a script that merely runs out gives 0,
    // and RunAndWait gives -1 when the host does not start.
    EXPECT_EQ(100u, code);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(store.c_str()));
}

}  // namespace
