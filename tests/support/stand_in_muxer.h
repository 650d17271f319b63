// A stand-in for the multiplexer filter that the chapter and pin-statistics pages serve: a real DirectShow filter
// face (its pins enumerated one by one, each answering QueryPinInfo and, when it has them, its statistics, which
// advance at every query) and a chapter list kept in time order, with a record of what the pages asked of it.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <string>
#include <vector>

#include "pages/status/filter_interfaces.h"
#include "platform/com_ptr.h"

namespace test {

struct StandInPinSettings {
    std::wstring name;
    PIN_DIRECTION direction = PINDIR_INPUT;
    bool statistics = true;
    bool info_fails = false;  // QueryPinInfo fails
    ULONGLONG samples = 0, bytes = 0;
    ULONGLONG samples_per_query = 0, bytes_per_query = 0;
};

struct StandInChapter {
    LONGLONG time;
    std::wstring text;
};

class StandInMuxer final : public IBaseFilter, public IMuxerChapters {
public:
    // One reference for the creator. Without `chapters` the filter does not answer IMuxerChapters.
    static platform::ComPtr<StandInMuxer> Create(std::vector<StandInPinSettings> pins, bool has_chapters = true);

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IPersist, IMediaFilter, IBaseFilter
    STDMETHODIMP GetClassID(CLSID* clsid) override;
    STDMETHODIMP Stop() override { return S_OK; }
    STDMETHODIMP Pause() override { return S_OK; }
    STDMETHODIMP Run(REFERENCE_TIME) override { return S_OK; }
    STDMETHODIMP GetState(DWORD, FILTER_STATE* state) override;
    STDMETHODIMP SetSyncSource(IReferenceClock*) override { return S_OK; }
    STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;
    STDMETHODIMP EnumPins(IEnumPins** pins) override;
    STDMETHODIMP FindPin(LPCWSTR, IPin** pin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph*, LPCWSTR) override { return S_OK; }
    STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

    // IMuxerChapters
    STDMETHODIMP GetChapterCount(LONG* count) override;
    STDMETHODIMP GetChapter(LONG index, LONGLONG* time, BSTR* text) override;
    STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
    STDMETHODIMP InsertChapter(LONGLONG time, BSTR text) override;
    STDMETHODIMP DeleteChapter(LONG index) override;

    // EnumPins fails with this code when it is a failure.
    HRESULT enum_pins_answer = S_OK;
    std::vector<StandInPinSettings> pins;
    std::vector<StandInChapter> chapters;
    // What the pages asked for, in order.
    std::vector<StandInChapter> inserted;
    std::vector<LONG> deleted;

private:
    StandInMuxer(std::vector<StandInPinSettings> pin_settings, bool has_chapters)
        : pins(std::move(pin_settings)), m_chapters(has_chapters) {}
    ~StandInMuxer() = default;

    bool m_chapters;
    LONG m_references = 0;
};

}  // namespace test
