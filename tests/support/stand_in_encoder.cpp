/*
 * Plays an encoder for tests: it counts calls, records the bitrates it is given and invents
 * progress whenever its state is queried while running.
 */
#include "tests/support/stand_in_encoder.h"

namespace test {

platform::ComPtr<StandInEncoder> StandInEncoder::Create(bool dynamic_control) {
    return platform::ComPtr<StandInEncoder>(new StandInEncoder(dynamic_control));
}

STDMETHODIMP StandInEncoder::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Without m_dynamic_control the object answers to IUnknown alone, so a caller meets an encoder
    // that lacks the control interface.
    if (iid == IID_IUnknown || (m_dynamic_control && iid == __uuidof(IEncoderDynamicControl))) {
        *object = static_cast<IEncoderDynamicControl*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) StandInEncoder::AddRef() { return InterlockedIncrement(&m_references); }

STDMETHODIMP_(ULONG) StandInEncoder::Release() {
    ULONG left = InterlockedDecrement(&m_references);
    if (!left) delete this;
    return left;
}

STDMETHODIMP StandInEncoder::GetState() {
    // Queries count even while stopped, when the call fails and the totals stand still. With
    // frames_per_tick at 30, three running queries add 90 frames.
    ++state_queries;
    if (!running) return E_FAIL;
    frame_count += frames_per_tick;
    encoded_bytes += bytes_per_tick;
    return S_OK;
}

STDMETHODIMP StandInEncoder::Commit() {
    ++commits;
    return S_OK;
}

STDMETHODIMP StandInEncoder::SetTargetBitrate(DWORD bitrate) {
    bitrates_set.push_back(bitrate);
    target_bitrate = static_cast<LONG>(bitrate);
    return S_OK;
}

}  // namespace test
