// The property page that a property frame shows on one of its tabs: a child dialog from a template, the page
// site, the objects that the frame hands over, and the dirty state that enables the frame's Apply button.
//
//     class CAboutPage : public platform::PropertyPage<CAboutPage> {
//     public:
//         CAboutPage() : PropertyPage(IDD_ABOUT, IDS_ABOUT_TITLE, IDS_ABOUT_HELP_FILE, IDS_ABOUT_DOC) {}
//     private:
//         bool ProcessWindowMessage(UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
//     };
//
// A page with something to send overrides Apply; the default only marks the page clean.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <vector>

#include "platform/com_object.h"
#include "platform/dialog.h"
#include "platform/task_memory.h"

namespace platform {

// What every page shares, apart from the object root.
class PropertyPageCore : public Dialog {
protected:
    PropertyPageCore(UINT template_id, UINT title, UINT help_file, UINT doc_string)
        : Dialog(template_id), m_title(title), m_help_file(help_file), m_doc_string(doc_string) {}

    HRESULT SetPageSite(IPropertyPageSite* site);
    HRESULT Activate(HWND parent, LPCRECT rect, BOOL modal);
    HRESULT Deactivate();
    HRESULT GetPageInfo(PROPPAGEINFO* info);
    HRESULT SetObjects(ULONG count, IUnknown** objects);
    HRESULT Show(UINT command);
    HRESULT Move(LPCRECT rect);
    HRESULT TranslateAccelerator(MSG* message);

public:
    // Tells the site when the state changes, so that the frame enables or disables Apply.
    void SetDirty(bool dirty);
    bool IsDirty() const { return m_dirty; }
    const std::vector<ComPtr<IUnknown>>& Objects() const { return m_objects; }
    IPropertyPageSite* PageSite() const { return m_site.Get(); }

private:
    UINT m_title, m_help_file, m_doc_string;
    ComPtr<IPropertyPageSite> m_site;
    std::vector<ComPtr<IUnknown>> m_objects;
    bool m_dirty = false;
};

template <class Class, class... More>
class PropertyPage : public ComObject<Class, IPropertyPage, More...>, public PropertyPageCore {
public:
    using PropertyPageCore::PropertyPageCore;

    STDMETHODIMP SetPageSite(IPropertyPageSite* site) override {
        return Guard([&] { return PropertyPageCore::SetPageSite(site); });
    }
    STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL modal) override {
        return Guard([&] { return PropertyPageCore::Activate(parent, rect, modal); });
    }
    STDMETHODIMP Deactivate() override {
        return Guard([&] { return PropertyPageCore::Deactivate(); });
    }
    STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override {
        return Guard([&] { return PropertyPageCore::GetPageInfo(info); });
    }
    STDMETHODIMP SetObjects(ULONG count, IUnknown** objects) override {
        return Guard([&] { return PropertyPageCore::SetObjects(count, objects); });
    }
    STDMETHODIMP Show(UINT command) override {
        return Guard([&] { return PropertyPageCore::Show(command); });
    }
    STDMETHODIMP Move(LPCRECT rect) override {
        return Guard([&] { return PropertyPageCore::Move(rect); });
    }
    STDMETHODIMP IsPageDirty() override { return IsDirty() ? S_OK : S_FALSE; }
    STDMETHODIMP Apply() override {
        SetDirty(false);
        return S_OK;
    }
    STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG* message) override {
        return Guard([&] { return PropertyPageCore::TranslateAccelerator(message); });
    }
};

}  // namespace platform
