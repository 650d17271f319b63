// Every dialog of the module opened in every language of the dictionary, under that language's ANSI code page and
// with the dialog's own font: each static text, check box, radio button, push button and group box must show its
// whole text. A program run covers the languages of the system's code page; CTest runs it once under each.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "examples/page_host/page_windows.h"
#include "examples/page_host/property_frame.h"
#include "platform/com_ptr.h"
#include "profiles/profile_interfaces.h"
#include "resources/resource.h"
#include "resources/type_library.h"
#include "tests/pages/ui_driver.h"
#include "tests/support/stand_in_encoder.h"
#include "tests/support/stand_in_filter.h"
#include "tests/support/stand_in_muxer.h"

namespace {

using platform::ComPtr;

// The dictionary's languages and English, with the ANSI code page that Windows gives each.
struct LanguageRun {
    const char* code;
    UINT code_page;
};

constexpr LanguageRun kLanguages[] = {
    {"ENG", 1252}, {"DAN", 1252}, {"DEU", 1252}, {"ESL", 1252}, {"ESP", 1252}, {"FIN", 1252}, {"FRA", 1252},
    {"ITA", 1252}, {"NLD", 1252}, {"NOR", 1252}, {"PTB", 1252}, {"PTG", 1252}, {"SVE", 1252}, {"CSY", 1250},
    {"HUN", 1250}, {"PLK", 1250}, {"SKY", 1250}, {"SLV", 1250}, {"RUS", 1251}, {"ELL", 1253}, {"TRK", 1254},
    {"JPN", 932},  {"CHS", 936},  {"KOR", 949},  {"CHT", 950},  {"THA", 874},
};

struct DialogName {
    int id;
    const char* name;
};

#define DIALOG(id) \
    { id, #id }
// Every dialog template of the module; the test opens each at least once.
constexpr DialogName kDialogs[] = {
    DIALOG(IDD_VIDEO_PROFILES),
    DIALOG(IDD_NEW_PROFILE),
    DIALOG(IDD_PROFILE_PAGE),
    DIALOG(IDD_PROFILE_GENERAL),
    DIALOG(IDD_ENCODER),
    DIALOG(IDD_PREPROCESSOR),
    DIALOG(IDD_DEINTERLACE),
    DIALOG(IDD_CROP),
    DIALOG(IDD_RESIZE),
    DIALOG(IDD_ASPECT_RATIO),
    DIALOG(IDD_FRAME_RATE),
    DIALOG(IDD_AVC_ENCODER),
    DIALOG(IDD_AVC_INTRO),
    DIALOG(IDD_AVC_RATE_CONTROL),
    DIALOG(IDD_AVC_GENERAL),
    DIALOG(IDD_AVC_TOOLS),
    DIALOG(IDD_AVC_VISUAL),
    DIALOG(IDD_AVC_QUANTIZER_MODE),
    DIALOG(IDD_AVC_AVERAGE_MODE),
    DIALOG(IDD_AVC_FIRST_PASS_MODE),
    DIALOG(IDD_AVC_ANALYSIS_MODE),
    DIALOG(IDD_AVC_SECOND_PASS_MODE),
    DIALOG(IDD_MPEG4_ENCODER),
    DIALOG(IDD_ENCODING_METHOD),
    DIALOG(IDD_QUALITY_SPEED),
    DIALOG(IDD_MPEG4_QUANTIZER_MODE),
    DIALOG(IDD_MPEG4_CONSTANT_BITRATE_MODE),
    DIALOG(IDD_MPEG4_AVERAGE_BITRATE_MODE),
    DIALOG(IDD_MPEG4_FIRST_PASS_MODE),
    DIALOG(IDD_MPEG4_ANALYSIS_PASS_MODE),
    DIALOG(IDD_MPEG4_SECOND_PASS_MODE),
    DIALOG(IDD_MPEG4_ADVANCED),
    DIALOG(IDD_ERROR_RESILIENCE),
    DIALOG(IDD_KEYFRAMES),
    DIALOG(IDD_COMPATIBILITY),
    DIALOG(IDD_MATRICES),
    DIALOG(IDD_INTRA_MATRIX),
    DIALOG(IDD_INTER_MATRIX),
    DIALOG(IDD_VIDEO_DYN_CTL),
    DIALOG(IDD_DYN_CTL),
    DIALOG(IDD_CHAPTERS),
    DIALOG(IDD_MUXER_STATUS),
    DIALOG(IDD_ABOUT),
};
#undef DIALOG

// The status pages' refresh timers.
constexpr UINT_PTR kEncoderTimer = 3965;
constexpr UINT_PTR kPinTimer = 1;

HMODULE ModuleWithDialogs() { return GetModuleHandleW(L"QuovGui.dll"); }

// The control identifiers of a DLGTEMPLATEEX, in template order; the low word, as a window's id holds it.
std::vector<WORD> TemplateControlIds(HMODULE module, int id) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));  // RT_DIALOG
    if (!found) return {};
    const auto* words = static_cast<const WORD*>(LockResource(LoadResource(module, found)));
    if (!words || words[1] != 0xFFFF) return {};  // not an extended template
    auto skip_text_or_ordinal = [](const WORD* at) {
        if (*at == 0xFFFF) return at + 2;
        while (*at) ++at;
        return at + 1;
    };
    auto align = [](const WORD* at) {
        return reinterpret_cast<const WORD*>((reinterpret_cast<UINT_PTR>(at) + 3) & ~UINT_PTR{3});
    };
    // dlgVer, signature, helpID, exStyle, style, cDlgItems, x, y, cx, cy
    const DWORD style = *reinterpret_cast<const DWORD*>(words + 6);
    const WORD count = words[8];
    const WORD* at = words + 13;
    at = skip_text_or_ordinal(at);  // menu
    at = skip_text_or_ordinal(at);  // class
    at = skip_text_or_ordinal(at);  // title
    // size, weight, italic, charset and face; DS_SHELLFONT includes DS_SETFONT
    if (style & DS_SETFONT) at = skip_text_or_ordinal(at + 3);
    std::vector<WORD> ids;
    for (WORD item = 0; item < count; ++item) {
        at = align(at);
        // helpID, exStyle, style, x, y, cx, cy, id
        ids.push_back(static_cast<WORD>(*reinterpret_cast<const DWORD*>(at + 10)));
        at = skip_text_or_ordinal(at + 12);                                               // class
        at = skip_text_or_ordinal(at);                                                    // title
        at = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(at + 1) + *at);  // creation data
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The controls that a window was made from: its children, less the dialogs and hosts the pages add at run time.
std::vector<WORD> WindowControlIds(HWND window) {
    std::vector<WORD> ids;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const std::string kind = ClassOf(child);
        if (kind == "#32770" || kind.starts_with("AtlAxWin")) continue;
        ids.push_back(static_cast<WORD>(GetDlgCtrlID(child)));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::string Utf8(const std::wstring& text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(length > 0 ? length - 1 : 0, '\0');
    if (length > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), length, nullptr, nullptr);
    return out;
}

std::wstring WindowText(HWND window) {
    std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
    text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
    return text;
}

// How a control lays out its text: the room it leaves beside its frame or box, and the DrawText flags it uses.
struct TextRoom {
    const char* kind;
    int reserved_width;
    UINT format;
};

// A control that shows a text of its own, or null for any other.
bool RoomFor(HWND control, HDC dc, TextRoom& room) {
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    const std::string kind = ClassOf(control);
    if (kind == "Static") {
        const LONG type = style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP)
            return false;
        const bool wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
        room = {"static", 0,
                UINT(DT_EXPANDTABS) | (wraps ? DT_WORDBREAK : DT_SINGLELINE) | (style & SS_NOPREFIX ? DT_NOPREFIX : 0)};
        return true;
    }
    if (kind != "Button") return false;
    const UINT lines = style & BS_MULTILINE ? DT_WORDBREAK : DT_SINGLELINE;
    switch (style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: {
            // The box is 13 pixels at 96 dots per inch; its text begins half a digit's width after it.
            SIZE digit{};
            GetTextExtentPoint32W(dc, L"0", 1, &digit);
            const int box = 12 * GetDeviceCaps(dc, LOGPIXELSX) / 96 + 1;
            const bool radio = (style & BS_TYPEMASK) == BS_RADIOBUTTON || (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
            room = {radio ? "radio button" : "check box", box + digit.cx / 2, lines};
            return true;
        }
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            // The text lies inside the button's raised edge on either side.
            room = {"push button", 2 * (GetSystemMetrics(SM_CXEDGE) + 1), lines};
            return true;
        case BS_GROUPBOX: {
            // The caption sits in the top line of the frame, a character in from either end.
            TEXTMETRICW metrics{};
            GetTextMetricsW(dc, &metrics);
            room = {"group box", 2 * metrics.tmAveCharWidth, DT_SINGLELINE};
            return true;
        }
        default: return false;
    }
}

class FitCheck {
public:
    explicit FitCheck(const char* language) : m_language(language) {
        for (const DialogName& dialog : kDialogs)
            m_templates.push_back({dialog, TemplateControlIds(ModuleWithDialogs(), dialog.id)});
    }

    // Measures every shown control with a text under `root`, the root's own when it is a dialog.
    void Measure(HWND root) {
        MeasureChildrenOf(root);
        EnumChildWindows(
            root,
            [](HWND child, LPARAM self) -> BOOL {
                reinterpret_cast<FitCheck*>(self)->MeasureChildrenOf(child);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(this));
    }

    const std::set<std::string>& Faults() const { return m_faults; }

    std::vector<std::string> DialogsNotSeen() const {
        std::vector<std::string> names;
        for (const auto& entry : m_templates)
            if (!m_seen.count(entry.dialog.id)) names.push_back(entry.dialog.name);
        return names;
    }

    std::set<std::string> unknown_dialogs;

private:
    struct Template {
        DialogName dialog;
        std::vector<WORD> ids;
    };

    // Pages that the editor keeps hidden count too: a control shows its text wherever its dialog is shown.
    void MeasureChildrenOf(HWND window) {
        if (ClassOf(window) != "#32770") return;
        const std::string dialog = DialogOf(window);
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) MeasureControl(dialog, child);
    }

    // The templates whose controls the window holds; templates with the same controls share a window.
    std::string DialogOf(HWND window) {
        const std::vector<WORD> ids = WindowControlIds(window);
        std::string names;
        for (const auto& entry : m_templates) {
            if (entry.ids != ids) continue;
            m_seen.insert(entry.dialog.id);
            names += (names.empty() ? "" : " or ") + std::string(entry.dialog.name);
        }
        if (names.empty()) {
            names = "a dialog of controls";
            for (WORD id : ids) names += " " + std::to_string(id);
            unknown_dialogs.insert(names);
        }
        return names;
    }

    void MeasureControl(const std::string& dialog, HWND control) {
        const std::wstring text = WindowText(control);
        if (text.empty()) return;
        HDC dc = GetDC(control);
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
        HGDIOBJ previous = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
        TextRoom room{};
        if (RoomFor(control, dc, room)) {
            RECT client{};
            GetClientRect(control, &client);
            const int width = client.right - room.reserved_width;
            // A text that may wrap is judged on its lines where the control holds two or more; elsewhere a wrapped
            // line would fall below the control, so the text must fit on one.
            TEXTMETRICW metrics{};
            GetTextMetricsW(dc, &metrics);
            const bool lines = (room.format & DT_WORDBREAK) && client.bottom >= 2 * metrics.tmHeight;
            const UINT format =
                (room.format & ~(DT_WORDBREAK | DT_SINGLELINE)) | (lines ? DT_WORDBREAK : DT_SINGLELINE);
            RECT needed{0, 0, std::max(width, 1), 0};
            DrawTextW(dc, text.c_str(), -1, &needed, format | DT_CALCRECT);
            if (needed.right > width || (lines && needed.bottom > client.bottom)) {
                char line[160];
                if (lines)
                    std::snprintf(line, sizeof line, "%s, %s, %s %d: needs %ld x %ld pixels, has %d x %ld: \"",
                                  m_language, dialog.c_str(), room.kind, GetDlgCtrlID(control), needed.right,
                                  needed.bottom, width, client.bottom);
                else
                    std::snprintf(line, sizeof line, "%s, %s, %s %d: needs %ld pixels, has %d: \"", m_language,
                                  dialog.c_str(), room.kind, GetDlgCtrlID(control), needed.right, width);
                m_faults.insert(line + Utf8(text) + "\"");
            }
        }
        SelectObject(dc, previous);
        ReleaseDC(control, dc);
    }

    const char* m_language;
    std::vector<Template> m_templates;
    std::set<int> m_seen;
    std::set<std::string> m_faults;
};

std::vector<HTREEITEM> TreeItems(HWND tree) {
    std::vector<HTREEITEM> items;
    std::vector<HTREEITEM> pending{TreeView_GetRoot(tree)};
    while (!pending.empty()) {
        HTREEITEM item = pending.back();
        pending.pop_back();
        for (; item; item = TreeView_GetNextSibling(tree, item)) {
            items.push_back(item);
            TreeView_Expand(tree, item, TVE_EXPAND);
            if (HTREEITEM child = TreeView_GetChild(tree, item)) pending.push_back(child);
        }
    }
    return items;
}

HWND ShownChild(HWND parent) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child)) return child;
    return nullptr;
}

void Choose(HWND list, int index) {
    SendMessageW(list, CB_SETCURSEL, index, 0);
    SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    test::PumpMessages();
}

FitCheck* g_check = nullptr;

// Runs inside the pages' modal loops: the question before a profile switch is answered No (the walk's mode changes
// are edits), and the New Profile dialog is measured and cancelled.
void CALLBACK AnswerModalWindows(HWND, UINT, UINT_PTR, DWORD) {
    if (HWND question = ShownDialogWith(IDNO)) {
        PostMessageW(question, WM_COMMAND, IDNO, 0);
    } else if (HWND dialog = ShownDialogWith(IDC_NEW_NAME)) {
        g_check->Measure(dialog);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
}

// Every section of the editor's tree for the chosen profile, and every mode of a section with mode pages.
void WalkEditor(FitCheck& check, HWND page, HWND editor) {
    check.Measure(page);
    HWND tree = GetDlgItem(editor, IDC_PAGE_TREE);
    for (HTREEITEM item : TreeItems(tree)) {
        TreeView_SelectItem(tree, item);
        test::PumpMessages();
        HWND section = ShownChild(GetDlgItem(editor, IDC_PAGE_FRAME));
        if (!section) continue;
        check.Measure(section);
        HWND modes = ModeList(section);
        const int count = modes ? static_cast<int>(SendMessageW(modes, CB_GETCOUNT, 0, 0)) : 0;
        for (int mode = 0; mode < count; ++mode) {
            Choose(modes, mode);
            check.Measure(section);
        }
    }
}

// The chooser over a stand-in filter: simple and expert mode, an MPEG-4 and an H.264 profile each, and New.
void WalkChooser(FitCheck& check) {
    auto filter = test::StandInFilter::Create();
    IUnknown* objects[] = {static_cast<IEncoderProfile*>(filter.Get())};
    const CLSID pages[] = {CLSID_VideoProfilesPage};
    PropertyFrame frame;
    ASSERT_EQ(S_OK, frame.Open(L"Properties", objects, pages));
    test::PumpMessages();
    HWND page = frame.PageWindow();
    ASSERT_TRUE(page);
    HWND list = GetDlgItem(page, IDC_PROFILE_LIST);
    HWND editor = GetWindow(GetDlgItem(page, IDC_EDITOR_FRAME), GW_CHILD);
    ASSERT_TRUE(list && editor);
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, AnswerModalWindows);

    // One profile of each codec: the H.264 templates carry "AVC" in their names.
    std::vector<int> profiles;
    const int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (bool avc : {false, true}) {
        for (int index = 0; index < count; ++index) {
            char name[256] = {};
            SendMessageA(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(name));
            if ((strstr(name, "AVC") != nullptr) == avc) {
                profiles.push_back(index);
                break;
            }
        }
    }
    EXPECT_EQ(2u, profiles.size()) << "no profile of one codec";

    HWND expert = GetDlgItem(editor, IDC_EXPERT_MODE);
    for (bool expert_mode : {false, true}) {
        if ((IsDlgButtonChecked(editor, IDC_EXPERT_MODE) == BST_CHECKED) != expert_mode)
            SendMessageW(expert, BM_CLICK, 0, 0);
        test::PumpMessages();
        for (int index : profiles) {
            Choose(list, index);
            WalkEditor(check, page, editor);
        }
    }
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_NEW_PROFILE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_NEW_PROFILE)));
    KillTimer(nullptr, timer);
    frame.Close(IDCANCEL);
}

// A status page over its filter, after one refresh of its timer.
void WalkStatusPage(FitCheck& check, const CLSID& clsid, IUnknown* object, UINT_PTR refresh_timer) {
    IUnknown* objects[] = {object};
    PropertyFrame frame;
    ASSERT_EQ(S_OK, frame.Open(L"Properties", objects, std::span(&clsid, 1)));
    test::PumpMessages();
    HWND page = frame.PageWindow();
    ASSERT_TRUE(page);
    if (refresh_timer) {
        SendMessageW(page, WM_TIMER, refresh_timer, 0);
        EnumChildWindows(
            page,
            [](HWND child, LPARAM timer) -> BOOL {
                if (ClassOf(child) == "#32770") SendMessageW(child, WM_TIMER, timer, 0);
                return TRUE;
            },
            static_cast<LPARAM>(refresh_timer));
    }
    test::PumpMessages();
    check.Measure(page);
    frame.Close(IDCANCEL);
}

void WalkStatusPages(FitCheck& check) {
    auto encoder = test::StandInEncoder::Create();
    auto muxer = test::StandInMuxer::Create({
        {L"Video", PINDIR_INPUT, true, false, 90'125, 5'368'709'120ull, 25, 180'000},
        {L"Output", PINDIR_OUTPUT, true, false, 230'750, 5'464'709'120ull, 72, 188'000},
    });
    muxer->chapters = {{0, L"Opening"}, {36'000'000'000, L"Night falls"}};
    IUnknown* filter = static_cast<IBaseFilter*>(muxer.Get());
    WalkStatusPage(check, CLSID_VideoDynCtlPage, encoder.Get(), kEncoderTimer);
    WalkStatusPage(check, CLSID_MuxerDynCtrl, filter, kPinTimer);
    WalkStatusPage(check, CLSID_MuxerChapterPage, filter, 0);
    WalkStatusPage(check, CLSID_CVexaDigitalAboutPage, filter, 0);
}

// Chooses the module's language as a host does; every dialog opened afterwards speaks it.
void ChooseLanguage(const char* code) {
    ComPtr<IProfilePageLanguage> language;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ProfilePage, nullptr, CLSCTX_INPROC_SERVER, IID_IProfilePageLanguage,
                                     reinterpret_cast<void**>(language.GetAddressOf())));
    std::wstring wide(code, code + strlen(code));
    BSTR text = SysAllocString(wide.c_str());
    ASSERT_EQ(S_OK, language->SetCurrentLanguage(text));
    SysFreeString(text);
    BSTR chosen = nullptr;
    ASSERT_EQ(S_OK, language->GetCurrentLanguage(&chosen));
    const bool taken = chosen && wide == chosen;
    SysFreeString(chosen);
    ASSERT_TRUE(taken) << code << " was not selected";
}

class TextFit : public ::testing::TestWithParam<LanguageRun> {};

TEST_P(TextFit, EveryTextFitsItsControl) {
    const LanguageRun& run = GetParam();
    WritePrivateProfileStringA("VexaDigitalUI", "Expert", "0", "VexaDigital.ini");
    ChooseLanguage(run.code);
    if (HasFatalFailure()) return;
    FitCheck check(run.code);
    g_check = &check;
    WalkChooser(check);
    WalkStatusPages(check);
    g_check = nullptr;

    std::string faults;
    for (const std::string& fault : check.Faults()) faults += "\n  " + fault;
    EXPECT_TRUE(check.Faults().empty()) << check.Faults().size() << " texts do not fit:" << faults;
    std::string missing;
    for (const std::string& name : check.DialogsNotSeen()) missing += " " + name;
    EXPECT_TRUE(missing.empty()) << "never opened:" << missing;
    std::string unknown;
    for (const std::string& name : check.unknown_dialogs) unknown += "\n  " + name;
    EXPECT_TRUE(unknown.empty()) << "windows that match no template:" << unknown;
}

// Each language is judged under its own code page, so a run takes the languages of the code page it finds.
std::vector<LanguageRun> LanguagesOfThisCodePage() {
    std::vector<LanguageRun> runs;
    std::copy_if(std::begin(kLanguages), std::end(kLanguages), std::back_inserter(runs),
                 [](const LanguageRun& run) { return run.code_page == GetACP(); });
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFit, ::testing::ValuesIn(LanguagesOfThisCodePage()),
                         [](const ::testing::TestParamInfo<LanguageRun>& language) { return language.param.code; });

TEST(TextFitRun, CoversALanguageOfTheSystemCodePage) {
    EXPECT_TRUE(std::any_of(std::begin(kLanguages), std::end(kLanguages),
                            [](const LanguageRun& run) { return run.code_page == GetACP(); }))
        << "code page " << GetACP();
}

TEST(TextFitRun, KnowsEveryDialogOfTheModule) {
    ComPtr<IUnknown> collection;  // loads the module
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_EnumProfiles, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(collection.GetAddressOf())));
    std::set<int> ids;
    EnumResourceNamesW(
        ModuleWithDialogs(), MAKEINTRESOURCEW(5),
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) -> BOOL {
            if (IS_INTRESOURCE(name)) reinterpret_cast<std::set<int>*>(found)->insert(LOWORD(name));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&ids));
    std::set<int> listed;
    for (const DialogName& dialog : kDialogs) listed.insert(dialog.id);
    EXPECT_EQ(ids, listed);
}

}  // namespace
