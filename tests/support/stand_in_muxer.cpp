#include "tests/support/stand_in_muxer.h"

#include <vfwmsgs.h>

#include <algorithm>

#include "tests/support/quiet_pin.h"

namespace test {

namespace {

// Reference counting for the small objects that the filter hands out.
template <class Self>
class Counted {
public:
    STDMETHODIMP_(ULONG) AddRef() { return InterlockedIncrement(&m_references); }
    STDMETHODIMP_(ULONG) Release() {
        ULONG left = InterlockedDecrement(&m_references);
        if (!left) delete static_cast<Self*>(this);
        return left;
    }

private:
    LONG m_references = 0;
};

// One pin: it keeps its filter alive and reads its description from the filter's list, by position.
class Pin final : public test::QuietPin, public IPinStatistics, public Counted<Pin> {
public:
    Pin(StandInMuxer* filter, size_t index) : m_filter(filter), m_index(index) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IPin) {
            *object = static_cast<IPin*>(this);
        } else if (iid == __uuidof(IPinStatistics) && Settings().statistics) {
            *object = static_cast<IPinStatistics*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return Counted::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return Counted::Release(); }

    STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP Disconnect() override { return S_FALSE; }
    STDMETHODIMP ConnectedTo(IPin** pin) override {
        if (pin) *pin = nullptr;
        return VFW_E_NOT_CONNECTED;
    }
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE*) override { return VFW_E_NOT_CONNECTED; }
    STDMETHODIMP QueryPinInfo(PIN_INFO* info) override {
        if (!info) return E_POINTER;
        if (Settings().info_fails) return E_FAIL;
        lstrcpynW(info->achName, Settings().name.c_str(), MAX_PIN_NAME);
        info->dir = Settings().direction;
        info->pFilter = static_cast<IBaseFilter*>(m_filter.Get());
        info->pFilter->AddRef();
        return S_OK;
    }
    STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override {
        if (!direction) return E_POINTER;
        *direction = Settings().direction;
        return S_OK;
    }

    STDMETHODIMP GetStatistics(ULONGLONG* samples, ULONGLONG* bytes) override {
        if (!samples || !bytes) return E_POINTER;
        StandInPinSettings& settings = Settings();
        *samples = settings.samples;
        *bytes = settings.bytes;
        settings.samples += settings.samples_per_query;
        settings.bytes += settings.bytes_per_query;
        return S_OK;
    }

private:
    StandInPinSettings& Settings() { return m_filter->pins[m_index]; }

    platform::ComPtr<StandInMuxer> m_filter;
    size_t m_index;
};

class PinEnumerator final : public IEnumPins, public Counted<PinEnumerator> {
public:
    PinEnumerator(StandInMuxer* filter, size_t next) : m_filter(filter), m_next(next) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IID_IEnumPins) return E_NOINTERFACE;
        *object = static_cast<IEnumPins*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return Counted::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return Counted::Release(); }

    STDMETHODIMP Next(ULONG count, IPin** pins, ULONG* fetched) override {
        if (!pins || (count > 1 && !fetched)) return E_POINTER;
        ULONG given = 0;
        for (; given < count && m_next < m_filter->pins.size(); ++given) {
            pins[given] = new Pin(m_filter.Get(), m_next++);
            pins[given]->AddRef();
        }
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        m_next = std::min(m_filter->pins.size(), m_next + static_cast<size_t>(count));
        return m_next < m_filter->pins.size() ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        m_next = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumPins** copy) override {
        if (!copy) return E_POINTER;
        *copy = new PinEnumerator(m_filter.Get(), m_next);
        (*copy)->AddRef();
        return S_OK;
    }

private:
    platform::ComPtr<StandInMuxer> m_filter;
    size_t m_next;
};

}  // namespace

platform::ComPtr<StandInMuxer> StandInMuxer::Create(std::vector<StandInPinSettings> pins, bool has_chapters) {
    return platform::ComPtr<StandInMuxer>(new StandInMuxer(std::move(pins), has_chapters));
}

STDMETHODIMP StandInMuxer::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IPersist || iid == IID_IMediaFilter || iid == IID_IBaseFilter) {
        *object = static_cast<IBaseFilter*>(this);
    } else if (iid == __uuidof(IMuxerChapters) && m_chapters) {
        *object = static_cast<IMuxerChapters*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) StandInMuxer::AddRef() { return InterlockedIncrement(&m_references); }

STDMETHODIMP_(ULONG) StandInMuxer::Release() {
    ULONG left = InterlockedDecrement(&m_references);
    if (!left) delete this;
    return left;
}

STDMETHODIMP StandInMuxer::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_NULL;
    return S_OK;
}

STDMETHODIMP StandInMuxer::GetState(DWORD, FILTER_STATE* state) {
    if (!state) return E_POINTER;
    *state = State_Running;
    return S_OK;
}

STDMETHODIMP StandInMuxer::GetSyncSource(IReferenceClock** clock) {
    if (!clock) return E_POINTER;
    *clock = nullptr;
    return S_OK;
}

STDMETHODIMP StandInMuxer::EnumPins(IEnumPins** enumerator) {
    if (!enumerator) return E_POINTER;
    *enumerator = nullptr;
    if (FAILED(enum_pins_answer)) return enum_pins_answer;
    *enumerator = new PinEnumerator(this, 0);
    (*enumerator)->AddRef();
    return S_OK;
}

STDMETHODIMP StandInMuxer::FindPin(LPCWSTR, IPin** pin) {
    if (pin) *pin = nullptr;
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP StandInMuxer::QueryFilterInfo(FILTER_INFO* info) {
    if (!info) return E_POINTER;
    lstrcpynW(info->achName, L"Stand-in multiplexer", MAX_FILTER_NAME);
    info->pGraph = nullptr;
    return S_OK;
}

STDMETHODIMP StandInMuxer::GetChapterCount(LONG* count) {
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(chapters.size());
    return S_OK;
}

STDMETHODIMP StandInMuxer::GetChapter(LONG index, LONGLONG* time, BSTR* text) {
    if (!time || !text) return E_POINTER;
    if (index < 0 || static_cast<size_t>(index) >= chapters.size()) return E_INVALIDARG;
    *time = chapters[index].time;
    *text = chapters[index].text.empty() ? nullptr : SysAllocString(chapters[index].text.c_str());
    return S_OK;
}

STDMETHODIMP StandInMuxer::InsertChapter(LONGLONG time, BSTR text) {
    StandInChapter chapter{time, text ? std::wstring(text, SysStringLen(text)) : std::wstring()};
    inserted.push_back(chapter);
    auto place = std::upper_bound(chapters.begin(), chapters.end(), time,
                                  [](LONGLONG t, const StandInChapter& c) { return t < c.time; });
    chapters.insert(place, std::move(chapter));
    return S_OK;
}

STDMETHODIMP StandInMuxer::DeleteChapter(LONG index) {
    deleted.push_back(index);
    if (index < 0 || static_cast<size_t>(index) >= chapters.size()) return E_INVALIDARG;
    chapters.erase(chapters.begin() + index);
    return S_OK;
}

}  // namespace test
