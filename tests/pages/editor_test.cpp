// The profile editor control, hosted by Wine's AtlAxWin container, created by its ProgID and driven through its
// interfaces and its real windows.
#include <windows.h>
#include <commctrl.h>
#include <ocidl.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <string>

#include "pages/page_messages.h"
#include "platform/com_ptr.h"
#include "profiles/profile_interfaces.h"
#include "resources/resource.h"
#include "resources/type_library.h"
#include "tests/pages/collection_entries.h"
#include "tests/pages/ui_driver.h"
#include "tests/support/stand_in_filter.h"

namespace {

using platform::ComPtr;

// Passed as the window text of an AtlAxWin window, which creates the control that its text names.
constexpr char kProgId[] = "VexaDigitalVideoEncoderUI.Vexa.ProfilePage";

// An export of a loaded image as the function it is.
template <class Function>
Function Export(HMODULE module, const char* name) {
    // The step through void* avoids a warning about a cast between unlike function types. A name
    // that the image does not export gives null.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The container's two entries, from Wine's atl.dll.
using AxWinInit = BOOL(WINAPI*)();
using AxGetControl = HRESULT(WINAPI*)(HWND, IUnknown**);

// Counts the OnChanged calls of the control's event dispinterface.
class ChangeCounter final : public IDispatch {
public:
    int changes = 0;
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID_IProfilePageEvents) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    // The counts are fixed because the counter lives on a test's stack and must not be deleted by
    // a reference. It therefore has to outlive its connection, which the tests end with Unadvise.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override { return *count = 0, S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        // DISPATCH_METHOD is tested as a bit, since a caller may combine it with other flags.
        // Other members are accepted but not counted.
        if (member == 1 && (flags & DISPATCH_METHOD)) ++changes;
        return S_OK;
    }
};

// `!= 0` turns the flag into a bool before the comparison, so any nonzero value counts as H.264.
// Each call searches a new collection. If nothing fits, the profile is null and the test is marked
// as failed but runs on.
ComPtr<IProfile> CollectionEntry(bool h264) {
    return test::FirstEntryWhere(
               [h264](const ConstraintsBlock& limits) { return (limits.permisions.bH264 != 0) == h264; })
        .profile;
}

// The file name has no path, so Windows keeps the file in its own directory. The value outlasts
// the editor window and the test process, so tests that depend on it must set it first.
void SetExpertSetting(const char* value) {
    WritePrivateProfileStringA("VexaDigitalUI", "Expert", value, "VexaDigital.ini");
}

// Gives each test its own container window with a live control in it. The ATL library handle is
// static and shared by the suite. `editor`, `editor_window` and `tree` belong to the control
// opened last, so they change when a test calls Close and Open again.
class Editor : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        atl = LoadLibraryW(L"atl.dll");
        ASSERT_TRUE(atl);
        // Registers the AtlAxWin window class, without which Open could not create its host
        // window.
        ASSERT_TRUE(Export<AxWinInit>(atl, "AtlAxWinInit")());
    }

    void SetUp() override {
        // Must come before Open: the control takes the switch from the settings file when its
        // window is made, and an earlier test may have left it on.
        SetExpertSetting("0");
        Open();
    }
    void TearDown() override { Close(); }

    // Goes from the outside in: the frame, the host window that creates the control, the control's
    // interfaces, its window and at last the tree in it. A fatal assertion leaves only this
    // method; googletest skips the test body after one in SetUp, but a test that calls Open itself
    // runs on.
    void Open() {
        frame = CreateWindowExW(0, L"Static", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 700, 400, nullptr, nullptr, nullptr,
                                nullptr);
        host = CreateWindowExA(0, "AtlAxWin", kProgId, WS_CHILD | WS_VISIBLE, 10, 10, 640, 320, frame, nullptr, nullptr,
                               nullptr);
        ASSERT_TRUE(host);
        ComPtr<IUnknown> control;
        ASSERT_EQ(S_OK, Export<AxGetControl>(atl, "AtlAxGetControl")(host, control.GetAddressOf()));
        ASSERT_EQ(S_OK, control.As(&editor));
        ComPtr<IOleWindow> window;
        ASSERT_EQ(S_OK, control.As(&window));
        ASSERT_EQ(S_OK, window->GetWindow(&editor_window));
        tree = GetDlgItem(editor_window, IDC_PAGE_TREE);
        ASSERT_TRUE(tree);
    }

    // Releases the test's reference before the window goes, so that it doesn't keep the control
    // alive after its container. Destroying the frame also destroys its child, the host. The
    // handles are then nulled, so a second call, as from TearDown after a test's own Close,
    // destroys nothing.
    void Close() {
        editor.Reset();
        if (frame) DestroyWindow(frame);
        frame = host = editor_window = tree = nullptr;
        test::PumpMessages();
    }

    // The editor's change events, found through its connection-point container; null when either is missing.
    ComPtr<IConnectionPoint> ChangeEvents() const {
        ComPtr<IConnectionPointContainer> container;
        ComPtr<IConnectionPoint> point;
        if (SUCCEEDED(editor.As(&container)))
            container->FindConnectionPoint(DIID_IProfilePageEvents, point.GetAddressOf());
        return point;
    }

    // A click toggles the box, so the outcome depends on its current state. SendMessageW returns
    // after the click is handled; the pump then deals with messages that were posted meanwhile.
    void ClickExpert() {
        SendMessageW(GetDlgItem(editor_window, IDC_EXPERT_MODE), BM_CLICK, 0, 0);
        test::PumpMessages();
    }

    static inline HMODULE atl = nullptr;
    HWND frame = nullptr, host = nullptr, editor_window = nullptr, tree = nullptr;
    ComPtr<IProfilePage> editor;
};

// The outline has one line per tree item and two spaces per level, so Intra and Inter sit on the
// fourth level under Matrices.
constexpr char kMpeg4Tree[] =
    "Profile\n  Preprocessor\n    Deinterlace\n    Crop\n    Resize\n    Aspect Ratio\n    Frame Rate\n"
    "  MPEG-4 Encoder\n    Encoding Method\n    Quality/Speed\n    Advanced\n    Keyframes\n    Error resilience\n"
    "    Matrices\n      Intra\n      Inter\n";
constexpr char kAvcTree[] =
    "Profile\n  Preprocessor\n    Deinterlace\n    Crop\n    Resize\n    Aspect Ratio\n    Frame Rate\n"
    "  AVC Encoder\n    Rate Control\n    General Settings\n    Encoding Tools\n    Visual Enhancements\n";

TEST_F(Editor, BuildsItsTreeFromTheMaskTheExpertSwitchAndTheCodec) {
    // In 0x3FFFF7FF bits 11, 30 and 31 are off. Taking away 0x01F00000 clears bits 20 to 24 and
    // gives 0x3E0FF7FF, which leaves the MPEG-4 tree whole; taking away 0x00100000 gives
    // 0x3FEFF7FF, and the AVC section is gone although bits 21 to 24 are still set. Without expert
    // mode the tree is the single item for either codec.
    struct Case {
        bool expert, h264;
        LONG pages;
        const char* tree;
    } cases[] = {
        {false, false, 0x3FFFF7FF, "Encoder\n"},
        {false, true, -1, "Encoder\n"},
        {true, false, 0x3FFFF7FF, kMpeg4Tree},
        {true, true, 0x3FFFF7FF, kAvcTree},
        // An MPEG-4 profile ignores the H.264 bits; an H.264 profile needs bit 20 for its section.
        {true, false, 0x3FFFF7FF & ~0x01F00000, kMpeg4Tree},
        {true, true, 0x3FFFF7FF & ~0x00100000,
         "Profile\n  Preprocessor\n    Deinterlace\n    Crop\n    Resize\n"
         "    Aspect Ratio\n    Frame Rate\n"},
        {true, false, 0x2 | 0x8 | 0x80 | 0x2000,
         "Profile\n  Preprocessor\n    Crop\n  MPEG-4 Encoder\n    Matrices\n"
         "      Intra\n      Inter\n"},
        {true, true, 0x80 | 0x00100000 | 0x01000000, "Profile\n  AVC Encoder\n    Visual Enhancements\n"},
    };
    ComPtr<IProfile> mpeg4 = CollectionEntry(false), avc = CollectionEntry(true);
    ClickExpert();
    // SetUp opened the editor with the switch off and the click above turned it on. The variable
    // follows the box, so a click is made only where a case needs the other state: off for the
    // first case, on for the third, and none after that.
    bool expert = true;
    for (const Case& c : cases) {
        if (c.expert != expert) ClickExpert(), expert = c.expert;
        ASSERT_EQ(S_OK, editor->put_Profile(c.h264 ? avc.Get() : mpeg4.Get()));
        ASSERT_EQ(S_OK, editor->put_Pages(c.pages));
        EXPECT_EQ(c.tree, test::TreeOutline(tree)) << "pages " << std::hex << c.pages << (c.h264 ? " H.264" : "");
        EXPECT_EQ(c.expert ? BST_CHECKED : BST_UNCHECKED, IsDlgButtonChecked(editor_window, IDC_EXPERT_MODE));
    }
}

TEST_F(Editor, ClearsTheReservedBitAndKeepsBitZeroAsGiven) {
    LONG pages = 0;
    ASSERT_EQ(S_OK, editor->get_Pages(&pages));
    EXPECT_EQ(0x3FFFF7FF, pages);
    // -1 sets all 32 bits and comes back as 0xFFFFF7FF: bit 11, worth 0x800, is cleared, while
    // bits 30 and 31, which the default mask lacks, are kept.
    ASSERT_EQ(S_OK, editor->put_Pages(-1));
    editor->get_Pages(&pages);
    EXPECT_EQ(static_cast<LONG>(0xFFFFF7FF), pages);
    // Differs from the default only in bit 0, so reading it back unchanged shows that the editor
    // does not switch that bit on again.
    ASSERT_EQ(S_OK, editor->put_Pages(0x3FFFF7FE));
    editor->get_Pages(&pages);
    EXPECT_EQ(0x3FFFF7FE, pages);
    EXPECT_EQ(E_POINTER, editor->get_Pages(nullptr));
}

TEST_F(Editor, KeepsTheExpertSwitchInTheSettingsFileAcrossWindows) {
    EXPECT_EQ("Encoder\n", test::TreeOutline(tree));
    ClickExpert();
    EXPECT_EQ(0u, test::TreeOutline(tree).find("Profile\n"));
    // Off and on again: with the first click that makes three, an odd number, so the window closes
    // with the switch on.
    ClickExpert();
    ClickExpert();
    Close();
    // The fallback 7 is neither state of the switch, so a missing entry can't pass for a stored
    // one.
    EXPECT_EQ(1u, GetPrivateProfileIntA("VexaDigitalUI", "Expert", 7, "VexaDigital.ini"));
    // Open and not SetUp, which would write 0 to the file and hide what the closed window had
    // stored.
    Open();
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(editor_window, IDC_EXPERT_MODE));
    EXPECT_EQ(0u, test::TreeOutline(tree).find("Profile\n"));
}

TEST_F(Editor, AnnouncesEveryLoadedProfileAndEveryPostedEdit) {
    ComPtr<IConnectionPoint> point = ChangeEvents();
    ASSERT_TRUE(point);
    ChangeCounter counter;
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, point->Advise(&counter, &cookie));

    // Loading announces the change before put_Profile returns, so it is counted without pumping.
    // The posted message below needs the pump before the count reaches 2.
    ASSERT_EQ(S_OK, editor->put_Profile(CollectionEntry(true).Get()));
    EXPECT_EQ(1, counter.changes);
    PostMessageW(editor_window, WM_PAGE_CHANGED, 0, 0);
    test::PumpMessages();
    EXPECT_EQ(2, counter.changes);

    ASSERT_EQ(S_OK, point->Unadvise(cookie));
    // Loads a profile with nobody connected; the count has to stay at 2. The same cookie is then
    // refused, since its connection is gone.
    editor->put_Profile(CollectionEntry(false).Get());
    EXPECT_EQ(2, counter.changes);
    EXPECT_EQ(CONNECT_E_NOCONNECTION, point->Unadvise(cookie));
}

TEST_F(Editor, GivesBackAFreshCloneOfTheHostsProfileEachTime) {
    ComPtr<IProfile> entry = CollectionEntry(false);
    ASSERT_EQ(S_OK, editor->put_Profile(entry.Get()));
    ComPtr<IUnknown> first, second;
    ASSERT_EQ(S_OK, editor->get_Profile(first.GetAddressOf()));
    ASSERT_EQ(S_OK, editor->get_Profile(second.GetAddressOf()));
    // COM promises a stable pointer only for IUnknown, so the entry is asked for that interface
    // before it is compared with the results.
    ComPtr<IUnknown> entry_identity;
    entry.As(&entry_identity);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_NE(entry_identity.Get(), first.Get());
    ComPtr<IProfile> a, b;
    first.As(&a);
    second.As(&b);
    GUID id_a{}, id_b{}, id_entry{};
    a->get_unique_id(&id_a);
    b->get_unique_id(&id_b);
    entry->get_unique_id(&id_entry);
    // A clone keeps the unique id of its source, so only the pointers tell the copies apart.
    EXPECT_TRUE(IsEqualGUID(id_a, id_entry) && IsEqualGUID(id_b, id_entry));

    EXPECT_EQ(E_POINTER, editor->get_Profile(nullptr));
    EXPECT_EQ(E_POINTER, editor->put_Profile(nullptr));
    // A live COM object without the profile interface, so put_Profile answers E_NOINTERFACE, where
    // a null pointer gets E_POINTER.
    auto filter = test::StandInFilter::Create();
    EXPECT_EQ(E_NOINTERFACE, editor->put_Profile(filter.Get()));
}

TEST_F(Editor, TakesOnlyTheEncoderFilterAsItsFilter) {
    ComPtr<IUnknown> got;
    // Before a filter is set the getter fails instead of returning S_OK with null. A null argument
    // to put_Filter gets the same code, unlike put_Profile, which answers E_POINTER.
    EXPECT_EQ(E_NOINTERFACE, editor->get_Filter(got.GetAddressOf()));
    EXPECT_EQ(E_NOINTERFACE, editor->put_Filter(nullptr));
    EXPECT_EQ(E_NOINTERFACE, editor->put_Filter(CollectionEntry(false).Get()));
    auto filter = test::StandInFilter::Create();
    ASSERT_EQ(S_OK, editor->put_Filter(filter.Get()));
    ASSERT_EQ(S_OK, editor->get_Filter(got.GetAddressOf()));
    ComPtr<IUnknown> identity;
    filter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.GetAddressOf()));
    EXPECT_EQ(identity.Get(), got.Get());
    // Repeated with a filter in place, so the refusal of a profile does not depend on the editor
    // being empty.
    EXPECT_EQ(E_NOINTERFACE, editor->put_Filter(CollectionEntry(false).Get()));
}

TEST_F(Editor, CountsOnlyTrueAsShowingTheBitRate) {
    VARIANT_BOOL show = 0;
    ASSERT_EQ(S_OK, editor->get_ShowBitrate(&show));
    EXPECT_EQ(VARIANT_TRUE, show);
    // VARIANT_TRUE is -1. The value 1 is kept and returned as given, not turned into -1.
    ASSERT_EQ(S_OK, editor->put_ShowBitrate(1));
    editor->get_ShowBitrate(&show);
    EXPECT_EQ(1, show);

    // The pages see the bit-rate row only for true.
    for (VARIANT_BOOL value : {VARIANT_BOOL(1), VARIANT_TRUE, VARIANT_BOOL(2), VARIANT_FALSE}) {
        ASSERT_EQ(S_OK, editor->put_ShowBitrate(value));
        // The row is checked after a load, which brings the new value to the page.
        ASSERT_EQ(S_OK, editor->put_Profile(CollectionEntry(false).Get()));
        test::PumpMessages();
        HWND page = nullptr;
        // Pages are children of the page frame, and hidden ones may exist beside the shown one, so
        // the first visible child is taken.
        for (HWND child = GetWindow(GetDlgItem(editor_window, IDC_PAGE_FRAME), GW_CHILD); child && !page;
             child = GetWindow(child, GW_HWNDNEXT))
            if (IsWindowVisible(child)) page = child;
        ASSERT_TRUE(page);
        // 1 and 2 are nonzero but not VARIANT_TRUE, so the row must be hidden for them as for
        // VARIANT_FALSE. IsWindowVisible also needs visible parents, which is why the page itself
        // was checked first.
        EXPECT_EQ(value == VARIANT_TRUE, IsWindowVisible(GetDlgItem(page, IDC_BITRATE_TRACK)) != FALSE) << value;
    }
}

TEST_F(Editor, SwitchesItsLanguageOnTheLiveWindow) {
    ComPtr<IProfilePageLanguage> language;
    ASSERT_EQ(S_OK, editor.As(&language));
    ClickExpert();
    // A BSTR carries its length in front of the text, so a plain literal can't stand in for it.
    // The caller keeps ownership of an argument and frees it after the call.
    BSTR code = SysAllocString(L"DEU");
    ASSERT_EQ(S_OK, language->SetCurrentLanguage(code));
    SysFreeString(code);
    char text[64] = {};
    GetDlgItemTextA(editor_window, IDC_EXPERT_MODE, text, sizeof(text));
    EXPECT_STREQ("Expertenmodus", text);
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(editor_window, IDC_EXPERT_MODE));
    // "Profil" also begins the English "Profile", so this shows that the expert tree is still
    // there, not which language it is in.
    EXPECT_EQ(0u, test::TreeOutline(tree).find("Profil"));
    BSTR current = nullptr;
    ASSERT_EQ(S_OK, language->GetCurrentLanguage(&current));
    EXPECT_STREQ(L"DEU", current);
    SysFreeString(current);

    code = SysAllocString(L"ENG");
    language->SetCurrentLanguage(code);
    SysFreeString(code);
    GetDlgItemTextA(editor_window, IDC_EXPERT_MODE, text, sizeof(text));
    EXPECT_STREQ("Expert mode", text);
}

// Every language of the dictionary, by the code that a host passes.
TEST_F(Editor, SwitchesTheLiveWindowToEveryLanguageOfTheDictionary) {
    ComPtr<IProfilePageLanguage> language;
    ASSERT_EQ(S_OK, editor.As(&language));
    // ENG is left out because the loop tests for a text that differs from the English one. Exact
    // wording is not compared; an empty label or one left in English is what fails here.
    for (const wchar_t* want :
         {L"CHS", L"CHT", L"CSY", L"DAN", L"DEU", L"ELL", L"ESL", L"ESP", L"FIN", L"FRA", L"HUN", L"ITA", L"JPN",
          L"KOR", L"NLD", L"NOR", L"PLK", L"PTB", L"PTG", L"RUS", L"SKY", L"SLV", L"SVE", L"THA", L"TRK"}) {
        BSTR code = SysAllocString(want);
        EXPECT_EQ(S_OK, language->SetCurrentLanguage(code)) << want;
        SysFreeString(code);
        BSTR current = nullptr;
        ASSERT_EQ(S_OK, language->GetCurrentLanguage(&current));
        EXPECT_STREQ(want, current);
        SysFreeString(current);
        char text[64] = {};
        GetDlgItemTextA(editor_window, IDC_EXPERT_MODE, text, sizeof(text));
        EXPECT_STRNE("Expert mode", text) << want;
        EXPECT_STRNE("", text) << want;
    }
    // Ends in English, the language of the labels that the other tests expect.
    BSTR code = SysAllocString(L"ENG");
    language->SetCurrentLanguage(code);
    SysFreeString(code);
}

// Returns -1 for a profile without the encoder interface, which can't be confused with the mode 6
// that the test below stores.
LONG RateModeOf(IUnknown* profile) {
    ComPtr<IProfileEncoderParams> avc;
    profile->QueryInterface(IID_IProfileEncoderParams, reinterpret_cast<void**>(avc.GetAddressOf()));
    LONG mode = -1;
    if (avc) avc->GetEncoderParam(ENCODER_PARAM_RATE_MODE, &mode);
    return mode;
}

// Reads a setting as a LONG whatever numeric type the variant holds: VariantChangeType converts it
// in place, so lVal is the valid member afterwards. An empty variant converts to 0.
LONG CapsOf(IUnknown* object, tagPREPROC_CAPS index) {
    ComPtr<IProfile> profile;
    object->QueryInterface(IID_IProfile, reinterpret_cast<void**>(profile.GetAddressOf()));
    VARIANT value;
    VariantInit(&value);
    profile->get_caps(index, &value);
    VariantChangeType(&value, &value, 0, VT_I4);
    return value.lVal;
}

// Works on a clone with mode 6. Rate Control must be the shown page, since the test is about a
// page being stored before its controls are refilled. The mask passed is the default one; the call
// is made for the rebuild that it causes.
TEST_F(Editor, StoresTheShownPageBeforeItRebuildsTheTree) {
    ComPtr<IUnknown> copy;
    ASSERT_EQ(S_OK, CollectionEntry(true)->Clone(copy.GetAddressOf()));
    ComPtr<IProfileEncoderParams> avc;
    copy->QueryInterface(IID_IProfileEncoderParams, reinterpret_cast<void**>(avc.GetAddressOf()));
    const LONG second_pass = 6;
    ASSERT_EQ(S_OK, avc->SetEncoderParam(ENCODER_PARAM_RATE_MODE, &second_pass));
    ClickExpert();
    ASSERT_EQ(S_OK, editor->put_Profile(copy.Get()));
    ASSERT_TRUE(test::SelectTreeItem(tree, "Rate Control"));
    // The mode list is refilled while the tree is built; the shown page has stored its choice first.
    ASSERT_EQ(S_OK, editor->put_Pages(0x3FFFF7FF));
    ComPtr<IUnknown> edited;
    ASSERT_EQ(S_OK, editor->get_Profile(edited.GetAddressOf()));
    EXPECT_EQ(second_pass, RateModeOf(edited.Get()));
}

TEST_F(Editor, KeepsATypedCropMarginThroughALanguageSwitchButNotIntoTheNextProfile) {
    ComPtr<IUnknown> first, second;
    ASSERT_EQ(S_OK, CollectionEntry(false)->Clone(first.GetAddressOf()));
    ASSERT_EQ(S_OK, CollectionEntry(true)->Clone(second.GetAddressOf()));
    // Read before the second profile is loaded, as the value that the margin typed for the first
    // one must not replace.
    const LONG second_top = CapsOf(second.Get(), PREPROC_CROP_UP);
    ClickExpert();
    ASSERT_EQ(S_OK, editor->put_Profile(first.Get()));
    ASSERT_TRUE(test::SelectTreeItem(tree, "Crop"));
    HWND top = test::FindDescendant(editor_window, IDC_CROP_TOP);
    ASSERT_TRUE(top);
    test::TypeText(top, "16");

    ComPtr<IProfilePageLanguage> language;
    ASSERT_EQ(S_OK, editor.As(&language));
    BSTR code = SysAllocString(L"ENG");
    ASSERT_EQ(S_OK, language->SetCurrentLanguage(code));
    SysFreeString(code);
    ComPtr<IUnknown> edited;
    ASSERT_EQ(S_OK, editor->get_Profile(edited.GetAddressOf()));
    EXPECT_EQ(16, CapsOf(edited.Get(), PREPROC_CROP_UP));

    // A margin typed while the Crop page shows stays with its profile when another one is loaded.
    ASSERT_TRUE(test::SelectTreeItem(tree, "Crop"));
    // The edit is looked up again, because the language switch may have replaced the window behind
    // `top`.
    test::TypeText(test::FindDescendant(editor_window, IDC_CROP_TOP), "32");
    ASSERT_EQ(S_OK, editor->put_Profile(second.Get()));
    // `edited` still holds the first copy, which has to be released before the pointer is
    // overwritten.
    ASSERT_EQ(S_OK, editor->get_Profile(edited.ReleaseAndGetAddressOf()));
    EXPECT_EQ(second_top, CapsOf(edited.Get(), PREPROC_CROP_UP));
}

TEST_F(Editor, AnnouncesATrackBarMovedByTheKeyboard) {
    ComPtr<IConnectionPoint> point = ChangeEvents();
    ASSERT_TRUE(point);
    ChangeCounter counter;
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, point->Advise(&counter, &cookie));
    HWND track = test::FindDescendant(editor_window, IDC_BITRATE_TRACK);
    ASSERT_TRUE(track);
    // No profile is loaded here and expert mode is off, so this is the track bar of the simple
    // page that the editor opens with.
    LRESULT before = SendMessageW(track, TBM_GETPOS, 0, 0);
    SendMessageW(track, WM_KEYDOWN, VK_RIGHT, 0);
    SendMessageW(track, WM_KEYUP, VK_RIGHT, 0);
    test::PumpMessages();
    EXPECT_NE(before, SendMessageW(track, TBM_GETPOS, 0, 0));
    // Key down and key up together must count as one change, not two.
    EXPECT_EQ(1, counter.changes);
    point->Unadvise(cookie);
}

// Last: every object of the module is gone, so the container could unload it.
TEST(EditorModule, CanUnloadOnceTheControlIsGone) {
    test::PumpMessages();
    CoFreeUnusedLibraries();
    // GetModuleHandleW adds no reference, so the check itself doesn't keep the module loaded.
    HMODULE module = GetModuleHandleW(L"QuovGui.dll");
    if (!module) return;  // already unloaded
    auto can_unload = Export<HRESULT(STDAPICALLTYPE*)()>(module, "DllCanUnloadNow");
    ASSERT_TRUE(can_unload);
    // S_OK means that no object or lock of the module is left; a reference leaked by an earlier
    // test would give S_FALSE.
    EXPECT_EQ(S_OK, can_unload());
}

}  // namespace
