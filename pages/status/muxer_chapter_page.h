// MuxerChapterPage: the multiplexer's "Chapters" property page. It lists the chapters' start times and texts,
// inserts a chapter from hours, minutes, seconds and a text, and deletes the selected one; each change goes to the
// multiplexer at once and the list is read back from it.
#pragma once

#include <windows.h>

#include <string>

#include "pages/status/filter_interfaces.h"
#include "platform/property_page.h"

class CMuxerChapterPage final : public platform::PropertyPage<CMuxerChapterPage> {
public:
    CMuxerChapterPage();
    ~CMuxerChapterPage() override;

    STDMETHODIMP SetObjects(ULONG count, IUnknown** objects) override;

    // "h:mm:ss.mmm" for a time in 100-nanosecond units; hours do not wrap. "??:??:??:??" before zero.
    static std::string FormatChapterTime(LONGLONG time);

private:
    bool ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void OnInitDialog();
    void OnInsert();
    void OnDelete();
    void RefreshChapterList();
    void ClearEntry();

    HWND m_list = nullptr;
    platform::ComPtr<IMuxerChapters> m_spChapters;
};
