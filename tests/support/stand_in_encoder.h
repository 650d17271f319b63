// A stand-in for the running encoder filter that the status control watches: it answers the dynamic-control
// interface with settable values, advances its frame and byte counts at every state query, records the bit rates it
// is sent, and can stop (its state query then fails) or lack the interface altogether.
#pragma once

#include <windows.h>

#include <vector>

#include "pages/status/filter_interfaces.h"
#include "platform/com_ptr.h"

namespace test {

class StandInEncoder final : public IEncoderDynamicControl {
public:
    // One reference for the creator. Without `dynamic_control` the object answers only IUnknown.
    static platform::ComPtr<StandInEncoder> Create(bool dynamic_control = true);

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetState() override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP GetMode(LONG* value) override { return Answer(value, mode); }
    STDMETHODIMP GetQuant(LONG* value) override { return Answer(value, quant); }
    STDMETHODIMP GetTargetBitrate(LONG* value) override { return Answer(value, target_bitrate); }
    STDMETHODIMP SetTargetBitrate(DWORD bitrate) override;
    STDMETHODIMP GetMaxGop(LONG* value) override { return Answer(value, max_gop); }
    STDMETHODIMP GetMinGop(LONG* value) override { return Answer(value, min_gop); }
    STDMETHODIMP GetMinQuant(LONG* value) override { return Answer(value, min_quant); }
    STDMETHODIMP GetMaxQuant(LONG* value) override { return Answer(value, max_quant); }
    STDMETHODIMP GetMaxBitrate(LONG* value) override { return Answer(value, max_bitrate); }
    STDMETHODIMP GetEncodedBytes(LONGLONG* value) override { return Answer(value, encoded_bytes); }
    STDMETHODIMP GetFrameCount(LONGLONG* value) override { return Answer(value, frame_count); }
    STDMETHODIMP GetAverageQuant(double* value) override { return Answer(value, average_quant); }
    STDMETHODIMP GetAverageFps(double* value) override { return Answer(value, average_fps); }

    STDMETHODIMP Reserved6() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved8() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved11() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved12() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved14() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved16() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved18() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved20() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved21() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved22() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved24() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved25() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved26() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved27() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved28() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved29() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved30() override { return E_NOTIMPL; }

    // False: GetState fails, as a stopped encoder's does.
    bool running = true;
    // True: every getter fails without writing its output.
    bool getters_fail = false;
    LONG mode = 2, quant = 12, target_bitrate = 1500000, max_bitrate = 4000000;
    LONG min_gop = 1, max_gop = 250, min_quant = 2, max_quant = 31;
    // Counts beyond 32 bits, as a long recording reaches them.
    LONGLONG frame_count = (1LL << 32) + 5, encoded_bytes = 3'000'000'000LL;
    // Added to the counts at every GetState.
    LONGLONG frames_per_tick = 25, bytes_per_tick = 180'000;
    double average_quant = 12.5, average_fps = 25.0;

    // Calls of the encoder by the control, counted.
    int state_queries = 0, commits = 0;
    std::vector<DWORD> bitrates_set;

private:
    explicit StandInEncoder(bool dynamic_control) : m_dynamic_control(dynamic_control) {}
    ~StandInEncoder() = default;

    template <class Value>
    HRESULT Answer(Value* out, Value value) const {
        if (!out) return E_POINTER;
        if (getters_fail) return E_FAIL;
        *out = value;
        return S_OK;
    }

    bool m_dynamic_control;
    LONG m_references = 0;
};

}  // namespace test
