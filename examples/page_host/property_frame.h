// A small property frame: the pages of one set of objects on tabs, with OK, Cancel and Apply. It creates each page
// by its class, is the pages' site, enables Apply while a page is dirty, and applies the dirty pages on OK.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <span>
#include <vector>

#include "platform/com_ptr.h"

class PropertyFrame final : public IPropertyPageSite {
public:
    PropertyFrame() = default;
    ~PropertyFrame();
    PropertyFrame(const PropertyFrame&) = delete;
    PropertyFrame& operator=(const PropertyFrame&) = delete;

    // Creates the frame's window with the pages for `objects`; a page that cannot be made is left out.
    HRESULT Open(const wchar_t* caption, std::span<IUnknown* const> objects, std::span<const CLSID> pages);
    // Runs the frame until OK or Cancel closes it, and answers which.
    int Run();
    // Applies every dirty page, as the Apply button does.
    void ApplyPages();
    // Ends Run with `result`, deactivating and releasing the pages.
    void Close(int result);

    HWND Window() const { return m_window; }
    // The window of the page shown on the tab.
    HWND PageWindow() const;
    void SelectTab(int index);

    // IPropertyPageSite; the frame lives on its creator's stack or heap, so counting is a formality.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP OnStatusChange(DWORD flags) override;
    STDMETHODIMP GetLocaleID(LCID* locale) override;
    STDMETHODIMP GetPageContainer(IUnknown** container) override;
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

    static constexpr int kApplyButton = 0x3021;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void Layout();
    RECT PageArea() const;

    struct Page {
        platform::ComPtr<IPropertyPage> page;
        SIZE size;
    };
    std::vector<Page> m_pages;
    HWND m_window = nullptr, m_tabs = nullptr, m_ok = nullptr, m_cancel = nullptr, m_apply = nullptr;
    int m_current = -1;
    int m_result = 0;
    bool m_closed = false;
};
