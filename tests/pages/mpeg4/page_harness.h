// Sub-pages under test: the page data, a visible top-level window that hosts the pages as the editor's frame does
// and counts their change notifications, and a driver for the message boxes and file dialogs that a page opens.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pages/base_property_page.h"
#include "pages/profile_sub_page.h"
#include "profiles/template_record.h"

class PageHarness {
public:
    PageHarness();
    ~PageHarness();
    PageHarness(const PageHarness&) = delete;
    PageHarness& operator=(const PageHarness&) = delete;

    CBasePropertyPage& Data() { return *m_data; }
    HWND Host() const { return m_host; }

    // Constructs the page with the page data, creates its window in the host, shows and enables it.
    template <class Page>
    Page& Open() {
        auto page = std::make_unique<Page>(m_data.get());
        Page& opened = *page;
        Adopt(std::move(page));
        return opened;
    }

    static void Load(CProfileSubPageBase& page) { SendMessageW(page.Window(), WM_PAGE_EXCHANGE, PAGE_LOAD, 0); }
    static void Store(CProfileSubPageBase& page) { SendMessageW(page.Window(), WM_PAGE_EXCHANGE, PAGE_STORE, 0); }

    // Runs the queued messages and answers how many change notifications reached the host since the last call.
    int TakeChanges();

    // The page data of a profile made from `record`, with the default matrices.
    void UseTemplate(const TemplateRecord& record);

    // Types into an edit through the keyboard focus and moves the focus on, as a user does.
    static void TypeAndLeave(CProfileSubPageBase& page, int edit, const char* text);
    static void SetText(CProfileSubPageBase& page, int edit, const char* text);
    static std::string Text(CProfileSubPageBase& page, int control);
    // Clicks a button as the keyboard would: the button sends BN_CLICKED to its page.
    static void Click(CProfileSubPageBase& page, int button);
    // Selects a list item as a user does: the page receives CBN_SELCHANGE.
    static void Choose(CProfileSubPageBase& page, int combo, int index);
    static bool IsShown(HWND window) { return IsWindowVisible(window) != FALSE; }

private:
    void Adopt(std::unique_ptr<CProfileSubPageBase> page);

    std::unique_ptr<CBasePropertyPage> m_data;
    std::vector<std::unique_ptr<CProfileSubPageBase>> m_pages;
    HWND m_host = nullptr;
};

// Acts on the modal dialogs that the thread opens while it lives, one step per dialog in the order they appear.
class ModalDriver {
public:
    using Step = std::function<void(HWND dialog)>;
    explicit ModalDriver(std::vector<Step> steps);
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // The steps that have run.
    size_t Done() const { return m_next; }
    // The texts of every static control and of the caption, one line each.
    const std::vector<std::wstring>& Seen() const { return m_seen; }

    // Steps: type a path into a file dialog and press OK; press one button of a dialog.
    static Step ChooseFile(const std::wstring& path);
    static Step Press(int button);

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
    void Poll();

    std::vector<Step> m_steps;
    size_t m_next = 0;
    std::vector<HWND> m_handled;
    std::vector<std::wstring> m_seen;
    UINT_PTR m_timer = 0;
};

// A folder of its own under the temporary folder, removed with its files.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    std::wstring Path(const wchar_t* name) const { return m_path + L"\\" + name; }

private:
    std::wstring m_path;
};

std::string ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const std::string& bytes);
