#include "pages/status/muxer_chapter_page.h"

#include <commctrl.h>

#include <cstdio>

#include "pages/labels.h"
#include "pages/status/report_list.h"
#include "platform/bstr.h"
#include "resources/resource.h"

namespace {

constexpr Label kLabels[] = {{IDC_CHAPTER_INSERT, IDS_INSERT}, {IDC_CHAPTER_DELETE, IDS_DELETE}};
constexpr ReportColumn kColumns[] = {{IDS_CHAPTER_TIME, 80}, {IDS_CHAPTER_TEXT, 210}};
// Without a chapter interface nothing on the page can be used.
constexpr int kControls[] = {IDC_CHAPTER_LIST, IDC_CHAPTER_HOURS,  IDC_CHAPTER_MINUTES, IDC_CHAPTER_SECONDS,
                             IDC_CHAPTER_NAME, IDC_CHAPTER_INSERT, IDC_CHAPTER_DELETE};
constexpr int kTimeFields[] = {IDC_CHAPTER_HOURS, IDC_CHAPTER_MINUTES, IDC_CHAPTER_SECONDS};

constexpr LONGLONG kUnitsPerMillisecond = 10'000;
constexpr ULONGLONG kUnitsPerSecond = 10'000'000;
constexpr int kChapterTextLength = 255;  // with its terminating NUL

}  // namespace

CMuxerChapterPage::CMuxerChapterPage()
    : PropertyPage(IDD_CHAPTERS, IDS_CHAPTERS_TITLE, IDS_CHAPTERS_HELP_FILE, IDS_CHAPTERS_DOC) {}

CMuxerChapterPage::~CMuxerChapterPage() { DestroyWindow(); }

STDMETHODIMP CMuxerChapterPage::SetObjects(ULONG count, IUnknown** objects) {
    return platform::Guard([&] {
        // Every call replaces the multiplexer: the page never edits one that the frame no longer names.
        m_spChapters.Reset();
        if (count >= 1 && objects && objects[0])
            objects[0]->QueryInterface(__uuidof(IMuxerChapters), reinterpret_cast<void**>(m_spChapters.GetAddressOf()));
        return PropertyPage::SetObjects(count, objects);
    });
}

std::string CMuxerChapterPage::FormatChapterTime(LONGLONG time) {
    LONGLONG ms = time / kUnitsPerMillisecond;
    if (ms < 0) return "??:??:??:??";
    LONGLONG s = ms / 1000, m = s / 60;
    char text[48];
    std::snprintf(text, sizeof text, "%01lld:%02d:%02d.%03d", m / 60, static_cast<int>(m % 60),
                  static_cast<int>(s % 60), static_cast<int>(ms % 1000));
    return text;
}

bool CMuxerChapterPage::ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog();
            result = TRUE;
            return true;
        case WM_COMMAND: {
            static constexpr platform::CommandHandler<CMuxerChapterPage> kCommands[] = {
                {IDC_CHAPTER_INSERT, BN_CLICKED, &CMuxerChapterPage::OnInsert},
                {IDC_CHAPTER_DELETE, BN_CLICKED, &CMuxerChapterPage::OnDelete},
            };
            if (!platform::DispatchCommand(*this, wparam, kCommands)) return false;
            result = 0;
            return true;
        }
        case WM_STYLECHANGING: result = platform::OnStyleChanging(wparam, lparam); return true;
        default: return false;
    }
}

void CMuxerChapterPage::OnInitDialog() {
    platform::SetDefaultGuiFont(m_hWnd);
    SetLabels(m_hWnd, kLabels);
    m_list = Item(IDC_CHAPTER_LIST);
    MakeReportList(m_list, kColumns);
    if (!m_spChapters)
        for (int id : kControls) EnableWindow(Item(id), FALSE);
    ClearEntry();
    RefreshChapterList();
}

void CMuxerChapterPage::ClearEntry() {
    for (int id : kTimeFields) SetDlgItemInt(m_hWnd, id, 0, FALSE);
    SetDlgItemTextA(m_hWnd, IDC_CHAPTER_NAME, "");
}

void CMuxerChapterPage::RefreshChapterList() {
    if (!m_spChapters) return;
    SendMessageA(m_list, LVM_DELETEALLITEMS, 0, 0);
    LONG count = 0;
    m_spChapters->GetChapterCount(&count);
    for (LONG index = 0; index < count; ++index) {
        LONGLONG time = 0;
        platform::Bstr text;
        m_spChapters->GetChapter(index, &time, text.Receive());
        int row = InsertRow(m_list, index, FormatChapterTime(time).c_str());
        if (row >= 0 && text) SetCell(m_list, row, 1, AnsiText(text.Get()).c_str());
    }
}

void CMuxerChapterPage::OnInsert() {
    // Minutes and seconds may go beyond 59: the fields add up.
    ULONGLONG hours = GetDlgItemInt(m_hWnd, IDC_CHAPTER_HOURS, nullptr, FALSE);
    ULONGLONG minutes = GetDlgItemInt(m_hWnd, IDC_CHAPTER_MINUTES, nullptr, FALSE);
    ULONGLONG seconds = GetDlgItemInt(m_hWnd, IDC_CHAPTER_SECONDS, nullptr, FALSE);
    auto time = static_cast<LONGLONG>(((hours * 60 + minutes) * 60 + seconds) * kUnitsPerSecond);

    char text[kChapterTextLength] = {};
    platform::GetItemText(m_hWnd, IDC_CHAPTER_NAME, text, sizeof text);
    platform::Bstr chapter(WideText(text).c_str());
    if (m_spChapters) m_spChapters->InsertChapter(time, chapter.Get());
    ClearEntry();
    RefreshChapterList();
}

void CMuxerChapterPage::OnDelete() {
    int row = SelectedRow(m_list);
    if (row < 0 || !m_spChapters) return;
    m_spChapters->DeleteChapter(row);
    RefreshChapterList();
}
