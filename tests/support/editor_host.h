// The profile editor control created by its ProgID inside Wine's AtlAxWin container, for tests that drive its
// sub-pages through their real controls: load a profile, show a section, find the shown page and its controls, and
// read back what the editor hands out.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/com_ptr.h"
#include "profiles/profile_interfaces.h"
#include "resources/resource.h"
#include "resources/type_library.h"
#include "tests/pages/ui_driver.h"

namespace test {

using platform::ComPtr;

template <class Interface>
ComPtr<Interface> Query(IUnknown* object, REFIID iid) {
    ComPtr<Interface> answer;
    if (object) object->QueryInterface(iid, reinterpret_cast<void**>(answer.GetAddressOf()));
    return answer;
}

// A new collection's entry `index`, as its own copy.
inline ComPtr<IProfile> TemplateCopy(LONG index) {
    ComPtr<IEnumProfiles> collection;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_EnumProfiles, nullptr, CLSCTX_INPROC_SERVER, IID_IEnumProfiles,
                                     reinterpret_cast<void**>(collection.GetAddressOf())));
    ComPtr<IProfile> entry;
    if (collection) collection->get_Profile(index, entry.GetAddressOf());
    ComPtr<IUnknown> copy;
    if (entry) entry->Clone(copy.GetAddressOf());
    return Query<IProfile>(copy.Get(), IID_IProfile);
}

inline LONG TemplateCount() {
    ComPtr<IEnumProfiles> collection;
    CoCreateInstance(CLSID_EnumProfiles, nullptr, CLSCTX_INPROC_SERVER, IID_IEnumProfiles,
                     reinterpret_cast<void**>(collection.GetAddressOf()));
    LONG count = 0;
    if (collection) collection->get_count(&count);
    return count;
}

// The first template of the codec whose name is `name`, or of that codec when `name` is null.
inline ComPtr<IProfile> TemplateNamed(const wchar_t* name) {
    for (LONG index = 0; index < TemplateCount(); ++index) {
        ComPtr<IProfile> profile = TemplateCopy(index);
        BSTR text = nullptr;
        profile->get_name(&text);
        bool match = text && lstrcmpW(text, name) == 0;
        SysFreeString(text);
        if (match) return profile;
    }
    ADD_FAILURE() << "no template of that name";
    return {};
}

inline ConstraintsBlock LimitsOf(IProfile* profile) {
    ConstraintsBlock block{};
    if (auto limits = Query<IProfileConstraints>(profile, IID_IProfileConstraints)) limits->GetConstraints(&block);
    return block;
}

inline bool IsH264(IProfile* profile) { return LimitsOf(profile).permisions.bH264 != 0; }

inline orbu_params AvcParams(IProfile* profile) {
    orbu_params params{};
    if (auto encoder = Query<IProfileEncoderParams>(profile, IID_IProfileEncoderParams))
        encoder->GetEncoderParam(ENCODER_PARAM_BLOCK, &params);
    return params;
}

inline OrbuExtraParams AvcExtra(IProfile* profile) {
    OrbuExtraParams extra{};
    if (auto encoder = Query<IProfileEncoderParams>(profile, IID_IProfileEncoderParams))
        encoder->GetEncoderParam(ENCODER_PARAM_EXTRA, &extra);
    return extra;
}

inline void PutAvcParams(IProfile* profile, const orbu_params& params) {
    auto encoder = Query<IProfileEncoderParams>(profile, IID_IProfileEncoderParams);
    ASSERT_TRUE(encoder);
    encoder->SetEncoderParam(ENCODER_PARAM_BLOCK, &params);
}

inline OLE_IVRA_PARAMS Mpeg4Params(IProfile* profile) {
    OLE_IVRA_PARAMS params{};
    OLE_IVRA_PARAMS_PTR block = nullptr;
    if (SUCCEEDED(profile->get_params(&block)) && block) std::memcpy(&params, block, sizeof(params));
    CoTaskMemFree(block);
    return params;
}

inline void PutMpeg4Params(IProfile* profile, OLE_IVRA_PARAMS params) {
    profile->put_params(reinterpret_cast<OLE_IVRA_PARAMS_PTR>(&params));
}

// A preprocessor setting as a double (switches give -1 or 0).
inline double Cap(IProfile* profile, tagPREPROC_CAPS index) {
    VARIANT value;
    VariantInit(&value);
    profile->get_caps(index, &value);
    VariantChangeType(&value, &value, 0, VT_R8);
    double number = value.vt == VT_R8 ? value.dblVal : -12345;
    VariantClear(&value);
    return number;
}

inline void PutCap(IProfile* profile, tagPREPROC_CAPS index, double number) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R8;
    value.dblVal = number;
    profile->put_caps(index, value);
}

class EditorHost {
public:
    EditorHost() {
        static HMODULE atl = [] {
            HMODULE module = LoadLibraryW(L"atl.dll");
            if (module)
                reinterpret_cast<BOOL(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(module, "AtlAxWinInit")))();
            return module;
        }();
        m_atl = atl;
    }
    ~EditorHost() { Close(); }

    // Opens the editor with the expert tree (or the simple page).
    void Open(bool expert) {
        WritePrivateProfileStringA("VexaDigitalUI", "Expert", expert ? "1" : "0", "VexaDigital.ini");
        ASSERT_TRUE(m_atl);
        m_frame = CreateWindowExW(0, L"Static", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 700, 400, nullptr, nullptr,
                                  nullptr, nullptr);
        m_host = CreateWindowExA(0, "AtlAxWin", "VexaDigitalVideoEncoderUI.Vexa.ProfilePage", WS_CHILD | WS_VISIBLE, 10,
                                 10, 640, 320, m_frame, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_host);
        using GetControl = HRESULT(WINAPI*)(HWND, IUnknown**);
        ComPtr<IUnknown> control;
        ASSERT_EQ(S_OK, reinterpret_cast<GetControl>(reinterpret_cast<void*>(GetProcAddress(m_atl, "AtlAxGetControl")))(
                            m_host, control.GetAddressOf()));
        ASSERT_EQ(S_OK, control.As(&editor));
        auto window = Query<IOleWindow>(control.Get(), IID_IOleWindow);
        ASSERT_TRUE(window);
        ASSERT_EQ(S_OK, window->GetWindow(&m_editor));
        PumpMessages();
    }

    void Close() {
        editor.Reset();
        if (m_frame) DestroyWindow(m_frame);
        m_frame = m_host = m_editor = nullptr;
        PumpMessages();
    }

    void Load(IProfile* profile) {
        ASSERT_EQ(S_OK, editor->put_Profile(profile));
        PumpMessages();
    }

    // What the editor hands out now.
    ComPtr<IProfile> Read() {
        ComPtr<IUnknown> copy;
        EXPECT_EQ(S_OK, editor->get_Profile(copy.GetAddressOf()));
        return Query<IProfile>(copy.Get(), IID_IProfile);
    }

    // Shows the section with the tree text; the page shown before stores itself.
    void Show(const char* section) {
        ASSERT_TRUE(SelectTreeItem(Tree(), section)) << section;
        PumpMessages();
    }

    HWND Tree() const { return GetDlgItem(m_editor, IDC_PAGE_TREE); }
    HWND EditorWindow() const { return m_editor; }

    // The sub-page now shown in the editor's frame.
    HWND ShownPage() const { return ShownChild(GetDlgItem(m_editor, IDC_PAGE_FRAME)); }
    // The mode page now shown inside the shown rate-control page.
    HWND ShownModePage() const { return ShownChild(GetDlgItem(ShownPage(), IDC_AVC_MODE_FRAME)); }
    HWND Control(int id) const { return GetDlgItem(ShownPage(), id); }
    HWND ModeControl(int id) const { return GetDlgItem(ShownModePage(), id); }

    static HWND ShownChild(HWND parent) {
        for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) return child;
        return nullptr;
    }

    ComPtr<IProfilePage> editor;

private:
    HMODULE m_atl = nullptr;
    HWND m_frame = nullptr, m_host = nullptr, m_editor = nullptr;
};

// Leaves a text in an edit as the user does: typed, then the focus moves on.
inline void Type(HWND edit, const char* text) {
    SetFocus(edit);
    SetWindowTextA(edit, text);
    SetFocus(GetParent(edit));
    PumpMessages();
}

inline std::string Text(HWND window) {
    char text[512] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

inline bool Shown(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }
inline bool Enabled(HWND window) { return IsWindowEnabled(window) != FALSE; }

}  // namespace test
