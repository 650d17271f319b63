// QuovGui.dll's server exports and type library, as the system's regsvr32 and type-library loader find them.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "resources/type_library.h"
#include "tests/platform/test_programs.h"

using platform::ComPtr;

namespace {

const std::wstring kModule = test::BesideThisProgram(L"QuovGui.dll");

// REGKIND_NONE reads the library from the file without registering it, so the type-library tests
// neither need nor change the registry. The result is checked with EXPECT because ASSERT returns
// without a value, which a function returning a pointer cannot do.
ComPtr<ITypeLib> LoadModuleLibrary() {
    ComPtr<ITypeLib> library;
    EXPECT_EQ(S_OK, LoadTypeLibEx(kModule.c_str(), REGKIND_NONE, &library));
    return library;
}

// MEMBERID_NIL asks for the text of the type itself rather than of a member. The caller owns the
// BSTR, so it is copied before it is freed; a null one becomes an empty string.
std::wstring HelpString(ITypeInfo* info) {
    BSTR text = nullptr;
    info->GetDocumentation(MEMBERID_NIL, nullptr, &text, nullptr, nullptr);
    std::wstring copy = text ? text : L"";
    SysFreeString(text);
    return copy;
}

// Profile stands for every class: they share one script.
const std::wstring kProfileKey = L"CLSID\\" + test::GuidText(CLSID_Profile);

// The order matters: registration writes the keys that the middle checks read, and unregistration
// must then take them away again.
TEST(QuovGui, Regsvr32RegistersAndUnregistersTheClassesAndTypeLibrary) {
    // /s keeps regsvr32 from showing its message box, which would hold up an unattended run. Exit
    // code 0 means success, without which the checks below have nothing to read.
    ASSERT_EQ(0u, test::Regsvr32(L"/s", kModule));
    EXPECT_EQ(L"VexaDigitalVideoEncoderUI.Vexa.Profile.1",
              test::RegistryText(HKEY_CLASSES_ROOT, L"VexaDigitalVideoEncoderUI.Vexa.Profile\\CurVer"));
    EXPECT_EQ(L"Profile Class", test::RegistryText(HKEY_CLASSES_ROOT, kProfileKey));
    // The registered path depends on where the module lies, so the check looks for the file name
    // within it.
    EXPECT_NE(std::wstring::npos,
              test::RegistryText(HKEY_CLASSES_ROOT, kProfileKey + L"\\InprocServer32").find(L"QuovGui.dll"));
    // The registration script has the placeholder %THREADING% in this place; reading Apartment
    // shows that it was replaced when the script ran.
    EXPECT_EQ(L"Apartment",
              test::RegistryText(HKEY_CLASSES_ROOT, kProfileKey + L"\\InprocServer32", L"ThreadingModel"));
    EXPECT_EQ(test::GuidText(LIBID_VEXADIGITALVIDEOENCODERUILib),
              test::RegistryText(HKEY_CLASSES_ROOT, kProfileKey + L"\\TypeLib"));
    ComPtr<ITypeLib> library;
    // Unlike LoadModuleLibrary, this finds the library through the registry, by its identifier,
    // version 1.0 and locale 0x409 (US English), so it also proves that the library itself was
    // registered.
    ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_VEXADIGITALVIDEOENCODERUILib, 1, 0, 0x409, &library));
    BSTR name = nullptr, help = nullptr;
    // Index -1 asks about the library as a whole; 0 and up would mean its types.
    library->GetDocumentation(-1, &name, &help, nullptr, nullptr);
    EXPECT_STREQ(L"VEXADIGITALVIDEOENCODERUILib", name);
    EXPECT_STREQ(L"VexaDigitalVideoEncoderUI 1.0 Type Library", help);
    SysFreeString(name);
    SysFreeString(help);
    TLIBATTR* attributes = nullptr;
    library->GetLibAttr(&attributes);
    EXPECT_EQ(0x409u, attributes->lcid);
    EXPECT_EQ(1, attributes->wMajorVerNum);
    EXPECT_EQ(0, attributes->wMinorVerNum);
    // The attributes belong to the library that handed them out, so they go back before the
    // pointer to it is dropped.
    library->ReleaseTLibAttr(attributes);
    library.Reset();

    ASSERT_EQ(0u, test::Regsvr32(L"/u /s", kModule));
    EXPECT_NE(S_OK, LoadRegTypeLib(LIBID_VEXADIGITALVIDEOENCODERUILib, 1, 0, 0x409, &library));
    EXPECT_FALSE(test::RegistryKeyExists(HKEY_CLASSES_ROOT, kProfileKey));
    EXPECT_FALSE(test::RegistryKeyExists(HKEY_CLASSES_ROOT, L"VexaDigitalVideoEncoderUI.Vexa.Profile"));
    EXPECT_FALSE(test::RegistryKeyExists(HKEY_CLASSES_ROOT, L"VexaDigitalVideoEncoderUI.Vexa.Profile.1"));
    // Unregistering must delete the class's own key and leave its parent, under which other
    // servers register their classes.
    EXPECT_TRUE(test::RegistryKeyExists(HKEY_CLASSES_ROOT, L"CLSID"));
}

TEST(QuovGui, ServesNoClassItDoesNotKnowAndMayUnloadWhenIdle) {
    HMODULE module = LoadLibraryW(kModule.c_str());
    ASSERT_NE(nullptr, module);
    // decltype takes the signature and calling convention from the system header. The step through
    // void* keeps compilers from warning about a cast between unrelated function types.
    auto get_class_object = reinterpret_cast<decltype(&DllGetClassObject)>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    auto can_unload_now = reinterpret_cast<decltype(&DllCanUnloadNow)>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    ASSERT_TRUE(get_class_object && can_unload_now);
    // A value other than null, so that the null found below must have been written by the server
    // when it refused the class.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, get_class_object(IID_IProfile, IID_IClassFactory, &object));
    EXPECT_EQ(nullptr, object);
    // The class is a known one here, so the error points at the missing result pointer.
    EXPECT_EQ(E_POINTER, get_class_object(CLSID_Profile, IID_IClassFactory, nullptr));
    // S_OK says that nothing holds the module, so the two refused requests must not have left a
    // reference or lock counted.
    EXPECT_EQ(S_OK, can_unload_now());
    FreeLibrary(module);
}

// Returns the bytes of a resource, or an empty string if there is none. The length comes from
// SizeofResource because resource data need not end in a zero, and the copy stays valid after the
// module is freed.
std::string ResourceText(HMODULE module, UINT id, const wchar_t* type) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!found) return {};
    const char* text = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return std::string(text, SizeofResource(module, found));
}

TEST(QuovGui, CarriesOneRegistrationScriptPerClassItsTypeLibraryAndItsDictionary) {
    // Mapped as data, the module runs no code and needs none of its imports, yet its resources can
    // be read.
    HMODULE module = LoadLibraryExW(kModule.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module);
    const std::string script = ResourceText(module, 104, L"REGISTRY");
    // This also proves that the script is not empty, so a missing resource, which reads as empty
    // text, cannot pass the comparisons below.
    EXPECT_NE(std::string::npos, script.find("ThreadingModel = s '%THREADING%'"));
    for (UINT id : {105, 114, 125, 130, 146, 151, 154, 159, 162}) {
        EXPECT_EQ(script, ResourceText(module, id, L"REGISTRY")) << id;
    }
    EXPECT_NE(nullptr, FindResourceW(module, MAKEINTRESOURCEW(1), L"TYPELIB"));
    // The type's name is matched without regard to case.
    EXPECT_NE(nullptr, FindResourceW(module, MAKEINTRESOURCEW(212), L"Dictionary"));
    EXPECT_NE(nullptr, FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16)));
    FreeLibrary(module);
}

struct Member {
    const wchar_t* name;
    DISPID id;
};

// The rows of kind TKIND_INTERFACE have no members, so for them the test stops at the help string
// and the kind.
struct InterfaceCase {
    const IID* iid;
    const wchar_t* help;
    TYPEKIND kind;
    std::vector<Member> members;
};

// Clients may have these identifiers compiled in, so a changed number breaks them even though the
// names still resolve.
TEST(TypeLibrary, GivesEachInterfaceItsHelpStringAndDispatchIdentifiers) {
    const InterfaceCase kInterfaces[] = {
        {&IID_IProfile,
         L"IProfile Interface",
         TKIND_DISPATCH,
         {{L"params", 1},
          {L"name", 2},
          {L"description", 3},
          {L"read_only", 4},
          {L"unique_id", 5},
          {L"caps", 6},
          {L"priority", 7},
          {L"nth_pass_file", 8},
          {L"fourCC", 9},
          {L"type", 10},
          {L"Clone", 100},
          {L"Default", 101}}},
        {&IID_IEnumProfiles,
         L"IEnumProfiles Interface",
         TKIND_DISPATCH,
         {{L"count", 1},
          {L"Profile", 2},
          {L"Insert", 3},
          {L"Remove", 4},
          {L"GetBestMatch", 5},
          {L"Save", 6},
          {L"Open", 7}}},
        {&IID_IProfilePage,
         L"IProfilePage Interface",
         TKIND_DISPATCH,
         {{L"Profile", 1}, {L"Pages", 2}, {L"ShowBitrate", 3}, {L"Filter", 4}}},
        {&IID_IDynCtlPage, L"IDynCtlPage Interface", TKIND_DISPATCH, {{L"VexaDigitalVideoEncoder", 1}}},
        {&DIID_IProfilePageEvents, L"IProfilePageEvents Events", TKIND_DISPATCH, {{L"OnChanged", 1}}},
        {&IID_IProfilePageLanguage, L"IProfilePageLanguage Interface", TKIND_INTERFACE, {}},
        {&IID_IBitrateCalculator, L"IBitrateCalculator Interface", TKIND_INTERFACE, {}},
    };
    ComPtr<ITypeLib> library = LoadModuleLibrary();
    for (const InterfaceCase& c : kInterfaces) {
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid(*c.iid, &info)) << c.help;
        EXPECT_EQ(c.help, HelpString(info.Get()));
        TYPEATTR* attributes = nullptr;
        info->GetTypeAttr(&attributes);
        EXPECT_EQ(c.kind, attributes->typekind) << c.help;
        info->ReleaseTypeAttr(attributes);
        for (const Member& member : c.members) {
            LPOLESTR names[] = {const_cast<LPOLESTR>(member.name)};
            // No row expects 0, so a lookup that leaves it untouched fails the comparison too.
            DISPID id = 0;
            EXPECT_EQ(S_OK, info->GetIDsOfNames(names, 1, &id)) << member.name;
            EXPECT_EQ(member.id, id) << member.name;
        }
    }
}

TEST(TypeLibrary, DeclaresTheTenClassesWithTheirInterfaces) {
    const struct {
        const CLSID* clsid;
        const wchar_t* help;
        const IID* default_interface;
    } kClasses[] = {
        {&CLSID_Profile, L"Profile Class", &IID_IProfile},
        {&CLSID_EnumProfiles, L"EnumProfiles Class", &IID_IEnumProfiles},
        {&CLSID_VideoProfilesPage, L"VideoProfilesPage Class", &IID_IUnknown},
        {&CLSID_CVexaDigitalAboutPage, L"CVexaDigitalAboutPage Class", &IID_IUnknown},
        {&CLSID_MuxerChapterPage, L"MuxerChapterPage Class", &IID_IUnknown},
        {&CLSID_ProfilePage, L"ProfilePage Class", &IID_IProfilePage},
        {&CLSID_VideoDynCtlPage, L"VideoDynCtlPage Class", &IID_IUnknown},
        {&CLSID_DynCtlPage, L"DynCtlPage Class", &IID_IDynCtlPage},
        {&CLSID_MuxerDynCtrl, L"MuxerDynCtrl Class", &IID_IUnknown},
        {&CLSID_BitrateCalculator, L"BitrateCalculator Class", &IID_IBitrateCalculator},
    };
    ComPtr<ITypeLib> library = LoadModuleLibrary();
    for (const auto& c : kClasses) {
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid(*c.clsid, &info)) << c.help;
        EXPECT_EQ(c.help, HelpString(info.Get()));
        TYPEATTR* attributes = nullptr;
        info->GetTypeAttr(&attributes);
        EXPECT_EQ(TKIND_COCLASS, attributes->typekind);
        EXPECT_TRUE(attributes->wTypeFlags & TYPEFLAG_FCANCREATE) << c.help;
        info->ReleaseTypeAttr(attributes);
        // A reference handle has a meaning only within the type description that gave it, so the
        // same info resolves it.
        HREFTYPE reference = 0;
        ComPtr<ITypeInfo> first;
        ASSERT_EQ(S_OK, info->GetRefTypeOfImplType(0, &reference));
        ASSERT_EQ(S_OK, info->GetRefTypeInfo(reference, &first));
        first->GetTypeAttr(&attributes);
        EXPECT_EQ(*c.default_interface, attributes->guid) << c.help;
        first->ReleaseTypeAttr(attributes);
    }

    // The editor control also fires its events and speaks the language interface.
    ComPtr<ITypeInfo> editor;
    ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid(CLSID_ProfilePage, &editor));
    INT flags = 0;
    // Index 1 is the second interface listed for the class. The source flag marks it as one that
    // the control calls on its clients instead of implementing.
    ASSERT_EQ(S_OK, editor->GetImplTypeFlags(1, &flags));
    EXPECT_EQ(IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE, flags);
}

// Finds a type by its exact name instead of its GUID, and returns null if the library has none of
// that name.
ComPtr<ITypeInfo> FindType(ITypeLib* library, const wchar_t* name) {
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
        BSTR found = nullptr;
        library->GetDocumentation(static_cast<INT>(i), &found, nullptr, nullptr, nullptr);
        bool same = found && std::wstring(found) == name;
        SysFreeString(found);
        ComPtr<ITypeInfo> info;
        if (same && SUCCEEDED(library->GetTypeInfo(i, &info))) return info;
    }
    return nullptr;
}

// The record's layout is what clients fill in byte by byte, in 32-bit and 64-bit builds alike.
TEST(TypeLibrary, LaysTheBitrateRecordOutForEveryClient) {
    ComPtr<ITypeLib> library = LoadModuleLibrary();
    ComPtr<ITypeInfo> record = FindType(library.Get(), L"_tagBITRATE_CALCULATOR");
    ASSERT_TRUE(record);
    TYPEATTR* attributes = nullptr;
    record->GetTypeAttr(&attributes);
    EXPECT_EQ(TKIND_RECORD, attributes->typekind);
    EXPECT_EQ(2352u, attributes->cbSizeInstance);
    // Copied out because the attributes are gone once they are released.
    WORD members = attributes->cVars;
    record->ReleaseTypeAttr(attributes);
    // The offsets are multiples of 8, and the last member has 2352 - 2344 = 8 bytes.
    const ULONG kOffsets[] = {0, 8, 16, 1296, 1304, 2328, 2344};
    ASSERT_EQ(std::size(kOffsets), members);
    for (WORD i = 0; i < members; ++i) {
        VARDESC* member = nullptr;
        record->GetVarDesc(i, &member);
        EXPECT_EQ(kOffsets[i], member->oInst) << i;
        record->ReleaseVarDesc(member);
    }
    // Ties the structure in the C++ header, as this program compiles it, to the size that the
    // library declares.
    static_assert(sizeof(_tagBITRATE_CALCULATOR) == 2352);

    ComPtr<ITypeInfo> caps = FindType(library.Get(), L"tagPREPROC_CAPS");
    ASSERT_TRUE(caps);
    caps->GetTypeAttr(&attributes);
    EXPECT_EQ(TKIND_ENUM, attributes->typekind);
    EXPECT_EQ(20, attributes->cVars);
    caps->ReleaseTypeAttr(attributes);
}

}  // namespace
